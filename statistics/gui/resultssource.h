#pragma once

#include "anchors.h"
#include "database.h"

#include <QString>

#include <optional>

class QWidget;

namespace cb {

// Where the statistics window reads the results: Data/Base.mdb, or in a lab the server of
// Data/lab.conf as its reading role, whose password is asked for the first time it is needed and
// kept for the run, in memory only. Owns the window's connection.
class ResultsSource
{
public:
    // The password is asked for in a dialog over askParent.
    ResultsSource(const Anchors& anchors, QWidget* askParent);

    // Connects anew as the settings now say; false with *error set when it cannot. A refused
    // password is asked for again at the next connecting.
    bool connect(QString* error);
    // Connects unless the lab's server is connected already (a file is read by its path alone).
    bool connectServerIfLab(QString* error);

    db::Connection& connection() { return m_connection; }
    QString databasePath() const { return m_anchors.resultsDatabase(); }
    // The lab's server while it is what the connection reads; none for the file.
    const std::optional<db::ServerLogin>& serverLogin() const { return m_serverLogin; }
    // The window's title for what the last connecting was to.
    QString caption() const { return m_caption; }

private:
    Anchors m_anchors;
    QWidget* m_askParent;
    db::Connection m_connection;
    QString m_caption = QStringLiteral("Form11");
    QString m_readPassword;                       // the lab's reading role's, in memory only
    std::optional<db::ServerLogin> m_serverLogin; // set while the connection reads a lab's server
};

} // namespace cb
