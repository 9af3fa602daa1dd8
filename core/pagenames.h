#pragma once

#include <QString>
#include <QStringList>

// Names of the course pages the programs open by a fixed name (file names without ".htm" under a
// program folder's html folder). The course builder writes a page for each of them, so both take
// the names from here.
namespace cb::pagenames {

inline QString glossary()
{
    return QStringLiteral("Глоссарий");
}

inline QString examQuestions()
{
    return QStringLiteral("Перечень вопросов к экзамену");
}

// Two blanks inside and one at the end: the page file bears exactly this name.
inline QString bibliography()
{
    return QStringLiteral("Список  литературы ");
}

// The page the supplementary viewer shows before any entry is clicked.
inline QString supplementaryStart()
{
    return QStringLiteral("Косымша 1");
}

// The theory viewer's fixed pages: glossary, exam questions, bibliography.
inline QStringList theoryPages()
{
    return {glossary(), examQuestions(), bibliography()};
}

// Every page a program opens by a fixed name.
inline QStringList all()
{
    return theoryPages() << supplementaryStart();
}

} // namespace cb::pagenames
