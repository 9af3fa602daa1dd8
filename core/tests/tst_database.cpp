/*
 * Tests the database layer on real files in temporary folders. Connection must refuse files that
 * are not databases and leave no Qt connection registered after a failure. Dataset checks a
 * table's fields against a field list when it opens, reads the whole result at open and walks it
 * with a cursor. insertRow stores quoted text exactly as given. DataModule opens the lecture table
 * and, only when asked, the Lab table. Each test makes its file with schema::ensureContentDatabase
 * or ensureResultsDatabase, changes it with plain SQL through exec, and runs steps that need
 * another user inside cbtest::Unprivileged.
 */
#include "anchors.h"
#include "database.h"
#include "datamodule.h"
#include "errortext.h"
#include "messages.h"
#include "schema.h"
#include "unprivileged.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace cb;

// Registering the enum with QMetaType lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(cb::msg::Id)
Q_DECLARE_METATYPE(QSqlError::ErrorType)

namespace {
// Runs one statement on the connection's QSqlDatabase and fails the running test with the SQL text
// as its message. QVERIFY2 returns only from exec, so the calling test keeps running after a
// failure here.
void exec(db::Connection& c, const QString& sql)
{
    QSqlQuery q(c.database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// A database of the textbook in a temporary folder, connected: the content database with the
// given rows of Lekci, or the results database.
struct DatabaseFile
{
    // Makes the content database at path and connects to it. Each string is then appended to
    // insert into Lekci values, so "(1, 0, 'a', 0, 'a')" inserts one row. No column list is given,
    // so every string must list all Lekci columns in table order.
    explicit DatabaseFile(const QStringList& lectures = {})
    {
        QVERIFY(schema::ensureContentDatabase(path));
        QVERIFY(connection.connect(path));
        for (const QString& row : lectures)
            exec(connection, QStringLiteral("insert into Lekci values ") + row);
    }
    // Empty tag type: passing it selects the constructor that makes the results database instead
    // of the content one.
    struct Results
    {
    };
    explicit DatabaseFile(Results)
    {
        QVERIFY(schema::ensureResultsDatabase(path));
        QVERIFY(connection.connect(path));
    }

    // Members are built in declaration order, so dir exists before path is taken from it. They are
    // destroyed in reverse order, so the connection closes before dir removes the folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.mdb"));
    db::Connection connection;
};

// Writes bytes to the file name in dir, replacing any earlier content, and returns its full path.
// Empty bytes leave a file of zero bytes.
QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void refusesWhatIsNotADatabase_data();
    void refusesWhatIsNotADatabase();
    void failedConnectLeavesNothingBehind_data();
    void failedConnectLeavesNothingBehind();
    void connectingTwiceChangesNothing();
    void schemaCheckNamesTableAndField_data();
    void schemaCheckNamesTableAndField();
    void datasetReadsWholeResultOnce();
    void cursorAndFieldsByName();
    void locateComparesNumbers();
    void insertPostsOneRow();
    void dataModuleOpensLecturesOnly_data();
    void dataModuleOpensLecturesOnly();
    void ensureKeepsExistingRows();
    void readsContentInAFolderItMayNotWrite();
    void fileErrorsByCode();
};

// Each row pairs one kind of bad path with the message id whose text, with the path as its
// argument, must begin the error.
void TestDatabase::refusesWhatIsNotADatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<msg::Id>("expected");
    QTest::newRow("missing") << "missing" << msg::Id::FileNotFound;
    QTest::newRow("empty") << "empty" << msg::Id::DatabaseIsEmpty;
    QTest::newRow("folder") << "folder" << msg::Id::DatabaseIsFolder;
    QTest::newRow("random bytes") << "random" << msg::Id::DatabaseNotADatabase;
}

void TestDatabase::refusesWhatIsNotADatabase()
{
    QFETCH(QString, kind);
    QFETCH(msg::Id, expected);
    QTemporaryDir dir;
    // For the "missing" kind nothing is made at this path.
    QString path = dir.filePath(QStringLiteral("MDB.mdb"));
    if (kind == QLatin1String("empty"))
        writeBytes(dir, QStringLiteral("MDB.mdb"), {});
    else if (kind == QLatin1String("folder"))
        QDir(dir.path()).mkdir(QStringLiteral("MDB.mdb"));
    else if (kind == QLatin1String("random")) {
        // The same bytes are generated on every run, so each run tries the same content that is
        // not a database.
        QByteArray junk;
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 7919 + 13) & 0xFF));
        writeBytes(dir, QStringLiteral("MDB.mdb"), junk);
    }
    db::Connection c;
    QString error;
    QVERIFY(!c.connect(path, &error));
    // Only the beginning is compared, so the error may carry further text after the sentence.
    QVERIFY2(error.startsWith(msg::text(expected).arg(path)), qPrintable(error));
    QVERIFY(!c.isConnected());
    // Trying to connect must not create the missing file.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(path)); // never created
}

