/*
 * Integration tests on a stage already built in SAMPLE_STAGE_DIR from the course in
 * SAMPLE_COURSE_DIR, plus installData and buildStage run in temporary folders. initTestCase loads
 * the course into m_course once, and the other slots compare the stage against it. The checks
 * cover the question file bytes and what the quiz reader gets from them, the JPEG pictures against
 * fresh renders, the database tables, the HTML pages and the named pages the viewers open, and the
 * skin sheet. Db gives each query its own SQLite connection, next to the project's
 * cb::db::Connection checks.
 */
#include "anchors.h"
#include "course.h"
#include "edition.h"
#include "output.h"
#include "pagenames.h"
#include "question.h"
#include "questionfile.h"
#include "schema.h"
#include "theorycontroller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace cb::sample;

namespace {

// Both folders come from compile definitions. The tests only read the stage there; none of them
// builds it.
const QString kStage = QStringLiteral(SAMPLE_STAGE_DIR);
const QString kCourse = QStringLiteral(SAMPLE_COURSE_DIR);

// A file that cannot be opened gives empty bytes, so a missing file fails an emptiness check or a
// comparison.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A connection of its own for each use, removed again when it goes out of scope.
class Db
{
public:
    // The static counter gives each instance a unique connection name ("tst-1", "tst-2", …), so
    // instances never replace one another's connection. A failed open is not reported, and later
    // queries on it simply fail.
    explicit Db(const QString& path)
        : m_name(QStringLiteral("tst-") + QString::number(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    // The handle from database() is a temporary gone by the end of the statement, so no handle
    // remains when the connection is removed.
    ~Db()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A failed query gives an empty list. Callers that chain .value(0).value(0) then get an
    // invalid QVariant, which reads as 0 or an empty string.
    QList<QVariantList> rows(const QString& sql) const
    {
        QList<QVariantList> result;
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(sql))
            return result;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            result << row;
        }
        return result;
    }
    bool exec(const QString& sql) const { return QSqlQuery(QSqlDatabase::database(m_name)).exec(sql); }

private:
    QString m_name;
    // One counter shared by every Db instance in the process.
    static inline int s_count = 0;
};

// Mean difference per channel between two images of the same size (0 = equal).
double difference(const QImage& a, const QImage& b)
{
    // Both images are converted to RGB32 so pixel() compares like values. y is read at x's
    // coordinates, so both images must be the same size.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    // Dividing by three channels times the pixel count keeps the result between 0 and 255. A
    // difference of 6 in a single channel of every pixel gives 2.0.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

class TestSampleStage : public QObject
{
    Q_OBJECT

    Course m_course;

private slots:
    void initTestCase()
    {
        QString error;
        // Later slots index m_course.questions by number minus one, so the loaded order must
        // follow the numbers.
        QVERIFY2(loadCourse(kCourse, &m_course, &error), qPrintable(error));
    }

    void questionFileMatchesTheSources()
    {
        const QByteArray bytes = readAll(kStage + QStringLiteral("/test.txt"));
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains('\x1a'));                 // Ctrl-Z would end the file early
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n")); // every line ends with CR LF
        QVERIFY(bytes.startsWith("\xd1\xf3\xf0\xe0\xea \xb9"
                                 "1\r\n")); // "Сурак №1", "№" as 0xB9
        // 50 blocks of seven CR LF lines split into 351 pieces, the last one empty.
        auto decode = QStringDecoder("windows-1251");
        const QStringList lines = QString(decode(bytes)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), kQuestionCount * 7 + 1);
        QVERIFY(lines.last().isEmpty());
        for (int n = 1; n <= kQuestionCount; ++n) {
            const Question& q = m_course.questions.at(n - 1);
            // Block n starts at piece 7(n-1), so the title of question 3 is piece 14.
            const int first = (n - 1) * 7;
            QCOMPARE(lines.at(first), cb::quiz::questionTitle(n));
            QCOMPARE(lines.at(first + 1), toPlain(q.prompt));
            for (int k = 0; k < 4; ++k)
                QCOMPARE(lines.at(first + 2 + k), toPlain(q.options.at(k)));
            // The key is stored zero-based but written one-based. Option E is not written.
            QCOMPARE(lines.at(first + 6), QString::number(q.key + 1));
        }

        // The test program's own reader sees the same 50 blocks, and then the end of the file.
        cb::quiz::QuestionFile file;
        QVERIFY(file.open(kStage + QStringLiteral("/test.txt")));
        // One block is read per course question, in order, and the reader must not reach the end
        // before the fiftieth.
        for (const Question& q : m_course.questions) {
            QVERIFY(!file.atEnd());
            const cb::quiz::QuestionBlock block = file.readBlock();
            // The picture check of the test window shows this question's picture for the title.
            QCOMPARE(cb::quiz::pictureForTitle(block.title), q.number);
            QCOMPARE(block.key, QString::number(q.key + 1));
            QCOMPARE(block.choices[0], toPlain(q.options.at(0)));
        }
        QVERIFY(file.atEnd());
    }

