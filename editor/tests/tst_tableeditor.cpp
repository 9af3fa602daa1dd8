/*
 * Exercises TableEditor on its own, without widgets, against a fresh fixture database for each
 * test function. init creates the fixture, connects to its file and opens an editor on Lekci,
 * which has three rows with the cursor on row 0. cleanup destroys the editor, then the connection,
 * then the fixture. Tests change cells of the current row with set(), read them with cell(), and
 * call the editor's navigation, insert, post, cancel and remove methods, each of which takes a
 * QString* for its error text. Results are checked both in the editor's model and in the file,
 * through the fixture's fileRows, direct SQL or a separate Dataset.
 */
#include "contentfixture.h"
#include "editormodel.h"
#include "messages.h"
#include "tableeditor.h"
#include "unprivileged.h"

#include <QSignalSpy>

using cb::editor::TableEditor;
using State = TableEditor::State;

// Declaring the metatype lets TableEditor::Actions be used as a QTest data column.
Q_DECLARE_METATYPE(TableEditor::Actions)

class TestTableEditor : public QObject
{
    Q_OBJECT
private slots:
    // init and cleanup run around each test function, and again for each of its data rows, so
    // every row starts from an untouched file.
    void init();
    void cleanup();

    void enabledActions_data();
    void enabledActions();
    void postWritesTheRow();
    void leavingAChangedRowPostsIt();
    void unchangedNewRowIsDropped_data();
    void unchangedNewRowIsDropped();
    void wrongValueKeepsRowInEditing_data();
    void wrongValueKeepsRowInEditing();
    void duplicateKeyKeepsNewRow();
    void newRowWithoutKeyGetsOne();
    void valuesStoredInDeclaredForm();
    void removeDeletesFromFile();
    void cancelRestoresRow();
    void cancelledInsertReturnsToRow_data();
    void cancelledInsertReturnsToRow();
    void damagedTableOpensReadOnly();
    void contentTheUserMayNotWriteOpensReadOnly();
    void missingTableFails();
    void readerHoldingTheFileSeesPostedRows();
    void refreshReadsOtherProgramsRows();

private:
    void set(const QString& field, const QVariant& value);
    QVariant cell(const QString& field) const;

    std::unique_ptr<ContentFixture> m_fixture;
    std::unique_ptr<cb::db::Connection> m_connection;
    // This editor is opened on the connection above, which is why cleanup destroys it before the
    // connection.
    std::unique_ptr<TableEditor> m_table;
};

// Every test relies on this starting point: three rows, with the cursor on row 0.
void TestTableEditor::init()
{
    m_fixture = std::make_unique<ContentFixture>();
    m_connection = std::make_unique<cb::db::Connection>();
    QString error;
    QVERIFY2(m_connection->connect(m_fixture->path, &error), qPrintable(error));
    m_table = std::make_unique<TableEditor>(QStringLiteral("Lekci"));
    QVERIFY2(m_table->open(*m_connection, &error), qPrintable(error));
    QCOMPARE(m_table->rowCount(), 3);
    QCOMPARE(m_table->currentRow(), 0);
}

void TestTableEditor::cleanup()
{
    m_table.reset();
    m_connection.reset();
    m_fixture.reset();
}

// Writing a cell through the model is what puts a browsing row into Edit, as the "edit" setup of
// enabledActions shows.
void TestTableEditor::set(const QString& field, const QVariant& value)
{
    auto* model = m_table->model();
    QVERIFY(model->setData(model->index(m_table->currentRow(), model->fieldIndex(field)), value));
}

// Reads the named field of the row the cursor is on, so after a post it shows where the cursor
// went.
QVariant TestTableEditor::cell(const QString& field) const
{
    auto* model = m_table->model();
    return model->data(model->index(m_table->currentRow(), model->fieldIndex(field)));
}

