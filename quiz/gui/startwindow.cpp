#include "startwindow.h"

#include "errorbox.h"
#include "skin.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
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

    m_button1 = new QPushButton(QStringLiteral("Тестке кошу"), m_panel);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(51, 56, 122, 25);
    m_button2 = new QPushButton(QStringLiteral("Шыгу"), m_panel);
    m_button2->setObjectName(QStringLiteral("Button2"));
    m_button2->setGeometry(78, 120, 75, 25);

    // The identity text and the first three lines of the identity file are kept on the window
    // but never shown.
    m_memo1 = new QPlainTextEdit(this);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setGeometry(224, 64, 185, 89);
    m_memo1->setReadOnly(true);
    m_memo1->hide();
    const QPoint labelPlaces[3] = {{56, 16}, {56, 32}, {96, 16}};
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(m_panel);
        m_labels[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        m_labels[i]->move(labelPlaces[i]);
        m_labels[i]->hide();
    }

    connect(m_button1, &QPushButton::clicked, this, &StartWindow::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &StartWindow::Button2Click);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &StartWindow::focusWindowChanged);

    FormCreate();
}

void StartWindow::FormCreate()
{
    QString error;
    if (!m_results.open(m_anchors.resultsDatabase(), &error)) {
        // Start-up goes on without the skin; storing the result will fail.
        showError(this, error);
        return;
    }
    applySkin(m_anchors.skinFile());
}

void StartWindow::FormActivate()
{
    QString error;
    CandidateIdentity read;
    if (!readCandidateIdentity(m_anchors.candidateFile(), &read, &error)) {
        showError(this, error);
        return;
    }
    m_identity = read;
    m_memo1->setPlainText(m_identity.text);
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setText(m_identity.firstLines.value(i));
}

void StartWindow::Button1Click()
{
    emit testRequested();
}

void StartWindow::Button2Click()
{
    close();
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
        FormActivate();
    }
    return QWidget::event(e);
}

void StartWindow::closeEvent(QCloseEvent* e)
{
    e->accept();
    emit closed();
}

} // namespace cb::quiz
