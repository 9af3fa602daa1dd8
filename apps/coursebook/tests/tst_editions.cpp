// The two editions of the textbook, built from one source: every text that differs, checked on the
// windows of a started textbook of each edition.
#include "coursebook.h"
#include "database.h"
#include "edition.h"
#include "messageboxwatcher.h"
#include "messages.h"
#include "schema.h"
#include "toplevel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace cb;

namespace {
using cbtest::topLevel;

// The text a control shows: "" names the window's caption, "TreeView1#k" the k-th list entry;
// "<no name>" when the window has no such control.
QString shownText(QWidget* window, const QString& control)
{
    // An empty control name selects the window caption, so rows such as "title caption (same)"
    // compare window titles rather than a child's text.
    if (control.isEmpty())
        return window->windowTitle();
    // For "TreeView1#3", mid(10) skips the ten characters of the prefix and leaves "3", so row 3
    // of the first column is read. A suffix that is not a number gives toInt's 0. A row past the
    // end gives an invalid index, whose data converts to an empty string.
    if (control.startsWith(QLatin1String("TreeView1#"))) {
        auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("TreeView1"));
        const int row = control.mid(10).toInt();
        return list ? list->model()->index(row, 0).data().toString() : QStringLiteral("<no list>");
    }
    // findChild searches all descendants by object name and takes the first match of any type; the
    // casts below then pick the text property that fits its class.
    QObject* child = window->findChild<QObject*>(control);
    // If no child has the name, every cast gets a null pointer and the function falls through to
    // the "<no ...>" marker. Data rows use that marker to assert that a control is absent in one
    // edition.
    if (auto* label = qobject_cast<QLabel*>(child))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(child))
        return button->text();
    // Menus report their title and actions their text, which is how the N1 to N9 entries of the
    // supplementary, independent work and viewer windows are compared.
    if (auto* menu = qobject_cast<QMenu*>(child))
        return menu->title();
    if (auto* action = qobject_cast<QAction*>(child))
        return action->text();
    return QStringLiteral("<no %1>").arg(control);
}