void TestTableEditor::enabledActions_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<TableEditor::Actions>("expected");
    using A = TableEditor;
    // Insert, Delete, Edit and Refresh are on in browse state wherever the cursor is. The rows
    // below add the navigation each position allows.
    const TableEditor::Actions browseAll = A::Insert | A::Delete | A::Edit | A::Refresh;
    QTest::newRow("closed") << "close" << TableEditor::Actions();
    QTest::newRow("browse first row") << "" << (browseAll | A::Next | A::Last);
    QTest::newRow("browse middle row") << "next" << (browseAll | A::First | A::Prior | A::Next | A::Last);
    QTest::newRow("browse last row") << "last" << (browseAll | A::First | A::Prior);
    QTest::newRow("empty table") << "empty" << TableEditor::Actions(A::Insert | A::Refresh);
    // Editing on row 0 keeps Next and Last but not First and Prior, and swaps Edit and Refresh for
    // Post and Cancel.
    QTest::newRow("editing") << "edit" << (A::Next | A::Last | A::Insert | A::Delete | A::Post | A::Cancel);
    QTest::newRow("inserting") << "insert"
                               << (A::Next | A::Last | A::Insert | A::Delete | A::Post | A::Cancel);
    // An insert into an empty table has no other row to move to, so no navigation button is on.
    QTest::newRow("inserting into empty")
        << "empty insert" << TableEditor::Actions(A::Insert | A::Delete | A::Post | A::Cancel);
}

void TestTableEditor::enabledActions()
{
    QFETCH(QString, setup);
    QFETCH(TableEditor::Actions, expected);
    QString error;
    // Both "empty" and "empty insert" empty the table through SQL, then refresh, after which the
    // cursor is -1.
    if (setup.startsWith(QLatin1String("empty"))) {
        QSqlQuery q(m_connection->database());
        QVERIFY(q.exec(QStringLiteral("delete from Lekci")));
        QVERIFY(m_table->refresh(&error));
        QCOMPARE(m_table->currentRow(), -1);
    }
    if (setup == QLatin1String("close"))
        m_table->close();
    if (setup == QLatin1String("next"))
        QVERIFY(m_table->next(&error));
    if (setup == QLatin1String("last"))
        QVERIFY(m_table->last(&error));
    if (setup == QLatin1String("edit"))
        set(QStringLiteral("Name"), QStringLiteral("x"));
    // "insert" and "empty insert" both end with "insert", so the second setup runs both steps.
    if (setup.endsWith(QLatin1String("insert")))
        QVERIFY(m_table->insert(&error));
    QCOMPARE(m_table->enabledActions(), expected);
}

void TestTableEditor::postWritesTheRow()
{
    QString error;
    QVERIFY(m_table->next(&error));
    set(QStringLiteral("Name"), QStringLiteral("Первообразная функции"));
    QCOMPARE(m_table->state(), State::Edit);
    // indicator(1) gives "I" for the row being edited.
    QCOMPARE(m_table->indicator(1), QStringLiteral("I"));
    // Nothing reaches the file before the post.
    QCOMPARE(m_fixture->fileRows().at(1), QStringLiteral("2:Первообразная"));
    QVERIFY2(m_table->post(&error), qPrintable(error));
    QCOMPARE(m_table->state(), State::Browse);
    // After the post, the cursor stays on row 1.
    QCOMPARE(m_table->currentRow(), 1);
    QCOMPARE(m_fixture->fileRows().at(1), QStringLiteral("2:Первообразная функции"));
}

void TestTableEditor::leavingAChangedRowPostsIt()
{
    QString error;
    set(QStringLiteral("put"), QStringLiteral("vvedenie"));
    // Moving away from the changed row 0 posts it before the move.
    QVERIFY2(m_table->moveTo(2, &error), qPrintable(error));
    QCOMPARE(m_table->state(), State::Browse);
    QCOMPARE(m_table->currentRow(), 2);
    // fileRows with a field name lists "Key:value" for that field, here put.
    QCOMPARE(m_fixture->fileRows(QStringLiteral("Lekci"), QStringLiteral("put")).at(0),
             QStringLiteral("1:vvedenie"));
}

