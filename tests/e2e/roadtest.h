#pragma once

// The fixture every road over the build's installation root shares: the road is skipped when its
// program is not installed, and the files the programs write are kept as they were before the
// first test and put back before each test and after the last.

#include "e2efixture.h"

#include <QObject>
#include <QString>

namespace e2e {

class RoadTest : public QObject
{
    Q_OBJECT
public:
    explicit RoadTest(QString program = QStringLiteral("coursebook"));

protected:
    // What each test of a road starts from beyond the installation as it was; runs after the files
    // are put back.
    virtual void prepareTest() {}

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

private:
    QString m_program;
    InstallationFiles m_files;
};

} // namespace e2e