    void picturesShowTheirQuestions()
    {
        QSet<QByteArray> seen;
        for (const Question& q : m_course.questions) {
            const QString path = kStage + QStringLiteral("/pictures/%1.jpg").arg(q.number);
            const QByteArray bytes = readAll(path);
            QVERIFY2(bytes.startsWith("\xff\xd8"), qPrintable(path)); // JPEG
            QImage stored;
            QVERIFY(stored.loadFromData(bytes, "JPG"));
            QVERIFY(stored.width() >= 242 && stored.width() <= 474);
            QVERIFY(stored.height() >= 81 && stored.height() <= 218);
            // Fifty distinct SHA-1 hashes show that no two picture files are byte-identical.
            seen.insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));

            // Drawn again from the sources, the picture is the same one (JPEG noise aside),
            // and clearly not the picture of the neighbouring question.
            QImage fresh;
            QString error;
            QVERIFY(renderQuestion(q, &fresh, &error));
            QCOMPARE(stored.size(), fresh.size());
            // Below 2.0 per channel counts as the same picture, which allows for JPEG loss.
            QVERIFY2(difference(stored, fresh) < 2.0, qPrintable(path));
            // The index q.number points at the next question and wraps around: question 1 uses
            // index 1 (question 2), and question 50 uses index 0 (question 1).
            const Question& other = m_course.questions.at(q.number % kQuestionCount);
            QImage wrong;
            QVERIFY(renderQuestion(other, &wrong, &error));
            // Pictures of different sizes already differ, and difference() needs equal sizes, so
            // only same-sized renders are compared pixel by pixel.
            if (wrong.size() == stored.size())
                QVERIFY(difference(stored, wrong) > 2.0);
        }
        QCOMPARE(seen.size(), kQuestionCount);
        // Nothing is written past the last question's picture.
        QVERIFY(!QFile::exists(kStage + QStringLiteral("/pictures/%1.jpg").arg(kQuestionCount + 1)));
    }

    void contentTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("minTop");
        QTest::addColumn<int>("minLevels");
        // Rows give each table the least number of top-level sections and the least depth.
        QTest::newRow("Lekci") << QStringLiteral("Lekci") << 3 << 3;
        QTest::newRow("Lab") << QStringLiteral("Lab") << 3 << 2;
    }

    void contentTables()
    {
        QFETCH(QString, table);
        QFETCH(int, minTop);
        QFETCH(int, minLevels);
        const QString path = kStage + QStringLiteral("/MDB.mdb");
        {
            // The inner block ends the Connection's lifetime before Db opens the same file.
            cb::db::Connection c;
            QString error;
            QVERIFY2(c.connect(path, &error), qPrintable(error));
            QVERIFY2(c.checkTable(table, cb::schema::contentTableFields(), &error), qPrintable(error));
        }
        Db db(path);
        const auto rows =
            db.rows(QStringLiteral("select Key, Parent, Name, HasChildren, put from %1").arg(table));
        QVERIFY(!rows.isEmpty());
        // Key-to-parent map, used to walk each row's chain of ancestors.
        QHash<int, int> parentOf;
        for (const auto& r : rows)
            parentOf.insert(r.at(0).toInt(), r.at(1).toInt());
        int top = 0, levels = 0;
        for (const auto& r : rows) {
            const int key = r.at(0).toInt();
            const int parent = r.at(1).toInt();
            // Every non-zero parent must be the key of an existing row.
            QVERIFY2(parent == 0 || parentOf.contains(parent), qPrintable(r.at(2).toString()));
            top += parent == 0;
            int depth = 1;
            // Depth counts the row itself plus each ancestor up to parent 0, so a row under a
            // top-level row has depth 2.
            for (int p = parent; p != 0; p = parentOf.value(p))
                ++depth;
            levels = qMax(levels, depth);
            // HasChildren must be true exactly when some row names this key as its parent.
            const bool hasChildren =
                std::any_of(parentOf.cbegin(), parentOf.cend(), [&](int p) { return p == key; });
            QCOMPARE(r.at(3).toBool(), hasChildren);
            const QString put = r.at(4).toString();
            // A non-empty put is a page name without ".htm", and that page must exist in html/.
            if (!put.isEmpty())
                QVERIFY2(QFile::exists(kStage + QStringLiteral("/html/") + put + QStringLiteral(".htm")),
                         qPrintable(put));
        }
        QVERIFY(top >= minTop);
        QVERIFY(levels >= minLevels);
        // The first row must be a top-level section that has a page.
        QVERIFY(rows.first().at(1).toInt() == 0 && !rows.first().at(4).toString().isEmpty());
        if (table == QLatin1String("Lekci")) {
            // Lekci must hold at least one section without a page, and the Primer table must not
            // be empty.
            QVERIFY(std::any_of(rows.cbegin(), rows.cend(),
                                [](const QVariantList& r) { return r.at(4).toString().isEmpty(); }));
            QVERIFY(!db.rows(QStringLiteral("select Key, Tema, Primer, Otvet from Primer")).isEmpty());
        }
    }

    // Every page the programs open by a fixed name exists in the built installation: the theory
    // viewer's fixed pages as its controller asks for them, the supplementary viewer's start page and
    // the fixed lists of both editions.
    void namedPagesExist()
    {
        const cb::Anchors anchors(kStage, kStage + QLatin1Char('/'), kStage);
        // Each browse must return true. The spy collects the path each call passes in
        // pageRequested, so the test checks paths and opens no page.
        cb::TheoryController theory(anchors, nullptr, nullptr, nullptr);
        QSignalSpy requested(&theory, &cb::TheoryController::pageRequested);
        for (cb::PageKind kind :
             {cb::PageKind::Glossary, cb::PageKind::ExamQuestions, cb::PageKind::Bibliography})
            QVERIFY(theory.browse(kind, false));
        QStringList paths;
        for (const QList<QVariant>& args : requested)
            paths << args.at(0).toString();
        QCOMPARE(paths.size(), 3);
        // The bibliography name keeps its double blank and trailing blank, and must match the name
        // the stage was built with.
        QVERIFY(paths.contains(anchors.programPage(QStringLiteral("Список  литературы "))));
        paths << anchors.programPage(cb::pagenames::supplementaryStart());
        // The independent-work and supplementary lists of both editions are looked up as current
        // pages.
        for (const cb::Edition* e : {&cb::editions::standard(), &cb::editions::early()})
            for (const QString& name : e->independentWork.items + e->supplementary.items)
                paths << anchors.currentPage(name);
        // Fails if the two editions' lists hold fewer than 28 names in total.
        QVERIFY(paths.size() >= 3 + 1 + 28);
        for (const QString& path : paths)
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void pagesAreCompleteHtml()
    {
        const QDir html(kStage + QStringLiteral("/html"));
        QVERIFY(html.exists(QStringLiteral("style.css")));
        const QStringList pages = html.entryList({QStringLiteral("*.htm")}, QDir::Files);
        // One .htm file per PagePlan entry: a duplicate name or an extra page would change the
        // count.
        QCOMPARE(pages.size(), pagePlan(m_course).size());
        for (const QString& page : pages) {
            QString text;
            QString error;
            QVERIFY2(readUtf8(html.filePath(page), &text, &error), qPrintable(error));
            // Each page must show the structure wrapPage produces: doctype, UTF-8 charset, shared
            // style sheet, a heading and the closing tag.
            QVERIFY2(text.startsWith(QStringLiteral("<!DOCTYPE html>")), qPrintable(page));
            QVERIFY(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
            QVERIFY(text.contains(QStringLiteral("<link rel=\"stylesheet\" href=\"style.css\">")));
            QVERIFY(text.contains(QStringLiteral("<h1>")));
            QVERIFY(text.trimmed().endsWith(QStringLiteral("</html>")));
        }
    }

    void emptyResultsAndUsers()
    {
        const QString base = kStage + QStringLiteral("/Data/Base.mdb");
        cb::db::Connection c;
        QString error;
        QVERIFY2(c.connect(base, &error), qPrintable(error));
        // The three result tables must exist with their schema fields, and Labs uses the same
        // fields as Menu.
        QVERIFY(c.checkTable(QStringLiteral("Statistics"), cb::schema::statisticsFields(), &error));
        QVERIFY(c.checkTable(QStringLiteral("Menu"), cb::schema::menuFields(), &error));
        QVERIFY(c.checkTable(QStringLiteral("Labs"), cb::schema::menuFields(), &error));
        // The project connection is closed before Db opens the same file.
        c.disconnect();
        Db db(base);
        for (const char* t : {"Statistics", "Menu", "Labs"})
            QCOMPARE(db.rows(QStringLiteral("select count(*) from %1").arg(QLatin1String(t)))
                         .value(0)
                         .value(0)
                         .toInt(),
                     0);
        QFile users(kStage + QStringLiteral("/Data/Users.db"));
        QVERIFY(users.exists());
        // Users.db exists but holds no bytes.
        QCOMPARE(users.size(), 0);
    }

    // Windows set their own fonts and the colours of some buttons and labels; the skin must not.
    void skinLeavesFontsAndButtonTextAlone()
    {
        QString sheet = QString::fromUtf8(readAll(kStage + QStringLiteral("/Acryl")));
        QVERIFY(!sheet.isEmpty());
        // The lazy match with DotMatchesEverythingOption removes each comment, including comments
        // that span lines, so "font" inside a comment does not count.
        sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                        QRegularExpression::DotMatchesEverythingOption));
        QVERIFY(!sheet.contains(QStringLiteral("font")));
        // Captures a selector and its body. A body ends at the first closing brace, so nested
        // braces are not handled.
        const QRegularExpression rule(QStringLiteral("([^{}]*)\\{([^}]*)\\}"));
        // "color" must stand at the start or after ';' or a blank, so "background-color:" does not
        // match.
        const QRegularExpression colour(QStringLiteral("(^|[;\\s])color\\s*:"));
        int rules = 0;
        for (auto it = rule.globalMatch(sheet); it.hasNext();) {
            const auto m = it.next();
            ++rules;
            const QString selector = m.captured(1);
            if (selector.contains(QStringLiteral("QPushButton")) ||
                selector.contains(QStringLiteral("QLabel")))
                QVERIFY2(!m.captured(2).contains(colour), qPrintable(selector.trimmed()));
        }
        // More than ten rules must be found, so a sheet the pattern fails to parse cannot pass.
        QVERIFY(rules > 10);
    }

    // The first install fills an empty root. The test then changes rows, drops Primer, stores a
    // result and fills Users.db. A second install must keep all of it: the edited row stays
    // edited, the deleted row stays deleted, Primer comes back as an empty table, and the result
    // and the users file are unchanged.
    void installKeepsWhatIsThere()
    {
        QTemporaryDir root;
        QString error;
        QVERIFY2(installData(kStage, root.path(), &error), qPrintable(error));
        const QString content = root.filePath(QStringLiteral("MDB.mdb"));
        const QString base = root.filePath(QStringLiteral("Data/Base.mdb"));
        const QString users = root.filePath(QStringLiteral("Data/Users.db"));
        QVERIFY(QFile::exists(users));
        int lectures = 0;
        {
            Db db(content);
            lectures = db.rows(QStringLiteral("select count(*) from Lekci")).value(0).value(0).toInt();
            QCOMPARE(lectures, m_course.lectures.size());
            // What the programs and the administrator did since: an edited and a deleted row,
            // a lost table, a stored result and a registered user.
            QVERIFY(db.exec(QStringLiteral("update Lekci set Name = 'edited' where Key = 1")));
            QVERIFY(db.exec(QStringLiteral("delete from Lekci where Key = 2")));
            QVERIFY(db.exec(QStringLiteral("drop table Primer")));
        }
        {
            Db db(base);
            QVERIFY(db.exec(QStringLiteral("insert into Statistics (FIO, Prav) values ('Асан Асанов', 40)")));
        }
        QFile file(users);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Any non-empty content works here; it only has to survive the second install byte for
        // byte.
        file.write(QByteArray(119, 'u'));
        file.close();

        QVERIFY2(installData(kStage, root.path(), &error), qPrintable(error));
        {
            Db db(content);
            QCOMPARE(
                db.rows(QStringLiteral("select Name from Lekci where Key = 1")).value(0).value(0).toString(),
                QStringLiteral("edited"));
            QCOMPARE(db.rows(QStringLiteral("select count(*) from Lekci")).value(0).value(0).toInt(),
                     lectures - 1);
            // The dropped table is recreated without the stage's rows.
            QCOMPARE(db.rows(QStringLiteral("select count(*) from Primer")).value(0).value(0).toInt(), 0);
        }
        {
            Db db(base);
            QCOMPARE(db.rows(QStringLiteral("select FIO from Statistics")).value(0).value(0).toString(),
                     QStringLiteral("Асан Асанов"));
        }
        QCOMPARE(readAll(users), QByteArray(119, 'u'));
    }

    // A file that is not a database stands where MDB.mdb belongs. installData must fail, name the
    // file and leave its bytes as they were.
    void installRefusesADamagedDatabase()
    {
        QTemporaryDir root;
        const QString content = root.filePath(QStringLiteral("MDB.mdb"));
        const QByteArray garbage("this is not a database, but it is somebody's file\n");
        QFile f(content);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
        f.close();
        QString error;
        QVERIFY(!installData(kStage, root.path(), &error));
        QVERIFY2(error.contains(QStringLiteral("MDB.mdb")), qPrintable(error));
        QCOMPARE(readAll(content), garbage);
    }

    void aBrokenSourceStopsTheBuildCleanly()
    {
        QTemporaryDir work;
        const QString src = work.filePath(QStringLiteral("course"));
        const QString stage = work.filePath(QStringLiteral("stage"));
        QVERIFY(QDir().mkpath(src));
        // Only the four course sources are copied. Appending a 51st block makes questions.txt
        // invalid.
        for (const char* name : {"lectures.txt", "labs.txt", "examples.txt", "questions.txt"})
            QVERIFY(QFile::copy(kCourse + QLatin1Char('/') + QLatin1String(name),
                                src + QLatin1Char('/') + QLatin1String(name)));
        QFile q(src + QStringLiteral("/questions.txt"));
        QVERIFY(q.open(QIODevice::Append));
        q.write("\n? one question too many\nA) 1\nB) 2\nC) 3\nD) 4\nE) 5\n= A\n");
        q.close();
        QString error;
        QVERIFY(!buildStage(src, QStringLiteral(SAMPLE_SKIN_FILE), stage, &error));
        QVERIFY2(error.contains(QStringLiteral("questions.txt")) &&
                     error.contains(QStringLiteral("found 51")),
                 qPrintable(error));
        // After the failure, no question file and no content database may exist in the stage
        // folder.
        QVERIFY(!QFile::exists(stage + QStringLiteral("/test.txt")));
        QVERIFY(!QFile::exists(stage + QStringLiteral("/MDB.mdb")));
    }
};

// renderQuestion, called by the picture test, needs the application object this macro creates.
QTEST_MAIN(TestSampleStage)
#include "tst_sample_stage.moc"