void TestTableEditor::unchangedNewRowIsDropped_data()
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("row");
    // Inserted before the second row; after leaving, the cursor is where the move takes it.
    QTest::newRow("next") << "next" << 2;
    QTest::newRow("prior") << "prior" << 0;
    // moveTo(3) targets the last of the four rows, which is row 2 once the new row is gone.
    QTest::newRow("move to last row") << "moveTo" << 2;
    QTest::newRow("post") << "post" << 1;
    QTest::newRow("cancel") << "cancel" << 1;
    QTest::newRow("refresh") << "refresh" << 1;
}

void TestTableEditor::unchangedNewRowIsDropped()
{
    QFETCH(QString, leave);
    QFETCH(int, row);
    QString error;
    QVERIFY(m_table->next(&error));
    QVERIFY(m_table->insert(&error));
    QCOMPARE(m_table->state(), State::Insert);
    QCOMPARE(m_table->rowCount(), 4);
    QCOMPARE(m_table->currentRow(), 1);
    QCOMPARE(m_table->indicator(1), QStringLiteral("*"));
    // cancel() returns nothing, so ok stays true for that row.
    bool ok = true;
    if (leave == QLatin1String("next"))
        ok = m_table->next(&error);
    else if (leave == QLatin1String("prior"))
        ok = m_table->prior(&error);
    else if (leave == QLatin1String("moveTo"))
        ok = m_table->moveTo(3, &error);
    else if (leave == QLatin1String("post"))
        ok = m_table->post(&error);
    else if (leave == QLatin1String("refresh"))
        ok = m_table->refresh(&error);
    else
        m_table->cancel();
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(m_table->state(), State::Browse);
    QCOMPARE(m_table->rowCount(), 3);
    QCOMPARE(m_table->currentRow(), row);
    // The file still has three rows, so the empty row was never written.
    QCOMPARE(m_fixture->fileRows().size(), 3);
}

void TestTableEditor::wrongValueKeepsRowInEditing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("text in Key") << "Key"
                                 << "два" << cb::msg::text(cb::msg::Id::EditorNotInteger).arg("два", "Key");
    QTest::newRow("fraction in Parent")
        << "Parent"
        << "1.5" << cb::msg::text(cb::msg::Id::EditorNotInteger).arg("1.5", "Parent");
    // The arguments are the field, the length given (256) and the length allowed (255).
    QTest::newRow("Name too long")
        << "Name" << QString(256, QLatin1Char('x'))
        << cb::msg::text(cb::msg::Id::EditorValueTooLong).arg("Name").arg(256).arg(255);
    QTest::newRow("HasChildren not yes/no")
        << "HasChildren"
        << "может быть" << cb::msg::text(cb::msg::Id::EditorNotYesNo).arg("может быть", "HasChildren");
}

void TestTableEditor::wrongValueKeepsRowInEditing()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, errorPart);
    // This snapshot of the file lets the test show that neither the failed post nor the failed
    // move wrote anything.
    const QStringList before = m_fixture->fileRows();
    QString error;
    QVERIFY(m_table->next(&error));
    set(field, value);

    QVERIFY(!m_table->post(&error));
    QVERIFY2(error.contains(errorPart), qPrintable(error));
    QCOMPARE(m_table->state(), State::Edit);
    QCOMPARE(cell(field).toString(), value); // the input is kept for correcting

    // Leaving the row fails the same way and keeps the cursor on it.
    error.clear();
    QVERIFY(!m_table->next(&error));
    QVERIFY(error.contains(errorPart));
    QCOMPARE(m_table->currentRow(), 1);
    QCOMPARE(m_table->state(), State::Edit);
    QCOMPARE(m_fixture->fileRows(), before);

    // Cancel puts back the whole row as read, including Name, whichever field was wrong.
    m_table->cancel();
    QCOMPARE(m_table->state(), State::Browse);
    QCOMPARE(cell(QStringLiteral("Name")).toString(), QStringLiteral("Первообразная"));
    QCOMPARE(m_fixture->fileRows(), before);
}