// Builds the smallest installation the textbook starts from, inside dir: the content database and
// the question file. The tests also pass dir's path as every anchor.
void makeInstallation(const QTemporaryDir& dir)
{
    QVERIFY(schema::ensureContentDatabase(dir.filePath(QStringLiteral("MDB.mdb"))));
    // Opening for writing creates an empty test.txt; the QFile closes it when the function
    // returns.
    QFile f(dir.filePath(QStringLiteral("test.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
}
} // namespace

// Checks each edition-dependent text against both editions, and checks that only the early edition
// refuses to start when the Lab table is gone.
class TestEditions : public QObject
{
    Q_OBJECT
private slots:
    void textsOfBothEditions_data();
    void textsOfBothEditions();
    void earlyStartNeedsTheLabTable_data();
    // The Lab table is required only by the early edition: the standard start succeeds without it
    // and the early start stops.
    void earlyStartNeedsTheLabTable();
};

// Each row names a window by object name, a control in the form shownText accepts, and the text
// expected in the standard and in the early edition. Rows marked "(same)" pin texts the editions
// share, so a change that splits them is caught.
void TestEditions::textsOfBothEditions_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("early");

    // Shared prefix of both title label texts; only the words after it differ between the
    // editions.
    const QString title = QStringLiteral("\"Kelvara\"");
    QTest::newRow("title label") << "TForm2"
                                 << "Label1" << title + " электрондық оқу басылымын құрастыру     "
                                 << title + " электрондык оку басылымы     ";
    QTest::newRow("title about") << "TForm2"
                                 << "BitBtn3"
                                 << " Бағдарламасы"
                                 << " Багдарламасы";
    QTest::newRow("title exit") << "TForm2"
                                << "BitBtn4"
                                << "  Шығу"
                                << "  Шыгу";
    QTest::newRow("title register (same)") << "TForm2"
                                           << "BitBtn1"
                                           << "Тіркелу"
                                           << "Тіркелу";
    QTest::newRow("about notice")
        << "TForm5"
        << "StaticText1"
        << "Бұл элетрондық оқу басылымы математика кафедрасы үшін құрастырылған\n"
           "Орындаған: Kelvara авторлар тобы  Ғылыми жетекші: ф.-м.ғ.к., доцент Kelvara"
        << "Бул электрондык окулыктын сынак турі, толыгымен дайындалып болган жок жане онделу устінде";
    // The standard about window has no sButton1, so its expected text is the marker shownText
    // returns for an absent control.
    QTest::newRow("about ok button") << "TForm5"
                                     << "sButton1"
                                     << "<no sButton1>"
                                     << "Ок";
    // Both editions leave the title window's caption empty.
    QTest::newRow("title caption (same)") << "TForm2"
                                          << ""
                                          << ""
                                          << "";
    QTest::newRow("main menu caption (same)") << "TForm4"
                                              << ""
                                              << "Жумысты бастау"
                                              << "Жумысты бастау";
    QTest::newRow("main menu independent work") << "TForm4"
                                                << "BitBtn2"
                                                << "Озіндік жумыс"
                                                << "Озындык жумыс";
    QTest::newRow("main menu theory (same)") << "TForm4"
                                             << "BitBtn1"
                                             << "Теориялык болім"
                                             << "Теориялык болім";
    QTest::newRow("registration caption") << "TAddUser"
                                          << ""
                                          << "Регистрациялау"
                                          << "Добавление пользователя";
    QTest::newRow("registration first name") << "TAddUser"
                                             << "Label1"
                                             << "Аты"
                                             << "Имя";
    QTest::newRow("registration surname (same)") << "TAddUser"
                                                 << "Label2"
                                                 << "Фамилия"
                                                 << "Фамилия";
    QTest::newRow("registration specialty") << "TAddUser"
                                            << "Label3"
                                            << "Мамандыгы"
                                            << "Специальность";
    QTest::newRow("administrator heading") << "TForm8"
                                           << "Label1"
                                           << "Пароль ауыстыру"
                                           << "Смена пароля";
    QTest::newRow("administrator editor") << "TForm8"
                                          << "Button2"
                                          << "Дарістерді редактiрлеу"
                                          << "Редактор лекций";
    QTest::newRow("supplementary N1 (same)") << "TForm10"
                                             << "N1"
                                             << "Файл"
                                             << "Файл";
    QTest::newRow("supplementary N2") << "TForm10"
                                      << "N2"
                                      << "Карау"
                                      << "Предварительный просмотр";
    QTest::newRow("supplementary N3") << "TForm10"
                                      << "N3"
                                      << "Кагазга шыгару"
                                      << "Печать";
    QTest::newRow("supplementary N4") << "TForm10"
                                      << "N4"
                                      << "Шыгу"
                                      << "Выход";
    QTest::newRow("supplementary N5 (same)") << "TForm10"
                                             << "N5"
                                             << "Вид"
                                             << "Вид";
    QTest::newRow("supplementary N6") << "TForm10"
                                      << "N6"
                                      << "Кері"
                                      << "Назад";
    QTest::newRow("supplementary N7") << "TForm10"
                                      << "N7"
                                      << "Алга"
                                      << "Вперед";
    QTest::newRow("supplementary N8") << "TForm10"
                                      << "N8"
                                      << "Жаналау"
                                      << "Обновить";
    QTest::newRow("supplementary N9") << "TForm10"
                                      << "N9"
                                      << "Іздеу"
                                      << "Поиск";
    // TreeView1#0 and TreeView1#6 are the first and seventh list entries; the early edition shows
    // only the short numbered label there.
    QTest::newRow("supplementary first item")
        << "TForm10"
        << "TreeView1#0"
        << "Косымша 1. Аныкталмаган интеграл ўєымына келтірілген есептер"
        << "Косымша 1";
    QTest::newRow("supplementary last item") << "TForm10"
                                             << "TreeView1#6"
                                             << "Косымша 7. Аныќталєан интеграл ўєымына келтірілген есептер"
                                             << "Косымша 7";
    QTest::newRow("independent work first item")
        << "TForm9"
        << "TreeView1#0"
        << "Озіндік жумыс №1. Аныќталмаєан интеграл ўєымына келтірілген есептер"
        << "1 Ґзіндік шыєаруєа арналєан есептер";
    QTest::newRow("independent work fourth item")
        << "TForm9"
        << "TreeView1#3"
        << "Озіндік жумыс №4 Рационал болшекті карапайым болшектерге жіктеу керек"
        << "4 Ґзіндік шыєаруєа арналєан есептер";
    QTest::newRow("independent work menu (same)") << "TForm9"
                                                  << "N2"
                                                  << "Предварительный просмотр"
                                                  << "Предварительный просмотр";
    QTest::newRow("theory viewer menu (same)") << "TForm1"
                                               << "N5"
                                               << "Правка"
                                               << "Правка";
    QTest::newRow("hub caption (same)") << "TForm3"
                                        << ""
                                        << "Тіркелу"
                                        << "Тіркелу";
    QTest::newRow("hub main menu button (same)") << "TForm3"
                                                 << "BitBtn5"
                                                 << "Жумысты бастау"
                                                 << "Жумысты бастау";
    QTest::newRow("statistics caption (same)") << "TForm11"
                                               << ""
                                               << "Form11"
                                               << "Form11";
}

// For each row the textbook is built and started twice, once per edition, each time in a fresh
// temporary installation, so neither run sees files or settings left by the other.
void TestEditions::textsOfBothEditions()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, standard);
    QFETCH(QString, early);

    // The standard edition runs first; a failing check returns from the whole test function, so
    // the early edition is then not checked for that row.
    for (const bool isEarly : {false, true}) {
        QTemporaryDir dir;
        makeInstallation(dir);
        // The same temporary directory serves as all three anchors and also holds the reader
        // settings file.
        Coursebook app(Anchors(dir.path(), dir.path(), dir.path()),
                       isEarly ? editions::early() : editions::standard(),
                       dir.filePath(QStringLiteral("reader.conf")));
        QVERIFY(app.start());
        QWidget* w = topLevel(window);
        // On failure the message names the window object that topLevel could not find.
        QVERIFY2(w, qPrintable(window));
        QCOMPARE(shownText(w, control), isEarly ? early : standard);
    }
}

