#pragma once

#include <QValidator>

namespace cb {

// Keeps an edit box to the characters that the Windows-1251 files can store. A Kazakh letter the
// code page lacks becomes its Russian stand-in (codec::standIn) as it is typed or pasted; any
// other character the code page lacks is dropped. adjusted() says what was replaced and what
// refused, so the window can tell the user.
class CodePageValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

signals:
    // replaced: "Ә→А" pairs, each once, in the order typed; refused: the dropped characters,
    // each once. Emitted only when one of them is not empty; result is the text as kept.
    void adjusted(const QStringList& replaced, const QString& refused, const QString& result) const;
};

} // namespace cb
