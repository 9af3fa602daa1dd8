#pragma once

#include "anchors.h"
#include "codec.h"
#include "question.h"
#include "schema.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

namespace quiztest {

// Question file bytes of `count` blocks titled questionTitle(1) ...; key of block i is keys[i-1]
// (cycling), lines end with CR LF.
inline QByteArray questionBlocks(int count, const QString& keys = QStringLiteral("12345"))
{
    QString text;
    for (int i = 1; i <= count; ++i) {
        text += cb::quiz::questionTitle(i) +
                QStringLiteral("\r\nextra %1\r\nA%1\r\nB%1\r\nC%1\r\nD%1\r\n").arg(i);
        text += QString(keys.at((i - 1) % keys.size())) + QStringLiteral("\r\n");
    }
    QByteArray bytes;
    cb::codec::encode(text, &bytes);
    return bytes;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A temporary folder whose test.txt is written anew for each case.
class QuestionFileFolder
{
public:
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("test.txt"));
        QFile::remove(path);
        writeBytes(path, bytes);
        return path;
    }
    // A path in the folder where nothing lies.
    QString missing(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The rows of Statistics as (FIO, Prav, NePrav, Ocenka, Data as stored, Spec, Kurs), read through
// a connection of its own as another program would. Empty when the table cannot be read.
inline QList<QVariantList> statisticsRows(const QString& path)
{
    QList<QVariantList> rows;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("quiztest-check"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral(
                "select FIO, Prav, NePrav, Ocenka, Data, Spec, Kurs from Statistics order by rowid"));
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < 7; ++i)
                    row << q.value(i);
                rows << row;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("quiztest-check"));
    return rows;
}

// A throw-away installation: root with Data/Base.mdb and Users.log, the program folder
// root/Тест with pictures/N.jpg, the current folder = root with test.txt.
class Installation
{
public:
    Installation()
    {
        QDir().mkpath(root() + QStringLiteral("/Data"));
        QDir().mkpath(programFolder() + QStringLiteral("pictures"));
    }

    QString root() const { return m_dir.path(); }
    QString programFolder() const { return root() + QStringLiteral("/Тест/"); }
    cb::Anchors anchors() const { return cb::Anchors(root(), programFolder(), root()); }

    bool makeDatabase() const
    {
        QString error;
        const bool ok = cb::schema::ensureResultsDatabase(anchors().resultsDatabase(), &error);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok;
    }
    bool writeQuestions(const QByteArray& bytes) const { return writeBytes(anchors().questionFile(), bytes); }
    bool writeIdentity(const QString& text) const
    {
        return cb::codec::writeTextFile(anchors().candidateFile(), text);
    }
    // Picture n: a plain JPEG of the given size.
    bool writePicture(int n, int width, int height) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((n * 37) % 360, 120, 230));
        return image.save(programFolder() + QStringLiteral("pictures/%1.jpg").arg(n), "JPEG");
    }

private:
    QTemporaryDir m_dir;
};

} // namespace quiztest
