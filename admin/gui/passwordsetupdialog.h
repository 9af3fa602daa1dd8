#pragma once

#include <QDialog>

class QLineEdit;

namespace cb {

// Asks for a new administrator password twice, both boxes masked.
class PasswordSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordSetupDialog(QWidget* parent = nullptr);

    QString password() const;
    QString repeated() const;

private:
    QLineEdit* m_password = nullptr; // Edit1
    QLineEdit* m_repeated = nullptr; // Edit2
};

} // namespace cb
