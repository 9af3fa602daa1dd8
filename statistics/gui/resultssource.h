#pragma once

#include "anchors.h"
#include "resultsstore.h"

#include <QString>

#include <optional>

class QWidget;

namespace cb {

// Where the statistics window reads the results: Data/Base.mdb, or in a lab the server of
// Data/lab.conf as its reading role, whose password is asked for the first time it is needed and
// kept for the run, in memory only. It connects to nothing itself: the window's reader does.
class ResultsSource
{
public:
    // The password is asked for in a dialog over askParent.
    ResultsSource(const Anchors& anchors, QWidget* askParent);

    // The place as the settings now say; in a lab the reading role's password is asked for when
    // none is known, with refusal (why the last one was not taken) above the prompt when given.
    // None with *error set when the settings cannot be used or no password is given.
    std::optional<ResultsPlace> place(QString* error, const QString& refusal = {});
    // The server refused the password: the next place() asks for it again.
    void forgetPassword() { m_readPassword.clear(); }
    // The window's title for what the last place() was.
    QString caption() const { return m_caption; }

private:
    Anchors m_anchors;
    QWidget* m_askParent;
    QString m_caption = QStringLiteral("Form11");
    QString m_readPassword; // the lab's reading role's, in memory only
};

} // namespace cb
