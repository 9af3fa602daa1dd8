#pragma once

#include <QValidator>

namespace cb {

// Keeps an edit box to the characters that the Windows-1251 files can store: any other
// character is dropped from what is typed or pasted, and refused() names it so the window can
// say why it did not appear.
class CodePageValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

signals:
    void refused(const QString& characters) const;
};

} // namespace cb
