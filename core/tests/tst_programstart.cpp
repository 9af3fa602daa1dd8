#include "programstart.h"

#include <QtTest>

#include <clocale>
#include <cstdio>

// Numbers that the C library writes (as the workbook writer does) keep the full stop on a
// desktop whose language writes a decimal comma.
class TestProgramStart : public QObject
{
    Q_OBJECT
private slots:
    void numbersKeepTheFullStop_data();
    void numbersKeepTheFullStop();
};

void TestProgramStart::numbersKeepTheFullStop_data()
{
    QTest::addColumn<QByteArray>("desktop");
    QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8");
    QTest::newRow("Kazakh") << QByteArray("kk_KZ.UTF-8");
}

void TestProgramStart::numbersKeepTheFullStop()
{
    QFETCH(QByteArray, desktop);
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    const auto restore = qScopeGuard([&] { std::setlocale(LC_NUMERIC, before.constData()); });
    // As the application object leaves it on that desktop.
    QVERIFY2(std::setlocale(LC_NUMERIC, desktop.constData()),
             "the locale is not made on this machine (scripts/deps.sh makes it)");
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 4.5);
    QCOMPARE(QByteArray(text), QByteArray("4,50"));

    cb::keepCNumericLocale();
    std::snprintf(text, sizeof text, "%.2f", 4.5);
    QCOMPARE(QByteArray(text), QByteArray("4.50"));
    QCOMPARE(std::strtod("0.7", nullptr), 0.7);
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"
