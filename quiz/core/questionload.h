#pragma once

#include "labclient.h"
#include "questionfile.h"

#include <QList>
#include <QString>

namespace cb::quiz {

// The questions the test asks from a question file, read with the test program's own reader, for
// loading into a lab's results server. False with *error in Russian when the file cannot be read,
// holds no question, is UTF-8, or has a block whose key line is not "1" to "5" (the server could
// never grade it); *error names the file and the blocks.
bool readQuestionsForServer(const QString& path, QList<QuestionBlock>* questions, QString* error);

// Replaces the server's questions with these in one transaction; on failure nothing changes.
bool replaceServerQuestions(lab::Client& client, const QList<QuestionBlock>& questions,
                            lab::CallError* error);

} // namespace cb::quiz
