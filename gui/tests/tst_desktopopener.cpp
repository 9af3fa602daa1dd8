/*
 * Tests openWorkbook in two ways. A given opener receives the file's URL and alone decides the
 * result. With no opener, on Unix desktops, a script named xdg-mime is placed first on PATH; it
 * prints nothing and records its arguments, so the desktop seems to have no program for the type.
 */
#include "desktopopener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

class DesktopOpenerTest : public QObject
{
    Q_OBJECT
private slots:
    void openerDecides_data();
    void openerDecides();
    void desktopWithoutAProgramOpensNothing();
};

void DesktopOpenerTest::openerDecides_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened") << true;
    QTest::newRow("nothing opens it") << false;
}

// The opener gets the file's address; when it cannot open it, the error says where the workbook is.
void DesktopOpenerTest::openerDecides()
{
    QFETCH(bool, opens);
    // A Cyrillic name with a space checks that the URL and the error text carry the path
    // unchanged; the file need not exist, because the opener never opens it.
    const QString path = QDir::temp().filePath(QStringLiteral("Статистика 1.xlsx"));
    QList<QUrl> asked;
    // A marker value shows that a successful open leaves *error as it was.
    QString error = QStringLiteral("untouched");
    const bool opened = cb::openWorkbook(
        path,
        [&](const QUrl& url) {
            asked << url;
            return opens;
        },
        &error);
    QCOMPARE(opened, opens);
    // Exactly one call, with the local-file URL made from the same path.
    QCOMPARE(asked, QList<QUrl>{QUrl::fromLocalFile(path)});
    if (opens)
        QCOMPARE(error, QStringLiteral("untouched"));
    else
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
}

// A desktop that names no program for the file's type: nothing is started and the caller hears so.
void DesktopOpenerTest::desktopWithoutAProgramOpensNothing()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString asked = bin.filePath(QStringLiteral("asked"));
    const QString xdgMime = bin.filePath(QStringLiteral("xdg-mime"));
    QFile script(xdgMime);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its arguments to a file and prints nothing, so openInDesktop sees an empty
    // default program and returns false before QDesktopServices is called.
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(asked).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // Prepending the temporary folder makes QProcess find this script before any other xdg-mime;
    // PATH is restored right after the call, before any check can end the test.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    QString error;
    const bool opened = cb::openWorkbook(QDir::temp().filePath(QStringLiteral("x.xlsx")), {}, &error);
    qputenv("PATH", path);
    QVERIFY(!opened);
    QVERIFY(!error.isEmpty());
    QFile query(asked);
    QVERIFY(query.open(QIODevice::ReadOnly));
    // The type comes from the .xlsx extension alone, since the file is matched with MatchExtension
    // and does not exist.
    QCOMPARE(query.readAll().trimmed(),
             QByteArray("query default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
#else
    QSKIP("the desktop is asked through xdg-mime only on Unix desktops");
#endif
}

QTEST_MAIN(DesktopOpenerTest)
#include "tst_desktopopener.moc"
