#pragma once

#include "anchors.h"
#include "candidate.h"
#include "resultstore.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWindow;

namespace cb::quiz {

// The start window of the test program (TForm1), its main window: opens the results database at
// creation, reads the candidate identity at each activation, shows the test window.
class StartWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StartWindow(const Anchors& anchors, QWidget* parent = nullptr);

    // The candidate identity as last read.
    QString identity() const { return m_identity.text; }
    ResultsDatabase& results() { return m_results; }

    void FormActivate();
    void Button1Click();
    void Button2Click();

signals:
    // "Тестке кошу": show the test window or bring it to the front.
    void testRequested();
    // The start window was closed: the program ends.
    void closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void focusWindowChanged(QWindow* focus);

    Anchors m_anchors;
    ResultsDatabase m_results;
    CandidateIdentity m_identity;
    bool m_activatedOnce = false;
    bool m_leftForOwnWindow = false;

    QFrame* m_panel;
    QPushButton* m_button1;
    QPushButton* m_button2;
    QPlainTextEdit* m_memo1;
    QLabel* m_labels[3];
};

} // namespace cb::quiz
