/*
 * Qt tests for the Windows-1251 codec. They cover a data-driven encode and decode round trip, the
 * refusal of characters outside the code page with the output buffer untouched, and whole-file
 * writes that keep the old file when the new text cannot be encoded. They also check the error
 * text for a file that is missing.
 */
#include "codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCodec : public QObject
{
    Q_OBJECT
private slots:
    void encodes_data();
    void encodes();
    void refusesCharactersTheCodePageLacks();
    void writesWholeFileAndKeepsOldOnFailure();
};

void TestCodec::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Each row pairs text with its exact expected bytes. encodes checks both directions, so every
    // row must also decode back to the same text.
    QTest::newRow("number sign") << QStringLiteral("Сурак №1") << QByteArray("\xD1\xF3\xF0\xE0\xEA \xB9\x31");
    QTest::newRow("Ukrainian i") << QStringLiteral("і") << QByteArray("\xB3");
    QTest::newRow("latin") << QStringLiteral("Kepla") << QByteArray("Kepla");
    // Empty text must encode successfully to an empty array and decode back to an empty string.
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestCodec::encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QByteArray out;
    QVERIFY(cb::codec::encode(text, &out));
    QCOMPARE(out, bytes);
    QCOMPARE(cb::codec::decode(bytes), text);
}

void TestCodec::refusesCharactersTheCodePageLacks()
{
    // The buffer starts non-empty, so the comparison below can prove that a failed encode does not
    // overwrite it.
    QByteArray out("kept");
    QVERIFY(!cb::codec::encode(QStringLiteral("Әлия"), &out));
    QCOMPARE(out, QByteArray("kept"));
    QVERIFY(!cb::codec::canEncode(QChar(0x04D9))); // ә
    QVERIFY(cb::codec::canEncode(QChar(0x0430)));  // а
}

void TestCodec::writesWholeFileAndKeepsOldOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Users.log"));
    QVERIFY(cb::codec::writeTextFile(path, QStringLiteral("Айгуль Серикова")));
    QString text;
    QVERIFY(cb::codec::readTextFile(path, &text));
    QCOMPARE(text, QStringLiteral("Айгуль Серикова"));

    QString error;
    // This text cannot be encoded, so the write must fail before the file is touched, and the
    // earlier content must read back unchanged.
    QVERIFY(!cb::codec::writeTextFile(path, QStringLiteral("Әлия"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(cb::codec::readTextFile(path, &text));
    QCOMPARE(text, QStringLiteral("Айгуль Серикова"));

    // The error for a file that cannot be opened names its path, which here ends in "missing".
    QVERIFY(!cb::codec::readTextFile(dir.filePath(QStringLiteral("missing")), &text, &error));
    QVERIFY(error.contains(QStringLiteral("missing")));
}

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
