/*
 * Tests lab::readSettings, which reads the lab's INI-style file into a lab::Settings value, and
 * the checks made on that value. Each case writes bytes into a QTemporaryDir, reads them back and
 * asks usableFor whether the storing and reading roles can use the result. A failure must come
 * back as a Russian sentence naming the file and, where one key is at fault, that key. A missing
 * file differs from a broken one: present stays false and error stays empty. Each data-driven slot
 * takes its rows from the matching *_data table.
 */
#include "files.h"
#include "labsettings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace cb;

class LabSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void missingFileMeansNoLab();
    void read_data();
    void read();
    void quoting_data();
    void quoting();
    void exampleReads();
};

// A missing file means no lab rather than an error. An empty file, by contrast, is present and is
// refused for lacking server/host.
void LabSettingsTest::missingFileMeansNoLab()
{
    QTemporaryDir dir;
    const lab::Settings s = lab::readSettings(dir.filePath(QStringLiteral("Data/lab.conf")));
    QVERIFY(!s.present);
    QVERIFY(s.error.isEmpty());
}

void LabSettingsTest::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("storeUsable");
    QTest::addColumn<bool>("readUsable");
    QTest::addColumn<QString>("errorKey"); // the key the error names; empty when none

    // The complete file carries no read_password on purpose: the "reading password kept on the PC"
    // row shows that a file with one is refused for both roles.
    const QByteArray full = "[server]\nhost=db.lab\nport=6543\ndatabase=results\nstore_role=st\n"
                            "store_password=p\nread_role=rd\n";
    QTest::newRow("complete") << full << true << true << QString();
    // With no port key the port is 5432, which read() checks by this row's tag.
    QTest::newRow("no port: 5432") << QByteArray("[server]\nhost=h\ndatabase=d\nstore_role=s\nread_role=r\n")
                                   << true << true << QString();
    QTest::newRow("no host") << QByteArray("[server]\ndatabase=d\nstore_role=s\n") << false << false
                             << QStringLiteral("server/host");
    QTest::newRow("no database") << QByteArray("[server]\nhost=h\nstore_role=s\n") << false << false
                                 << QStringLiteral("server/database");
    QTest::newRow("port not a number")
        << QByteArray("[server]\nhost=h\nport=54x\ndatabase=d\nstore_role=s\nread_role=r\n") << false << false
        << QStringLiteral("server/port");
    QTest::newRow("port out of range")
        << QByteArray("[server]\nhost=h\nport=70000\ndatabase=d\nstore_role=s\nread_role=r\n") << false
        << false << QStringLiteral("server/port");
    // Each role needs only its own key. A file lacking store_role can still be used for reading,
    // and the next row shows the reverse.
    QTest::newRow("no storing role") << QByteArray("[server]\nhost=h\ndatabase=d\nread_role=r\n") << false
                                     << true << QStringLiteral("server/store_role");
    QTest::newRow("no reading role") << QByteArray("[server]\nhost=h\ndatabase=d\nstore_role=s\n") << true
                                     << false << QStringLiteral("server/read_role");
    QTest::newRow("reading password kept on the PC")
        << QByteArray("[server]\nhost=h\ndatabase=d\nstore_role=s\nread_role=r\nread_password=x\n") << false
        << false << QStringLiteral("server/read_password");
    QTest::newRow("empty file") << QByteArray() << false << false << QStringLiteral("server/host");
    // The explicit length of 8 keeps the leading NUL byte, where a C-string constructor would
    // stop. The "*" tells read() to check the file name and heading but not a key.
    QTest::newRow("not INI") << QByteArray("\x00\x01\x02[[[=\n", 8) << false << false << QString("*");
}

void LabSettingsTest::read()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, storeUsable);
    QFETCH(bool, readUsable);
    QFETCH(QString, errorKey);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lab.conf"));
    cbtest::writeAll(path, content);

    const lab::Settings s = lab::readSettings(path);
    QVERIFY(s.present);
    QString storeError;
    QString readError;
    // usableFor fills the given string for its own role only, so the two roles can report
    // different keys, as in the "no storing role" row.
    QCOMPARE(s.usableFor(lab::Role::Store, &storeError), storeUsable);
    QCOMPARE(s.usableFor(lab::Role::Read, &readError), readUsable);
    for (const QString& error : {storeError, readError}) {
        if (error.isEmpty())
            continue;
        // The error is in Russian and names the file, and the key when one is at fault.
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Файл настроек лаборатории")), qPrintable(error));
        // A row marked "*" skips the key check. Any other row that gets an error must name a
        // non-empty key, so an error on a row expecting none fails here.
        if (errorKey != QLatin1String("*"))
            QVERIFY2(!errorKey.isEmpty() && error.contains(errorKey), qPrintable(error));
    }
    if (storeUsable && readUsable) {
        QVERIFY(!s.host.isEmpty());
        // serverName joins host and port with a colon: host db.lab and port 6543 give
        // "db.lab:6543".
        QCOMPARE(s.serverName(), QStringLiteral("%1:%2").arg(s.host).arg(s.port));
    }
    if (QTest::currentDataTag() == QLatin1String("complete")) {
        QCOMPARE(s.port, 6543);
        QCOMPARE(s.storePassword, QStringLiteral("p"));
    }
    if (QTest::currentDataTag() == QLatin1String("no port: 5432"))
        QCOMPARE(s.port, 5432);
}