// The insert at row 0 uses Key 2, which the second row already has.
void TestTableEditor::duplicateKeyKeepsNewRow()
{
    QString error;
    QVERIFY(m_table->insert(&error));
    set(QStringLiteral("Key"), QStringLiteral("2"));
    set(QStringLiteral("Name"), QStringLiteral("Новая"));
    QVERIFY(!m_table->post(&error));
    // The error starts with the constraint text and a newline, followed by the driver's text,
    // which contains UNIQUE.
    QVERIFY2(error.startsWith(cb::msg::text(cb::msg::Id::SqlConstraint) + QLatin1Char('\n')),
             qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("UNIQUE")), qPrintable(error));
    QCOMPARE(m_table->state(), State::Insert);
    // The new row stays in insert: the table shows four rows, while the file still has three.
    QCOMPARE(m_table->rowCount(), 4);
    QCOMPARE(m_fixture->fileRows().size(), 3);

    // Corrected, the same row posts and the cursor follows it.
    set(QStringLiteral("Key"), QStringLiteral("10"));
    QVERIFY2(m_table->post(&error), qPrintable(error));
    QCOMPARE(m_table->state(), State::Browse);
    // cell reads the current row, so key 10 here shows that the cursor follows the posted row.
    QCOMPARE(m_fixture->fileRows().last(), QStringLiteral("10:Новая"));
    QCOMPARE(cell(QStringLiteral("Key")).toLongLong(), 10);
    QCOMPARE(m_table->rowCount(), 4);
}

void TestTableEditor::newRowWithoutKeyGetsOne()
{
    QString error;
    QVERIFY(m_table->insert(&error));
    set(QStringLiteral("Name"), QStringLiteral("Без ключа"));
    // With keys 1 to 3 in the file, the row posted without a key is stored with key 4.
    QVERIFY2(m_table->post(&error), qPrintable(error));
    QCOMPARE(m_fixture->fileRows().last(), QStringLiteral("4:Без ключа"));
    QCOMPARE(cell(QStringLiteral("Name")).toString(), QStringLiteral("Без ключа"));
    // The file's defaults are filled in.
    QCOMPARE(cell(QStringLiteral("Parent")).toInt(), 0);
}

