#include "startwindow.h"

#include "errorbox.h"
#include "messages.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

namespace cb::quiz {

StartWindow::StartWindow(const Anchors& anchors, QWidget* parent)
    : QWidget(parent)
    , m_anchors(anchors)
{
    setObjectName(QStringLiteral("TForm1"));
    setEmptyCaption(this);
    setFixedWindow(this, 192, 114, 233, 223);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("sPanel1"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setGeometry(0, 0, 233, 223);

    m_startTest = new QPushButton(QStringLiteral("Тестке кошу"), m_panel);
    m_startTest->setObjectName(QStringLiteral("Button1"));
    m_startTest->setGeometry(51, 56, 122, 25);
    m_exit = new QPushButton(QStringLiteral("Шыгу"), m_panel);
    m_exit->setObjectName(QStringLiteral("Button2"));
    m_exit->setGeometry(78, 120, 75, 25);
    // Enter presses the focused button, as Space does.
    m_startTest->setAutoDefault(true);
    m_exit->setAutoDefault(true);

    // Above the buttons: whose result the test will store, so that a student who did not register
    // sees the name of whoever registered last before starting.
    m_candidate = new QLabel(m_panel);
    m_candidate->setObjectName(QStringLiteral("CandidateLabel"));
    m_candidate->setGeometry(6, 4, 221, 50);
    m_candidate->setAlignment(Qt::AlignCenter);
    m_candidate->setWordWrap(true);
    m_candidate->setTextFormat(Qt::RichText); // filled in by the first reading

    m_waiting = new QLabel(msg::text(msg::Id::LabWaiting), m_panel);
    m_waiting->setObjectName(QStringLiteral("LabWaitingLabel"));
    m_waiting->setGeometry(6, 83, 221, 35);
    m_waiting->setAlignment(Qt::AlignCenter);
    m_waiting->setWordWrap(true);
    m_waiting->hide();

    // The identity text and the first three lines of the identity file are kept on the window
    // but never shown.
    m_identityText = new QPlainTextEdit(this);
    m_identityText->setObjectName(QStringLiteral("Memo1"));
    m_identityText->setGeometry(224, 64, 185, 89);
    m_identityText->setReadOnly(true);
    m_identityText->hide();
    const QPoint labelPlaces[3] = {{56, 16}, {56, 32}, {96, 16}};
    for (int i = 0; i < 3; ++i) {
        m_firstLines[i] = new QLabel(m_panel);
        m_firstLines[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        m_firstLines[i]->move(labelPlaces[i]);
        m_firstLines[i]->hide();
    }

    connect(m_startTest, &QPushButton::clicked, this, &StartWindow::testRequested);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &StartWindow::focusWindowChanged);
}

void StartWindow::setWaiting(bool waiting)
{
    m_waiting->setVisible(waiting);
}

void StartWindow::reloadIdentity()
{
    QString error;
    CandidateIdentity read;
    if (!readCandidateIdentity(m_anchors.candidateFile(), &read, &error)) {
        m_readOnce = true;
        showCandidate();
        showError(this, error);
        return;
    }
    m_identity = read;
    m_identityText->setPlainText(m_identity.text);
    for (int i = 0; i < 3; ++i)
        m_firstLines[i]->setText(m_identity.firstLines.value(i));
    showCandidate();
    const bool first = !m_readOnce;
    m_readOnce = true;
    if (first && !m_identity.hasName()) {
        showNotice(
            this,
            msg::text(msg::Id::QuizEmptyIdentity).arg(QDir::toNativeSeparators(m_anchors.candidateFile())));
    }
}

void StartWindow::showCandidate()
{
    const QString name = m_identity.hasName()
                             ? QStringLiteral("<b>%1</b>").arg(m_identity.shownName().toHtmlEscaped())
                             : QStringLiteral("<b style=\"color: #b00000;\">%1</b>")
                                   .arg(msg::text(msg::Id::QuizNoCandidate).toHtmlEscaped());
    m_candidate->setText(msg::text(msg::Id::QuizCandidateCaption).toHtmlEscaped() + QStringLiteral("<br>") +
                         name);
}

void StartWindow::focusWindowChanged(QWindow* focus)
{
    // Remember where the activation went last, leaving out moments when no window of the program
    // has it (another program is active). Only a return from another window of this program
    // counts as an activation of the start window, not one from a message box.
    if (!focus || focus == windowHandle())
        return;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* w : widgets) {
        if (w->windowHandle() == focus) {
            m_leftForOwnWindow = !qobject_cast<QDialog*>(w);
            return;
        }
    }
    m_leftForOwnWindow = false;
}

bool StartWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && (!m_activatedOnce || m_leftForOwnWindow)) {
        m_activatedOnce = true;
        m_leftForOwnWindow = false;
        reloadIdentity();
    }
    return QWidget::event(e);
}

void StartWindow::closeEvent(QCloseEvent* e)
{
    e->accept();
    emit closed();
}

} // namespace cb::quiz