void LabSettingsTest::quoting_data()
{
    QTest::addColumn<QByteArray>("passwordLine");
    QTest::addColumn<QString>("password"); // as read; null when the file is refused
    QTest::addColumn<QString>("why");      // part of the refusal

    QTest::newRow("bare") << QByteArray("store_password=Abc-1.x_y") << QStringLiteral("Abc-1.x_y")
                          << QString();
    QTest::newRow("bare, spaces around")
        << QByteArray("store_password =  p@ss!  ") << QStringLiteral("p@ss!") << QString();
    QTest::newRow("empty") << QByteArray("store_password=") << QStringLiteral("") << QString();
    // An unquoted comma or semicolon refuses the line rather than cutting the value at it; the
    // refusal shows the character in «».
    QTest::newRow("comma bare") << QByteArray("store_password=a,b") << QString() << QStringLiteral("«,»");
    QTest::newRow("semicolon bare") << QByteArray("store_password=a;b") << QString() << QStringLiteral("«;»");
    QTest::newRow("comma quoted") << QByteArray("store_password=\"a,b\"") << QStringLiteral("a,b")
                                  << QString();
    // Inside quotes, the ; and # and the surrounding spaces belong to the value. After the closing
    // quote, spaces and a ; comment may follow.
    QTest::newRow("quoted, comment after") << QByteArray("store_password=\" a;b#c \"  ; the storing role's")
                                           << QStringLiteral(" a;b#c ") << QString();
    // Inside quotes only a backslash and a double quote are escaped; the "bad escape" row shows
    // that \n is refused.
    QTest::newRow("escapes") << QByteArray(R"(store_password="a\\b\"c")") << QStringLiteral("a\\b\"c")
                             << QString();
    QTest::newRow("bad escape") << QByteArray(R"(store_password="a\nb")") << QString()
                                << QStringLiteral("кавычках");
    QTest::newRow("quote not closed")
        << QByteArray("store_password=\"abc") << QString() << QStringLiteral("не закрыта");
    QTest::newRow("text after the quote")
        << QByteArray("store_password=\"ab\"c") << QString() << QStringLiteral("лишний текст");
    QTest::newRow("quote inside bare")
        << QByteArray("store_password=ab\"c\"") << QString() << QStringLiteral("кавычках");
    // A line with no = is refused with a hint at the key=value form.
    QTest::newRow("not a key line") << QByteArray("store_password") << QString()
                                    << QStringLiteral("ключ=значение");
    QTest::newRow("Cyrillic, quoted")
        << QByteArray("store_password=\"пароль \\\\ 1\"") << QStringLiteral("пароль \\ 1") << QString();
}

// Values are read as the README's quoting rules write them; a line that breaks them is refused with
// its number, never read as an empty or shortened value.
void LabSettingsTest::quoting()
{
    QFETCH(QByteArray, passwordLine);
    QFETCH(QString, password);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lab.conf"));
    // A byte-order mark and CRLF line ends, as a Windows editor leaves them.
    cbtest::writeAll(
        path, "\xef\xbb\xbf; the lab\r\n[server]\r\nhost=db.lab\r\ndatabase=results\r\nstore_role=st\r\n" +
                  passwordLine + "\r\nread_role=rd\r\n");
    const lab::Settings s = lab::readSettings(path);
    QVERIFY(s.present);
    if (password.isNull()) {
        QVERIFY(!s.usableFor(lab::Role::Store));
        // The password line is the sixth: the comment, [server], host, database and store_role
        // come before it. The byte-order mark and the CRLF ends must not shift that count.
        QVERIFY2(s.error.contains(path) && s.error.contains(QStringLiteral("строка 6")) &&
                     s.error.contains(why),
                 qPrintable(s.error));
        return;
    }
    // When the line is accepted, error stays empty despite the byte-order mark and CRLF ends. The
    // keys around the line are still read, as host and readRole show.
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.host, QStringLiteral("db.lab"));
    QCOMPARE(s.readRole, QStringLiteral("rd"));
    QCOMPARE(s.storePassword, password);
}

// The sample the package ships is read as it stands.
void LabSettingsTest::exampleReads()
{
    // LAB_CONF_EXAMPLE expands to the path of the shipped sample, so this reads that file itself,
    // not a copy written by the test.
    const lab::Settings s = lab::readSettings(QStringLiteral(LAB_CONF_EXAMPLE));
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.host, QStringLiteral("results.lab.example"));
    QCOMPARE(s.readRole, QStringLiteral("lab_teacher"));
    // The sample leaves the storing password empty, yet it reads without error.
    QVERIFY(s.storePassword.isEmpty());
}

QTEST_GUILESS_MAIN(LabSettingsTest)
#include "tst_labsettings.moc"
