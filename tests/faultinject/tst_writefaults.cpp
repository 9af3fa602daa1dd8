// Every writer of a whole file (Users.log, pas.log, the sample installer's files) and the users
// file append, each run in a child process while one system call fails: the failure is reported,
// the old file stays byte for byte, and nothing half-written is left beside it. The data files'
// writers also meet a symbolic link at the file: refused where the writer's user could have
// planted it, followed where only an administrator could have.
#include "codec.h"
#include "files.h"
#include "passwordfile.h"
#include "userfiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace cb;

namespace {
using cbtest::readAll;
using cbtest::writeAll;

const QString kFileSizeLimit = QStringLiteral("file size limit 0");
// A symbolic link at the file, to a file elsewhere, in a folder the writer may write.
const QString kPlantedLink = QStringLiteral("planted link");
// The same in a folder the writer may not write: run as "nobody" when the tests run as root.
const QString kAdministratorsLink = QStringLiteral("administrator's link");
constexpr uid_t kNobody = 65534;

// Whether any user can reach path: every folder on the way lets others through.
bool reachableByOthers(const QString& path)
{
    for (QFileInfo info(QFileInfo(path).absolutePath()); !info.isRoot(); info = QFileInfo(info.absolutePath()))
        if (!(info.permissions() & QFile::ExeOther))
            return false;
    return true;
}

// The writer helper, where "nobody" can run it: the build folder may lie in a folder only root
// can enter, so a copy is made in a temporary folder open to all when needed.
QString writerProgram()
{
    static QTemporaryDir open;
    static QString program;
    if (!program.isEmpty())
        return program;
    program = QStringLiteral(CB_WRITEFILE);
    if (::geteuid() == 0 && !reachableByOthers(program) && open.isValid()) {
        const QString copy = open.filePath(QStringLiteral("writefile"));
        if (QFile::copy(program, copy) &&
            QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther))
            program = copy;
    }
    return program;
}

QByteArray cp1251(const QString& text)
{
    QByteArray bytes;
    codec::encode(text, &bytes);
    return bytes;
}

QByteArray studentRecord(const QString& firstName, const QString& surname)
{
    QByteArray record;
    QString error;
    UserRecord::student(firstName, surname, QStringLiteral("Физика"), 1).encode(&record, &error);
    return record;
}

struct Run
{
    int exitCode = -1;
    QString errors;
};

// Runs the helper on path with the fault: "<call>:<n>:<error>" through the preloaded library,
// kFileSizeLimit as a limit of 0 bytes (a full disk or quota), or nothing.
Run runWriter(const QString& mode, const QString& path, const QStringList& args, const QString& fault)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (fault == kFileSizeLimit) {
        p.setChildProcessModifier([] {
            const rlimit none = {0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
        });
    } else if (fault == kAdministratorsLink) {
        if (::geteuid() == 0)
            p.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(3);
            });
    } else if (!fault.isEmpty() && fault != kPlantedLink) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CB_FAULTINJECT));
        env.insert(QStringLiteral("CB_FAULT"), fault);
        env.insert(QStringLiteral("CB_FAULT_DIR"), QFileInfo(path).absolutePath() + QLatin1Char('/'));
    }
    p.setProcessEnvironment(env);
    p.start(writerProgram(), QStringList{mode, path} + args);
    Run run;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.errors = QString::fromUtf8(p.readAllStandardError());
    return run;
}
} // namespace

class TestWriteFaults : public QObject
{
    Q_OBJECT
private slots:
    void writer_data();
    void writer();
};

