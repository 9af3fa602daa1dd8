/*
 * Skips the whole case unless the program exists under the installation root, snapshots the
 * installation's files once, and puts them back before each test and after the last.
 */
#include "roadtest.h"

#include <QFileInfo>
#include <QTest>

#include <utility>

namespace e2e {

RoadTest::RoadTest(QString program)
    : m_program(std::move(program))
{}

void RoadTest::initTestCase()
{
    if (!QFileInfo::exists(rootPath(m_program)))
        QSKIP("the programs are not installed under the build's root (run cmake --install first)");
    QString error;
    QVERIFY2(m_files.snapshot(&error), qPrintable(error));
}

void RoadTest::init()
{
    QString error;
    // The restore comes before prepareTest, so a road's own changes start from the snapshot.
    QVERIFY2(m_files.restore(&error), qPrintable(error));
    prepareTest();
}

void RoadTest::cleanupTestCase()
{
    QString error;
    QVERIFY2(m_files.restore(&error), qPrintable(error));
}

} // namespace e2e