// Every failure on the way to an open connection leaves no connection registered with Qt (a name
// registered twice, or removed while in use, makes Qt warn), and the same Connection connects
// afterwards.
void TestDatabase::failedConnectLeavesNothingBehind_data()
{
    // random is a file whose content is not a database; unreadable is a file no one but root may
    // read.
    QTest::addColumn<QString>("kind");
    QTest::newRow("file that is no database") << "random";
    QTest::newRow("file that cannot be read") << "unreadable";
}

void TestDatabase::failedConnectLeavesNothingBehind()
{
    QFETCH(QString, kind);
    // Any warning from QSqlDatabasePrivate fails the test. That covers a connection name
    // registered twice and a connection removed while in use.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QSqlDatabasePrivate::")));
    QTemporaryDir dir;
    // 4096 bytes of the letter x are not a database. For the unreadable kind the cleared
    // permissions are what make connect fail.
    const QString path = writeBytes(dir, QStringLiteral("MDB.mdb"), QByteArray(4096, 'x'));
    // Root may read every file: the unreadable file is tried as another user.
    std::optional<cbtest::Unprivileged> user;
    if (kind == QLatin1String("unreadable")) {
        // The file's permissions are then cleared, so only root can still read it. That is why the
        // connect is tried as another user.
        QVERIFY(cbtest::openToOthers(path));
        QVERIFY(QFile::setPermissions(path, QFile::Permissions()));
        user.emplace();
        QVERIFY(user->ok());
    }
    // Recording the names before connecting lets the later comparison show that the failed connect
    // added none and left none behind.
    const QStringList before = QSqlDatabase::connectionNames();
    db::Connection c;
    QString error;
    QVERIFY(!c.connect(path, &error));
    // Ends the other user's scope before the later steps, which make a new file and connect to it.
    user.reset();
    QVERIFY(!error.isEmpty());
    QVERIFY(!c.isConnected());
    QCOMPARE(QSqlDatabase::connectionNames(), before);

    // The same Connection object must still connect to a good file after the failure.
    const QString good = dir.filePath(QStringLiteral("good.mdb"));
    QVERIFY(schema::ensureResultsDatabase(good));
    QVERIFY2(c.connect(good, &error), qPrintable(error));
    QVERIFY(c.hasTable(QStringLiteral("Statistics")));
}

// Connecting again to the path that is already open returns true. Both the connection and a
// Dataset opened on it stay open.
void TestDatabase::connectingTwiceChangesNothing()
{
    DatabaseFile results{DatabaseFile::Results{}};
    const QString& path = results.path;
    db::Connection& c = results.connection;
    db::Dataset stats(&c, QStringLiteral("Statistics"), schema::statisticsFields());
    QVERIFY(stats.open());
    QVERIFY(c.connect(path));
    QVERIFY(stats.isOpen());
    QVERIFY(c.isConnected());
}

