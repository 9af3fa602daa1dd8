#pragma once

#include "question.h"

#include <QList>
#include <QString>
#include <QStringList>

// The sample course as read from its plain-text sources (UTF-8):
//   lectures.txt, labs.txt   section outlines: "caption | page", two blanks of indent per level
//   examples.txt             "topic | example | answer", one example a line
//   questions.txt            the test: blocks of "? question", "A) " .. "E) ", "= key letter"
//   pages/, fixed/, lists/   HTML fragments of the pages (body only)
namespace cb::sample {

struct Section
{
    int key = 0;
    int parent = 0; // 0 at the top level
    QString name;
    bool hasChildren = false;
    QString put; // page name without folder and extension; empty: no page of its own
    int level = 0;
    int line = 0; // line in the source, for messages
};

struct Example
{
    QString topic;
    QString example;
    QString answer;
};

struct Question
{
    int number = 0;      // 1-based, in file order
    QString prompt;      // markup (see toHtml / toPlain)
    QStringList options; // A to E, markup
    int key = 0;         // 0..4 for A..E
    int line = 0;
};

struct Course
{
    QList<Section> lectures;
    QList<Section> labs;
    QList<Example> examples;
    QList<Question> questions;
};

// The test program knows exactly this many pictures and titles.
using quiz::kQuestionCount;

// Each parser returns false with *error naming the file and line of the first fault.
bool parseOutline(const QString& text, const QString& fileName, QList<Section>* out, QString* error);
bool parseExamples(const QString& text, const QString& fileName, QList<Example>* out, QString* error);
bool parseQuestions(const QString& text, const QString& fileName, QList<Question>* out, QString* error);

// Reads every source of the course under sourceDir.
bool loadCourse(const QString& sourceDir, Course* course, QString* error);

// Reads a UTF-8 text file; fails on a missing file or bytes that are not UTF-8.
bool readUtf8(const QString& path, QString* text, QString* error);

// A page name must stay a plain file name inside the html folder.
bool isSafePageName(const QString& name);

// Question markup: plain text with ^{..} or ^c for a superscript and _{..} or _c for a subscript.
QString toHtml(const QString& markup);
// The same text as it can stand in a Windows-1251 file: superscripts as ^2 or ^(..),
// mathematical signs spelled out, Kazakh letters by their nearest Russian ones.
QString toPlain(const QString& markup);

} // namespace cb::sample
