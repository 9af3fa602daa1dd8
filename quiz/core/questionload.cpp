/*
 * Prepares a question file for the lab server and writes it there. readQuestionsForServer inspects
 * the file first for UTF-8 text and bad key lines. Only then does it read up to kQuestionCount
 * blocks with the QuestionFile reader the test uses. replaceServerQuestions wraps a delete of
 * lab.questions and one insert per block between begin and commit, and rolls back after any failed
 * statement.
 */
#include "questionload.h"

#include "messages.h"
#include "question.h"
#include "testengine.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace cb::quiz {

bool readQuestionsForServer(const QString& path, QList<QuestionBlock>* questions, QString* error)
{
    const QString name = QDir::toNativeSeparators(path);
    QuestionFileFaults faults;
    QString reason;
    QuestionFile file;
    // inspectQuestionFile opens the file on its own, and a failure of either open leaves its text
    // in reason.
    if (!inspectQuestionFile(path, &faults, &reason) || !file.open(path, &reason)) {
        *error = msg::withDetails(msg::text(msg::Id::LabLoadUnreadable).arg(name), reason);
        return false;
    }
    if (faults.utf8) {
        *error = msg::text(msg::Id::LabLoadUtf8).arg(name);
        return false;
    }
    if (!faults.badKeys.isEmpty()) {
        QStringList blocks;
        for (int block : faults.badKeys)
            blocks << QString::number(block);
        *error = msg::text(msg::Id::LabLoadBadKeys).arg(name, blocks.join(QStringLiteral(", ")));
        return false;
    }
    // The blocks the test asks: the first kQuestionCount, up to the end of the file.
    QList<QuestionBlock> read;
    while (read.size() < kQuestionCount && !file.atEnd())
        read.append(file.readBlock());
    if (read.isEmpty()) {
        *error = msg::text(msg::Id::LabLoadEmpty).arg(name);
        return false;
    }
    *questions = read;
    return true;
}

bool replaceServerQuestions(lab::Client& client, const QList<QuestionBlock>& questions, lab::CallError* error)
{
    if (!client.exec(QStringLiteral("begin"), {}, nullptr, error))
        return false;
    bool ok = client.exec(QStringLiteral("delete from lab.questions"), {}, nullptr, error);
    // Each insert runs only while every earlier statement has succeeded, and questions are
    // numbered from 1 in the order they were read.
    for (int i = 0; ok && i < questions.size(); ++i) {
        const QuestionBlock& q = questions.at(i);
        QJsonArray choices;
        for (const QString& c : q.choices)
            choices.append(c);
        // The four choices travel as one JSON text that the server unpacks into an array. The key
        // is stored as keyChoice's number, which is 0 for a key outside "1" to "5".
        ok = client.exec(QStringLiteral("insert into lab.questions (number, title, extra, choices, key) "
                                        "values ($1::smallint, $2, $3, "
                                        "array(select json_array_elements_text($4::json)), $5::smallint)"),
                         {QString::number(i + 1), q.title, q.extra,
                          QString::fromUtf8(QJsonDocument(choices).toJson(QJsonDocument::Compact)),
                          QString::number(keyChoice(q.key))},
                         nullptr, error);
    }
    if (ok)
        ok = client.exec(QStringLiteral("commit"), {}, nullptr, error);
    if (!ok)
        client.exec(QStringLiteral("rollback"), {}, nullptr, nullptr);
    return ok;
}

} // namespace cb::quiz
