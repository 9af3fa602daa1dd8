#include "adminsigninwindow.h"

#include "activationreader.h"
#include "errorbox.h"
#include "messages.h"
#include "passwordsetupdialog.h"
#include "windowgeometry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace cb {

namespace {
const QString kWrongPassword = msg::text(msg::Id::AdminWrongPassword);
const QString kPasswordsDiffer = msg::text(msg::Id::AdminPasswordsDiffer);
} // namespace

AdminSignInWindow::AdminSignInWindow(const Anchors& anchors, const Edition&, QWidget* parent)
    : QDialog(parent)
    , m_anchors(anchors)
{
    setObjectName(QStringLiteral("TForm7"));
    setEmptyCaption(this);
    setFixedWindow(this, 283, 161, 226, 160);

    m_name = new QLineEdit(kAdministratorName, this);
    m_name->setObjectName(QStringLiteral("Edit1"));
    m_name->setGeometry(56, 16, 121, 21);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Edit2"));
    m_password->setGeometry(56, 48, 121, 21);
    m_password->setEchoMode(QLineEdit::Password);

    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_ok->setGeometry(72, 88, 75, 25);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &AdminSignInWindow::signIn);
    // Showing counts as activation too; coming back from the window's own error box does not read
    // (and report a failure) again.
    new ActivationReader(
        this, [this] { reloadPassword(); }, ActivationReader::When::ShownOrActivated);
}

void AdminSignInWindow::reloadPassword()
{
    QString error;
    const StoredPassword::Load result = m_stored.load(m_anchors.passwordFile(), &error);
    m_fileMissing = result == StoredPassword::Load::Missing;
    // A missing file is no failure where a password may be set up; anywhere else nobody can
    // sign in, and the window says why.
    const bool failed = result == StoredPassword::Load::Unreadable || (m_fileMissing && !setUpAllowed());
    if (failed)
        showError(this, error);
}

bool AdminSignInWindow::setUpAllowed() const
{
    return passwordSetUpAllowed(m_anchors.currentFolder(), m_anchors.root());
}

void AdminSignInWindow::signIn()
{
    if (m_name->text() != kAdministratorName) {
        refuse();
        return;
    }
    if (m_fileMissing && setUpAllowed()) {
        // Look again: a password may have been set since the window was activated.
        QString error;
        const StoredPassword::Load result = m_stored.load(m_anchors.passwordFile(), &error);
        m_fileMissing = result == StoredPassword::Load::Missing;
        if (m_fileMissing) {
            if (setUpPassword())
                acceptSignIn();
            return;
        }
        if (result == StoredPassword::Load::Unreadable) {
            showError(this, error);
            return;
        }
    }
    if (signInAccepted(m_stored, m_name->text(), m_password->text()))
        acceptSignIn();
    else
        refuse();
}

bool AdminSignInWindow::setUpPassword()
{
    PasswordSetupDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (dialog.password() != dialog.repeated()) {
        showNotice(this, kPasswordsDiffer);
        return false;
    }
    QString error;
    if (!savePassword(m_anchors.passwordFile(), dialog.password(), &error)) {
        showError(this, error);
        return false;
    }
    m_fileMissing = m_stored.load(m_anchors.passwordFile(), &error) == StoredPassword::Load::Missing;
    return true;
}

void AdminSignInWindow::refuse()
{
    m_ok->setEnabled(false);
    showNotice(this, kWrongPassword);
    QTimer::singleShot(kRetryDelayMs, m_ok, [this] { m_ok->setEnabled(true); });
}

void AdminSignInWindow::acceptSignIn()
{
    // The sign-in window stays open; it is closed only through its caption bar.
    emit signedIn();
}

} // namespace cb