void TestEditions::earlyStartNeedsTheLabTable_data()
{
    QTest::addColumn<bool>("early");
    QTest::newRow("coursebook starts without Lab") << false;
    QTest::newRow("coursebook-early stops without Lab") << true;
}

void TestEditions::earlyStartNeedsTheLabTable()
{
    QFETCH(bool, early);
    QTemporaryDir dir;
    makeInstallation(dir);
    {
        db::Connection c;
        QVERIFY(c.connect(dir.filePath(QStringLiteral("MDB.mdb"))));
        QSqlQuery q(c.database());
        // Dropping succeeds only if the table exists, so this also checks that the prepared
        // content database had a Lab table.
        QVERIFY(q.exec(QStringLiteral("drop table Lab")));
    }
    // Created before the textbook, so message boxes raised during start are recorded.
    cbtest::MessageBoxWatcher boxes;
    Coursebook app(Anchors(dir.path(), dir.path(), dir.path()),
                   early ? editions::early() : editions::standard(),
                   dir.filePath(QStringLiteral("reader.conf")));
    // start must return true for the standard edition and false for the early one.
    QCOMPARE(app.start(), !early);
    if (early) {
        // Exactly one message box is expected. Its text must begin with the table-not-found
        // message filled with "Lab" and the database path; startsWith lets further text follow.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().startsWith(
                     cb::msg::text(cb::msg::Id::TableNotFound)
                         .arg(QStringLiteral("Lab"), dir.filePath(QStringLiteral("MDB.mdb")))),
                 qPrintable(boxes.texts().first()));
    } else {
        // The standard edition starts without showing any message box.
        QVERIFY(boxes.texts().isEmpty());
    }
}

// main is written out so the attribute below can be set before the QApplication is constructed.
int main(int argc, char** argv)
{
    // Qt applies this application attribute only if it is set before the application object
    // exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestEditions test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_editions.moc"
