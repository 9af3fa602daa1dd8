#pragma once

#include "anchors.h"
#include "candidate.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWindow;

namespace cb::quiz {

// The start window of the test program (TForm1), its main window: reads the candidate identity at
// each activation, shows under whose name the result will be stored, and asks for the test window.
// An identity file without a name is told once, at the first reading.
class StartWindow : public QWidget
{
    Q_OBJECT
public:
    explicit StartWindow(const Anchors& anchors, QWidget* parent = nullptr);

    // The candidate identity as last read.
    QString identity() const { return m_identity.text; }
    // Says under the start button that the test waits for the lab's server, or no longer.
    void setWaiting(bool waiting);

signals:
    // "Тестке кошу": show the test window or bring it to the front.
    void testRequested();
    // The start window was closed: the program ends.
    void closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Reads the identity file again (FormActivate in the design); an unreadable file is reported
    // and the text read before stays.
    void reloadIdentity();
    void focusWindowChanged(QWindow* focus);
    void showCandidate();

    Anchors m_anchors;
    CandidateIdentity m_identity;
    bool m_activatedOnce = false;
    bool m_leftForOwnWindow = false;
    bool m_readOnce = false;

    QFrame* m_panel;
    QPushButton* m_startTest;       // Button1
    QPushButton* m_exit;            // Button2
    QPlainTextEdit* m_identityText; // Memo1
    QLabel* m_firstLines[3];        // Label1 .. Label3
    QLabel* m_candidate;            // whose result it will be
    QLabel* m_waiting;              // the lab's server is busy: the start waits
};

} // namespace cb::quiz