// " 7 " with spaces and "no" are both stored in row key 1 as integers, 7 and 0, as SQLite's typeof
// shows.
void TestTableEditor::valuesStoredInDeclaredForm()
{
    QString error;
    set(QStringLiteral("Parent"), QStringLiteral(" 7 "));
    set(QStringLiteral("HasChildren"), QStringLiteral("no"));
    QVERIFY2(m_table->post(&error), qPrintable(error));
    QSqlQuery q(m_connection->database());
    QVERIFY(q.exec(QStringLiteral(
        "select typeof(Parent), Parent, typeof(HasChildren), HasChildren from Lekci where Key = 1")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("integer"));
    QCOMPARE(q.value(1).toInt(), 7);
    QCOMPARE(q.value(2).toString(), QStringLiteral("integer"));
    QCOMPARE(q.value(3).toInt(), 0);
}

void TestTableEditor::removeDeletesFromFile()
{
    QString error;
    // Removing the last row moves the cursor to the new last row, index 1.
    QVERIFY(m_table->last(&error));
    QVERIFY2(m_table->remove(&error), qPrintable(error));
    QCOMPARE(m_fixture->fileRows(), QStringList({"1:Введение", "2:Первообразная"}));
    QCOMPARE(m_table->rowCount(), 2);
    QCOMPARE(m_table->currentRow(), 1);

    // While inserting, delete drops the new row and leaves the file alone.
    QVERIFY(m_table->insert(&error));
    set(QStringLiteral("Name"), QStringLiteral("x"));
    // Remove during an insert succeeds even though the new row holds typed text, and the file
    // keeps its two rows.
    QVERIFY(m_table->remove(&error));
    QCOMPARE(m_table->rowCount(), 2);
    QCOMPARE(m_fixture->fileRows().size(), 2);
}

void TestTableEditor::cancelRestoresRow()
{
    QString error;
    set(QStringLiteral("Name"), QStringLiteral("изменено"));
    m_table->cancel();
    QCOMPARE(cell(QStringLiteral("Name")).toString(), QStringLiteral("Введение"));
    QCOMPARE(m_table->state(), State::Browse);
    // next succeeds because the cancelled row has nothing left to post.
    QVERIFY(m_table->next(&error));
    QCOMPARE(m_fixture->fileRows().at(0), QStringLiteral("1:Введение"));
}

// how is insert, append, or insert with a typed name. leave is cancel or remove. Either way the
// cursor must come back to the row from before.
void TestTableEditor::cancelledInsertReturnsToRow_data()
{
    QTest::addColumn<int>("from"); // current row before the insert; -1: the table is emptied first
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("leave");
    QTest::newRow("insert at first row, cancel") << 0 << "insert"
                                                 << "cancel";
    QTest::newRow("insert at middle row, cancel") << 1 << "insert"
                                                  << "cancel";
    QTest::newRow("insert at last row, cancel") << 2 << "insert"
                                                << "cancel";
    QTest::newRow("append from last row, cancel") << 2 << "append"
                                                  << "cancel";
    // append adds the row at the end, even from the first row, yet leaving the new row must return
    // the cursor to row 0.
    QTest::newRow("append from first row, cancel") << 0 << "append"
                                                   << "cancel";
    QTest::newRow("append from first row, delete") << 0 << "append"
                                                   << "remove";
    QTest::newRow("changed new row, cancel") << 1 << "insert typed"
                                             << "cancel";
    QTest::newRow("empty table, insert, cancel") << -1 << "insert"
                                                 << "cancel";
    QTest::newRow("empty table, append, delete") << -1 << "append"
                                                 << "remove";
}

void TestTableEditor::cancelledInsertReturnsToRow()
{
    QFETCH(int, from);
    QFETCH(QString, how);
    QFETCH(QString, leave);
    QString error;
    if (from < 0) {
        QSqlQuery q(m_connection->database());
        QVERIFY(q.exec(QStringLiteral("delete from Lekci")));
        QVERIFY(m_table->refresh(&error));
    } else {
        QVERIFY(m_table->moveTo(from, &error));
    }
    // The key of the starting row is kept to prove that the cursor is back on the same row, not
    // just on the same index.
    const QVariant key = from < 0 ? QVariant() : cell(QStringLiteral("Key"));
    const int rows = m_table->rowCount();

    // Only the rows whose how starts with "append" use append(). All others insert at the cursor.
    QVERIFY(how.startsWith(QLatin1String("append")) ? m_table->append(&error) : m_table->insert(&error));
    QCOMPARE(m_table->state(), State::Insert);
    // Only "insert typed" changes the new row before leaving it.
    if (how.endsWith(QLatin1String("typed")))
        set(QStringLiteral("Name"), QStringLiteral("Новая"));
    if (leave == QLatin1String("remove"))
        QVERIFY2(m_table->remove(&error), qPrintable(error));
    else
        m_table->cancel();

    QCOMPARE(m_table->state(), State::Browse);
    QCOMPARE(m_table->rowCount(), rows);
    QCOMPARE(m_table->currentRow(), from);
    if (from >= 0)
        QCOMPARE(cell(QStringLiteral("Key")), key);
    QCOMPARE(m_fixture->fileRows().size(), rows);
}

// A student opening the content of a machine-wide installation (a folder only administrators may
// write): every row is there to look at, nothing can be changed, and the reason says why. Root may
// write every folder, so this runs as another user.
void TestTableEditor::contentTheUserMayNotWriteOpensReadOnly()
{
#ifdef Q_OS_UNIX
    // The per-test editor and connection are dropped first, so the only connection used in the
    // block below is the one opened as the other user.
    m_table.reset();
    m_connection.reset();
    QVERIFY(cbtest::openToOthers(m_fixture->path));
    // Owner and others may read and enter the root folder, but nobody may write it.
    QVERIFY(QFile::setPermissions(m_fixture->root, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther));
    {
        // student lives only in this block, so the permissions below are restored after it ends.
        const cbtest::Unprivileged student;
        QVERIFY(student.ok());
        cb::db::Connection connection;
        QString error;
        QVERIFY2(connection.connect(m_fixture->path, &error), qPrintable(error));
        TableEditor lectures(QStringLiteral("Lekci"));
        QVERIFY2(lectures.open(connection, &error), qPrintable(error));
        QCOMPARE(lectures.rowCount(), 3);
        QVERIFY(lectures.isReadOnly());
        QCOMPARE(lectures.readError(),
                 cb::msg::text(cb::msg::Id::ContentReadOnly).arg(QDir::toNativeSeparators(m_fixture->path)));
        // On row 0 of a read-only table, only Next, Last and Refresh are on.
        QCOMPARE(lectures.enabledActions(), TableEditor::Next | TableEditor::Last | TableEditor::Refresh);
        error.clear();
        QVERIFY(!lectures.insert(&error));
        QCOMPARE(error, lectures.readError());
    }
    // The owner gets write access back before cleanup destroys the fixture.
    QVERIFY(QFile::setPermissions(m_fixture->root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
#else
    // Other systems skip this test, because it relies on POSIX permissions.
    QSKIP("POSIX permissions only");
#endif
}

// A separate fixture is damaged here, so m_fixture and its editor are not involved.
void TestTableEditor::damagedTableOpensReadOnly()
{
    ContentFixture damaged;
    const int stored = damaged.damageTable(QStringLiteral("Lekci"));
    cb::db::Connection connection;
    QString error;
    QVERIFY2(connection.connect(damaged.path, &error), qPrintable(error));

    // The rows before the damaged page are there to look at, but nothing can be changed.
    TableEditor lectures(QStringLiteral("Lekci"));
    QVERIFY2(lectures.open(connection, &error), qPrintable(error));
    QVERIFY(lectures.isReadOnly());
    // The read error starts with the partial-read text filled in with the table and the number of
    // rows read, and it contains SQLite's "malformed" message.
    QVERIFY2(lectures.readError().startsWith(cb::msg::text(cb::msg::Id::EditorTableReadPartly)
                                                 .arg(QStringLiteral("Lekci"))
                                                 .arg(lectures.rowCount())) &&
                 lectures.readError().contains(QLatin1String("malformed")),
             qPrintable(lectures.readError()));
    QVERIFY2(lectures.rowCount() > 0 && lectures.rowCount() < stored,
             qPrintable(QString::number(lectures.rowCount())));
    QCOMPARE(lectures.enabledActions(), TableEditor::Next | TableEditor::Last | TableEditor::Refresh);
    // Navigation still works, and last reaches the last row that could be read.
    QVERIFY(lectures.last(&error));
    QCOMPARE(lectures.currentRow(), lectures.rowCount() - 1);

    const QModelIndex name = lectures.model()->index(0, lectures.model()->fieldIndex(QStringLiteral("Name")));
    // The model marks cells as not editable and refuses setData.
    QVERIFY(!(lectures.model()->flags(name) & Qt::ItemIsEditable));
    QVERIFY(lectures.first(&error));
    QVERIFY(!lectures.model()->setData(name, QStringLiteral("изменено")));
    using Change = bool (TableEditor::*)(QString*);
    for (Change change :
         {&TableEditor::edit, &TableEditor::insert, &TableEditor::append, &TableEditor::remove}) {
        error.clear();
        QVERIFY(!(lectures.*change)(&error));
        QCOMPARE(error, lectures.readError());
    }
    QCOMPARE(lectures.state(), State::Browse);
    // After all the refused changes, the state is still browse and the first Name is as read.
    QCOMPARE(lectures.model()->index(0, 2).data().toString(), QStringLiteral("Введение"));

    // Reading again meets the same damage and stays read-only.
    error.clear();
    QVERIFY(!lectures.refresh(&error));
    QCOMPARE(error, lectures.readError());
    QVERIFY(lectures.isReadOnly());

    // The undamaged tables of the same file stay editable.
    TableEditor labs(QStringLiteral("Lab"));
    QVERIFY2(labs.open(connection, &error), qPrintable(error));
    QVERIFY(!labs.isReadOnly());
    QVERIFY(labs.model()->setData(labs.model()->index(0, 2), QStringLiteral("Введение в курс")));
    QVERIFY2(labs.post(&error), qPrintable(error));
    QCOMPARE(damaged.fileRows(QStringLiteral("Lab")).at(0), QStringLiteral("1:Введение в курс"));
}

void TestTableEditor::missingTableFails()
{
    // The name differs from every table in the fixture, so open fails and the error names it.
    TableEditor missing(QStringLiteral("Lekcii"));
    QString error;
    QVERIFY(!missing.open(*m_connection, &error));
    QVERIFY2(error.contains(QLatin1String("Lekcii")), qPrintable(error));
    QVERIFY(!missing.isOpen());
    // Every action but cancel is refused while the table is closed, and says so.
    for (const auto action :
         {TableEditor::First, TableEditor::Prior, TableEditor::Next, TableEditor::Last, TableEditor::Insert,
          TableEditor::Delete, TableEditor::Edit, TableEditor::Post, TableEditor::Refresh}) {
        error.clear();
        // perform dispatches each action. On a closed table, each fails with the closed-dataset
        // text.
        QVERIFY(!missing.perform(action, &error));
        QCOMPARE(error, cb::msg::text(cb::msg::Id::DatasetClosed));
    }
    // append and moveTo are refused too.
    QVERIFY(!missing.append(&error));
    QVERIFY(!missing.moveTo(0, &error));
}

void TestTableEditor::readerHoldingTheFileSeesPostedRows()
{
    // The main program holds the same file with its own connection and table.
    cb::db::Connection reader;
    QString error;
    QVERIFY(reader.connect(m_fixture->path, &error));
    // The reader's dataset is opened before the post and stays open while the editor writes.
    cb::db::Dataset lectures(&reader, QStringLiteral("Lekci"), cb::schema::contentTableFields());
    QVERIFY2(lectures.open(&error), qPrintable(error));

    // append places the new row at the end. The four set() calls fill it before the post.
    QVERIFY(m_table->append(&error));
    set(QStringLiteral("Key"), QStringLiteral("4"));
    set(QStringLiteral("Parent"), QStringLiteral("1"));
    set(QStringLiteral("Name"), QStringLiteral("Новый раздел"));
    set(QStringLiteral("put"), QStringLiteral("new"));
    QVERIFY2(m_table->post(&error), qPrintable(error));

    // Its next start reads the new row.
    cb::db::Dataset again(&reader, QStringLiteral("Lekci"), cb::schema::contentTableFields());
    QVERIFY2(again.open(&error), qPrintable(error));
    QVERIFY(again.locate(QStringLiteral("Key"), 4));
    QCOMPARE(again.fieldText(QStringLiteral("Name")), QStringLiteral("Новый раздел"));
    QCOMPARE(again.fieldText(QStringLiteral("put")), QStringLiteral("new"));
}

void TestTableEditor::refreshReadsOtherProgramsRows()
{
    QString error;
    // The cursor is put on row 2, the row with key 3.
    QVERIFY(m_table->last(&error));
    cb::db::Connection other;
    QVERIFY(other.connect(m_fixture->path, &error));
    // Another connection adds a row with key 0 directly to the file.
    QVERIFY2(other.insertRow(QStringLiteral("Lekci"), {"Key", "Parent", "Name", "HasChildren", "put"},
                             {0, 0, QStringLiteral("Предисловие"), 0, QStringLiteral("pre")}, &error),
             qPrintable(error));
    // Read once at opening: the new row appears only when the table is read again.
    QCOMPARE(m_table->rowCount(), 3);
    QVERIFY2(m_table->refresh(&error), qPrintable(error));
    // The refresh counts the other connection's row too.
    QCOMPARE(m_table->rowCount(), 4);
    QCOMPARE(cell(QStringLiteral("Key")).toInt(), 3); // still on the same row
}

// QTEST_GUILESS_MAIN creates only a core application, because these tests use no widgets.
QTEST_GUILESS_MAIN(TestTableEditor)
#include "tst_tableeditor.moc"