void TestWriteFaults::writer_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("succeeds");

    const QStringList writers = {QStringLiteral("text:Users.log"), QStringLiteral("password:pas.log"),
                                 QStringLiteral("sample:Глоссарий.htm"), QStringLiteral("append:Users.db")};
    for (const QString& writer : writers) {
        const QString mode = writer.section(QLatin1Char(':'), 0, 0);
        const QString file = writer.section(QLatin1Char(':'), 1);
        const bool append = mode == QLatin1String("append");
        const auto row = [&](const char* name, const QString& fault, bool succeeds) {
            QTest::addRow("%s: %s", qPrintable(file), name) << mode << file << fault << succeeds;
        };
        row("no fault", QString(), true);
        row("write: disk full", QStringLiteral("write:1:ENOSPC"), false);
        row("write: quota", QStringLiteral("write:1:EDQUOT"), false);
        row("write: short, the rest written after", QStringLiteral("write:1:short"), true);
        row("fsync fails", QStringLiteral("fsync:1:EIO"), false);
        row("file size limit 0", kFileSizeLimit, false);
        if (mode != QLatin1String("sample")) { // the data files
            row("planted link", kPlantedLink, false);
            // A whole-file write needs the folder writable, so only the append can show this.
            if (append)
                row("administrator's link", kAdministratorsLink, true);
        }
        if (!append) { // the append has nothing to close or rename before it reports
            row("close fails", QStringLiteral("close:1:EIO"), false);
            row("rename fails", QStringLiteral("rename:1:EACCES"), false);
        }
    }
}

void TestWriteFaults::writer()
{
    QFETCH(QString, mode);
    QFETCH(QString, file);
    QFETCH(QString, fault);
    QFETCH(bool, succeeds);

    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString path = folder + QLatin1Char('/') + file;
    // A link's target lies in a folder of its own.
    QTemporaryDir elsewhere;
    const QString target = QDir(elsewhere.path()).canonicalPath() + QStringLiteral("/target");
    const bool linked = fault == kPlantedLink || fault == kAdministratorsLink;
    QString error;
    QByteArray old;
    QStringList args;
    if (mode == QLatin1String("text")) {
        old = cp1251(QStringLiteral("Старый Кандидат"));
        args << QStringLiteral("Новый Кандидат");
    } else if (mode == QLatin1String("password")) {
        QVERIFY(savePassword(target, QStringLiteral("old"), &error));
        old = readAll(target);
        args << QStringLiteral("new");
    } else if (mode == QLatin1String("sample")) {
        old = "<p>old</p>";
        args << QStringLiteral("<p>новый</p>");
    } else {
        old = studentRecord(QStringLiteral("Айгуль"), QStringLiteral("Серикова"));
        args << QStringLiteral("Ерлан") << QStringLiteral("Омаров");
    }
    writeAll(linked ? target : path, old);
    if (linked)
        QVERIFY(QFile::link(target, path));
    const auto restoreFolders = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (fault == kAdministratorsLink) {
        if (::geteuid() == 0 && !(reachableByOthers(writerProgram()) &&
                                  reachableByOthers(folder) && reachableByOthers(elsewhere.path())))
            QSKIP("the writer helper or the temporary folder is out of reach of the user nobody");
        // Readable and searchable by all, writable by nobody but root; the target is everyone's.
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(folder, readOnly));
        QVERIFY(QFile::setPermissions(elsewhere.path(), readOnly | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    }

    const Run run = runWriter(mode, path, args, fault);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{file}); // no leftovers
    if (linked) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("target")});
    }
    if (!succeeds) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(path), qPrintable(run.errors));
        if (linked)
            QVERIFY2(run.errors.contains(QStringLiteral("символической ссылкой")), qPrintable(run.errors));
        QCOMPARE(readAll(path), old);
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    const QByteArray now = readAll(path);
    if (mode == QLatin1String("text")) {
        QCOMPARE(now, cp1251(args.at(0)));
    } else if (mode == QLatin1String("password")) {
        StoredPassword stored;
        QCOMPARE(stored.load(path), StoredPassword::Load::Loaded);
        QVERIFY(stored.matches(QStringLiteral("new")));
    } else if (mode == QLatin1String("sample")) {
        QCOMPARE(now, args.at(0).toUtf8());
    } else {
        QCOMPARE(now, old + studentRecord(args.at(0), args.at(1)));
    }
}

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
