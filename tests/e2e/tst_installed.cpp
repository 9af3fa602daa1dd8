// Checks the installed tree under the build's installation root and starts the installed
// programs there, as a user does after the run command.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {
QString root()
{
    return QString::fromUtf8(COURSEBOOK_ROOT);
}

// The title window's designed place and size, as xwininfo prints them.
const QString kFirstWindow = QStringLiteral("485x586+192+108");
} // namespace

class TestInstalled : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void treeIsInPlace_data();
    void treeIsInPlace();
    void programStartsAndKeepsRunning_data();
    void programStartsAndKeepsRunning();
};

void TestInstalled::initTestCase()
{
    if (!QFileInfo::exists(root() + QStringLiteral("/coursebook")))
        QSKIP("the programs are not installed under the build's root (run cmake --install first)");
}

void TestInstalled::treeIsInPlace_data()
{
    QTest::addColumn<QString>("path");
    for (const char* p : {"coursebook", "coursebook-early", "coursebook-pages.so", "MDB.mdb", "Data/Base.mdb",
                          "Data/Users.db", "test.txt", "html", "Acryl", "Тест/Acryl", "Тест/Test",
                          "Тест/Pravkor", "Тест/PravkorExamples", "Тест/PravkorLabs"})
        QTest::newRow(p) << QString::fromUtf8(p);
}

void TestInstalled::treeIsInPlace()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo::exists(root() + QLatin1Char('/') + path), qPrintable(path));
}

void TestInstalled::programStartsAndKeepsRunning_data()
{
    QTest::addColumn<QString>("program");
    for (const char* program : {"coursebook", "coursebook-early"})
        QTest::newRow(program) << QString::fromLatin1(program);
}

void TestInstalled::programStartsAndKeepsRunning()
{
    QFETCH(QString, program);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    QProcess p;
    p.setWorkingDirectory(root());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(root() + QLatin1Char('/') + program, {});
    QVERIFY(p.waitForStarted());
    // A program that fails at start shows its error box and ends; a running one waits for the user.
    QVERIFY2(!p.waitForFinished(2500), p.readAll().constData());
    // The first window is up at its designed place and size (an error box would be much smaller).
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    QVERIFY(info.waitForFinished());
    const QString tree = QString::fromLocal8Bit(info.readAllStandardOutput());
    p.kill();
    p.waitForFinished();
    QVERIFY2(tree.contains(kFirstWindow), qPrintable(tree.left(2000)));
}

QTEST_GUILESS_MAIN(TestInstalled)
#include "tst_installed.moc"
