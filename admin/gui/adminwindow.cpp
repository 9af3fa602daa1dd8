/*
 * The administrator window. It places its widgets at fixed positions on one panel and passes the
 * editor button on as editorRequested(). It saves a new password when both boxes agree, and on
 * every show or activation it rereads the password file only to report a read failure. The Anchors
 * copy supplies the password file path to both paths.
 */
#include "adminwindow.h"

#include "activationreader.h"
#include "edition.h"
#include "errorbox.h"
#include "messages.h"
#include "passwordfile.h"
#include "windowgeometry.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cb {

namespace {
const QString kPasswordsDiffer = msg::text(msg::Id::AdminPasswordsDiffer);
} // namespace

AdminWindow::AdminWindow(const Anchors& anchors, const Edition& edition, QWidget* parent)
    : QDialog(parent)
    , m_anchors(anchors)
{
    setObjectName(QStringLiteral("TForm8"));
    setEmptyCaption(this);
    setFixedWindow(this, 192, 114, 282, 196);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    // The layout makes the panel fill the dialog; the widgets inside the panel keep their absolute
    // geometry.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    auto* editor = new QPushButton(edition.admin.editorButton, panel);
    editor->setObjectName(QStringLiteral("Button2"));
    editor->setGeometry(8, 10, 145, 25);
    // With auto-default off, pressing Enter in a password box does not press this button.
    editor->setAutoDefault(false);

    auto* heading = new QLabel(edition.admin.passwordChangeLabel, panel);
    heading->setObjectName(QStringLiteral("Label1"));
    heading->move(19, 66);
    heading->adjustSize();

    m_newPassword = new QLineEdit(panel);
    m_newPassword->setObjectName(QStringLiteral("Edit1"));
    m_newPassword->setGeometry(19, 90, 121, 21);
    m_newPassword->setEchoMode(QLineEdit::Password);

    m_repeated = new QLineEdit(panel);
    m_repeated->setObjectName(QStringLiteral("Edit2"));
    m_repeated->setGeometry(19, 122, 121, 21);
    m_repeated->setEchoMode(QLineEdit::Password);

    auto* save = new QPushButton(QStringLiteral("Ок"), panel);
    save->setObjectName(QStringLiteral("Button3"));
    save->setGeometry(163, 90, 75, 25);
    save->setAutoDefault(false);

    connect(editor, &QPushButton::clicked, this, &AdminWindow::editorRequested);
    connect(save, &QPushButton::clicked, this, &AdminWindow::changePassword);
    new ActivationReader(
        this, [this] { checkPasswordFile(); }, ActivationReader::When::ShownOrActivated);
}

void AdminWindow::checkPasswordFile()
{
    // Only a failure to read shows; the content itself is not used here. A missing file is
    // not a failure: the first password change creates it.
    StoredPassword stored;
    QString error;
    if (stored.load(m_anchors.passwordFile(), &error) == StoredPassword::Load::Unreadable)
        showError(this, error);
}

void AdminWindow::changePassword()
{
    // Both boxes are cleared on a mismatch so that they are typed again together. Two empty boxes
    // agree and go on to savePassword, which refuses them.
    if (m_newPassword->text() != m_repeated->text()) {
        showNotice(this, kPasswordsDiffer);
        m_newPassword->clear();
        m_repeated->clear();
        return;
    }
    QString error;
    // On success nothing is shown and the boxes keep their text.
    if (!savePassword(m_anchors.passwordFile(), m_newPassword->text(), &error))
        showError(this, error);
}

} // namespace cb
