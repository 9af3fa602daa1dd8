#pragma once

#include "course.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace cb::sample {

// One page of the html folder: its file name without ".htm", its title and the fragment it is made of.
struct PagePlan
{
    QString name;
    QString title;
    QString source; // path of the fragment, relative to the source folder
};

// The fixed pages of the theory viewer.
QStringList fixedPageNames(); // Глоссарий, Перечень вопросов к экзамену, "Список  литературы "
// The start page of the supplementary viewer.
QString supplementaryStartPage(); // Косымша 1

// Every page the course needs, each name once: the pages of the sections of both outlines, the
// fixed pages, the pages of both fixed lists of both editions and the supplementary start page.
QList<PagePlan> pagePlan(const Course& course);

// A complete page around a fragment: doctype, charset, title and the shared style sheet.
QString wrapPage(const QString& title, const QString& body);

// The question file: seven Windows-1251 lines a question, each ended by CR LF.
bool questionFileBytes(const QList<Question>& questions, QByteArray* out, QString* error);

// Picture of one question: its number, text and options A) to E), at a size the test window shows
// unscaled. Needs a QGuiApplication.
constexpr int kPictureWidth = 460;
constexpr int kPictureMinHeight = 81;
constexpr int kPictureMaxHeight = 218;
bool renderQuestion(const Question& question, QImage* out, QString* error);

// Builds the whole sample installation under stageDir from the sources under sourceDir:
// html/ (pages and style.css), test.txt, pictures/1.jpg .. 50.jpg, MDB.mdb, Data/Base.mdb,
// Data/Users.db (empty) and the skin Acryl. Needs a QGuiApplication.
bool buildStage(const QString& sourceDir, const QString& skinFile, const QString& stageDir, QString* error);

// Puts the databases and the users file of a built stage into an installation root without ever
// overwriting what is there: a missing database is copied whole from the stage, an existing one only
// gets its missing tables; Users.db is created empty only when missing.
bool installData(const QString& stageDir, const QString& root, QString* error);

// Writes bytes through a temporary file and a rename, so a failure leaves no half-written file.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

} // namespace cb::sample