// Each expected text is filled here except for the database path, which the test adds later with
// arg(path). arg(path) fills the lowest placeholder still open. For TableNotFound a literal %1 is
// passed as the second argument so that one placeholder stays open.
void TestDatabase::schemaCheckNamesTableAndField_data()
{
    QTest::addColumn<QString>("ddl");
    QTest::addColumn<QString>("expected");
    QTest::newRow("table missing") << QString() << msg::text(msg::Id::TableNotFound).arg("Lekci", "%1");
    QTest::newRow("field missing")
        << "CREATE TABLE Lekci (Key INTEGER, Parent INTEGER, Name VARCHAR(255), HasChildren BOOLEAN)"
        << msg::text(msg::Id::TableFieldNotFound).arg("Lekci", "put");
    // Parent is declared VARCHAR(10) where an integer is wanted. The message names the field, its
    // declared type and the expected kind.
    QTest::newRow("field of another kind")
        << "CREATE TABLE Lekci (Key INTEGER, Parent VARCHAR(10), Name "
           "VARCHAR(255), HasChildren BOOLEAN, put TEXT)"
        << msg::text(msg::Id::TableFieldWrongType)
               .arg("Lekci", "Parent", "VARCHAR(10)", msg::text(msg::Id::KindInteger));
    // Table and field names in other letter case, with TEXT and BIT as kinds, still pass the
    // check. The empty expected text means open must succeed.
    QTest::newRow("letter case of stored names") << "CREATE TABLE lekci (KEY INTEGER, PARENT INTEGER, "
                                                    "NAME TEXT, HASCHILDREN BIT, PUT TEXT)"
                                                 << QString();
}

void TestDatabase::schemaCheckNamesTableAndField()
{
    QFETCH(QString, ddl);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MDB.mdb"));
    // The path is known only now, so it fills the placeholder left open in the data row.
    expected = expected.arg(path);
    {
        // The maker connection lives in its own block, so it is closed before c opens the same
        // file.
        db::Connection maker;
        QVERIFY(schema::ensureResultsDatabase(path)); // a valid database without Lekci
        QVERIFY(maker.connect(path));
        if (!ddl.isEmpty())
            exec(maker, ddl);
    }
    db::Connection c;
    QVERIFY(c.connect(path));
    db::Dataset lectures(&c, QStringLiteral("Lekci"), schema::contentTableFields());
    QString error;
    // open must return true exactly when no error text is expected.
    QCOMPARE(lectures.open(&error), expected.isEmpty());
    if (!expected.isEmpty())
        QVERIFY2(error.startsWith(expected), qPrintable(error));
}

// open reads the whole result once. A row added afterwards through another connection shows only
// after close and a fresh open.
void TestDatabase::datasetReadsWholeResultOnce()
{
    DatabaseFile content({"(1, 0, 'Кіріспе', 0, 'intro')"});
    db::Connection& writer = content.connection;
    db::Connection reader;
    QVERIFY(reader.connect(content.path));
    db::Dataset lectures(&reader, QStringLiteral("Lekci"), schema::contentTableFields());
    QVERIFY(lectures.open());
    exec(writer, "insert into Lekci values (2, 0, 'Екінші', 0, 'two')");
    QVERIFY(lectures.open()); // already open: not read again
    QCOMPARE(lectures.rowCount(), 1);
    lectures.close();
    QVERIFY(lectures.open());
    QCOMPARE(lectures.rowCount(), 2);
}

