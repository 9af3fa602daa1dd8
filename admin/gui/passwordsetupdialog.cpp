/*
 * A modal dialog that asks for a new password twice. The caller reads exec()'s result and then
 * compares password() with repeated() itself; the dialog checks neither emptiness nor agreement.
 */
#include "passwordsetupdialog.h"

#include "messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace cb {

PasswordSetupDialog::PasswordSetupDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordSetup"));
    setWindowTitle(msg::text(msg::Id::AdminSetupTitle));
    setModal(true);

    auto* intro = new QLabel(msg::text(msg::Id::AdminSetupIntro), this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Edit1"));
    m_password->setEchoMode(QLineEdit::Password);
    m_repeated = new QLineEdit(this);
    m_repeated->setObjectName(QStringLiteral("Edit2"));
    m_repeated->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    // The standard Ok and Cancel map onto accept and reject, so exec() returns Accepted only
    // through Ok.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Новый пароль"), m_password);
    form->addRow(QStringLiteral("Ещё раз"), m_repeated);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The text is returned as typed, with nothing trimmed, so blanks count toward the later comparison
// and toward the hash.
QString PasswordSetupDialog::password() const
{
    return m_password->text();
}
QString PasswordSetupDialog::repeated() const
{
    return m_repeated->text();
}

} // namespace cb