// Field names are found regardless of letter case and a NULL reads as empty text. An unknown field
// gives empty text and an error that names it. A table without rows is at eof right after first.
void TestDatabase::cursorAndFieldsByName()
{
    DatabaseFile content({"(1, 0, 'Бір', 1, 'one')", "(2, 1, 'Екі', 0, NULL)"});
    db::Connection& c = content.connection;
    db::Dataset lectures(&c, QStringLiteral("Lekci"), schema::contentTableFields());

    QString error;
    // first on a dataset that is not yet open returns false and fills the error.
    QVERIFY(!lectures.first(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(lectures.open());
    QVERIFY(lectures.first());
    QVERIFY(!lectures.eof());
    QCOMPARE(lectures.fieldText(QStringLiteral("put")), QStringLiteral("one"));
    QCOMPARE(lectures.fieldText(QStringLiteral("Put")), QStringLiteral("one"));
    QCOMPARE(lectures.field(QStringLiteral("haschildren")).toBool(), true);
    QCOMPARE(lectures.fieldCount(), 5);
    QCOMPARE(lectures.fieldName(0), QStringLiteral("Key"));
    QVERIFY(lectures.next());
    QCOMPARE(lectures.fieldText(QStringLiteral("PUT")), QString()); // NULL reads as empty text
    // The unknown name must appear in the error text.
    QVERIFY(lectures.fieldText(QStringLiteral("Nope"), &error).isEmpty());
    QVERIFY(error.contains(QStringLiteral("Nope")));
    // Moving past the last row still returns true; eof is what tells that the end was reached.
    QVERIFY(lectures.next());
    QVERIFY(lectures.eof());

    // ensureContentDatabase leaves Lab empty, and Lab opens with the same field list as Lekci.
    db::Dataset empty(&c, QStringLiteral("Lab"), schema::contentTableFields());
    QVERIFY(empty.open());
    QVERIFY(empty.first());
    QVERIFY(empty.eof());
}

// locate finds the row whose field, named in any letter case, equals an integer. The key 20 is the
// second row, so currentRow is 1 (rows count from 0). When nothing matches it returns false and
// leaves the cursor where it was.
void TestDatabase::locateComparesNumbers()
{
    DatabaseFile content({"(10, 0, 'a', 0, 'a')", "(20, 0, 'b', 0, 'b')"});
    db::Dataset lectures(&content.connection, QStringLiteral("Lekci"), schema::contentTableFields());
    QVERIFY(lectures.open());
    QVERIFY(lectures.locate(QStringLiteral("key"), 20));
    QCOMPARE(lectures.currentRow(), 1);
    QVERIFY(!lectures.locate(QStringLiteral("Key"), 99));
    QCOMPARE(lectures.currentRow(), 1); // stays, no error
}

// A value holding a quote and SQL words is stored exactly as given, and Statistics is still there
// afterwards. rowId receives the new row's SQLite rowid, and a date field reads back as a QDate.
void TestDatabase::insertPostsOneRow()
{
    DatabaseFile results{DatabaseFile::Results{}};
    db::Connection& c = results.connection;
    QString error;
    QVariant rowId;
    QVERIFY(c.insertRow(
        QStringLiteral("Statistics"), {QStringLiteral("FIO"), QStringLiteral("Prav"), QStringLiteral("Data")},
        {QStringLiteral("Айгуль'; drop table Statistics; --"), 40, QDate(2026, 12, 1)}, &error, &rowId));
    QSqlQuery stored(c.database());
    // The table holds only the new row, so the first rowid selected belongs to it.
    QVERIFY(stored.exec(QStringLiteral("select rowid from Statistics")) && stored.next());
    QCOMPARE(rowId.toLongLong(), stored.value(0).toLongLong());
    db::Dataset stats(&c, QStringLiteral("Statistics"), schema::statisticsFields());
    QVERIFY(stats.open());
    QCOMPARE(stats.rowCount(), 1);
    QCOMPARE(stats.fieldText(QStringLiteral("FIO")), QStringLiteral("Айгуль'; drop table Statistics; --"));
    QCOMPARE(stats.field(QStringLiteral("Data")).toDate(), QDate(2026, 12, 1));

    // Inserting into a table that does not exist fails, and the error names that table.
    QVERIFY(!c.insertRow(QStringLiteral("Nowhere"), {QStringLiteral("FIO")}, {QStringLiteral("x")}, &error));
    QVERIFY(error.contains(QStringLiteral("Nowhere")));
}

// openLabs asks create to open Lab as well; withLab says whether the Lab table is kept in the
// file.
void TestDatabase::dataModuleOpensLecturesOnly_data()
{
    QTest::addColumn<bool>("openLabs");
    QTest::addColumn<bool>("withLab");
    QTest::addColumn<bool>("ok");
    QTest::newRow("standard, no Lab table") << false << false << true;
    QTest::newRow("early, no Lab table") << true << false << false;
    QTest::newRow("early, with Lab") << true << true << true;
}

void TestDatabase::dataModuleOpensLecturesOnly()
{
    QFETCH(bool, openLabs);
    QFETCH(bool, withLab);
    QFETCH(bool, ok);
    QTemporaryDir dir;
    QVERIFY(schema::ensureContentDatabase(dir.filePath(QStringLiteral("MDB.mdb"))));
    // Lab is dropped in a block of its own, so that connection is closed before DataModule opens
    // the file.
    if (!withLab) {
        db::Connection c;
        QVERIFY(c.connect(dir.filePath(QStringLiteral("MDB.mdb"))));
        exec(c, QStringLiteral("drop table Lab"));
    }
    DataModule dm;
    QString error;
    // All three folders given to Anchors are the test folder, which holds MDB.mdb. create succeeds
    // unless Lab was asked for and is missing.
    QCOMPARE(dm.create(Anchors(dir.path(), dir.path(), dir.path()), openLabs, &error), ok);
    // The lectures dataset is open even when create fails for lack of Lab. Labs is open only when
    // it was asked for and create succeeded.
    QCOMPARE(dm.lectures()->isOpen(), true);
    QCOMPARE(dm.labs()->isOpen(), ok && openLabs);
    if (!ok)
        QVERIFY2(error.contains(QStringLiteral("Lab")), qPrintable(error));
}

// Running ensureResultsDatabase on an existing file makes a dropped table again and keeps the rows
// already in the other tables.
void TestDatabase::ensureKeepsExistingRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Base.mdb"));
    QVERIFY(schema::ensureResultsDatabase(path));
    {
        db::Connection c;
        QVERIFY(c.connect(path));
        exec(c, "insert into Statistics (FIO) values ('kept')");
        exec(c, "drop table Labs");
    }
    // The second run works on the file that still holds the kept row and has no Labs table.
    QVERIFY(schema::ensureResultsDatabase(path));
    db::Connection c;
    QVERIFY(c.connect(path));
    QVERIFY(c.hasTable(QStringLiteral("Labs")));
    db::Dataset stats(&c, QStringLiteral("Statistics"), schema::statisticsFields());
    QVERIFY(stats.open());
    QCOMPARE(stats.rowCount(), 1);
}

// The content database of a machine-wide installation, in WAL mode, in a folder only an
// administrator may write: a student reads it (there is no -shm file and they may not make one),
// and the connection says it is read-only. Root may write anywhere, so the reader is another user.
void TestDatabase::readsContentInAFolderItMayNotWrite()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MDB.mdb"));
    {
        QVERIFY(schema::ensureContentDatabase(path));
        db::Connection writer;
        QVERIFY(writer.connect(path));
        // The owner of the writable folder gets a connection that is not read-only.
        QVERIFY(!writer.isReadOnly());
        exec(writer, QStringLiteral("insert into Lekci (Key, Parent, Name) values (1, 0, 'Бір')"));
    }
    // Closing the writer leaves no -shm file, and the reader could not make one in the locked
    // folder.
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
    // The folder becomes readable and searchable but writable by no one. The student can open the
    // file but cannot create files beside it.
    QVERIFY(QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    {
        const cbtest::Unprivileged student;
        QVERIFY(student.ok());
        db::Connection reader;
        QString error;
        QVERIFY2(reader.connect(path, &error), qPrintable(error));
        QVERIFY(reader.isReadOnly());
        QSqlQuery q(reader.database());
        QVERIFY2(q.exec(QStringLiteral("select Name from Lekci")) && q.next(),
                 qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), QStringLiteral("Бір"));
    }
    // Owner write permission is given back so QTemporaryDir can remove the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
#else
    // Systems without POSIX permissions skip this test.
    QSKIP("POSIX permissions only");
#endif
}

void TestDatabase::fileErrorsByCode()
{
    // SQLite's own words go below a sentence of ours, chosen by the driver's code.
    DatabaseFile content({"(1, 0, 'Кіріспе', 0, 'intro')"});
    QString error;
    // A second row with Key 1 breaks a constraint. The error starts with the constraint sentence
    // on a line of its own and then shows SQLite's words, which name Lekci.Key.
    QVERIFY(!content.connection.insertRow(QStringLiteral("Lekci"), {QStringLiteral("Key")}, {1}, &error));
    QVERIFY2(error.startsWith(msg::text(msg::Id::SqlConstraint) + QLatin1Char('\n')), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Lekci.Key")), qPrintable(error));
    QSqlQuery q(content.connection.database());
    // A query on a missing table is not a constraint failure, so sqlErrorMessage gives the general
    // failure sentence.
    QVERIFY(!q.exec(QStringLiteral("select * from Nowhere")));
    QVERIFY(sqlErrorMessage(q.lastError()).startsWith(msg::text(msg::Id::SqlFailed) + QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
