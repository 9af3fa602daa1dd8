#pragma once

// The test in Test as a student takes it from the textbook's main menu, and the rows it leaves in
// the results database; shared by the quiz road and the packaging test's road.

#include "e2efixture.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace e2e {

// The answer keys ("1" to "5") of root/test.txt, one per seven-line block.
QStringList answerKeys();

struct StoredRow
{
    QString fio;
    int prav = -1, nePrav = -1, ocenka = -1;
    QString data;
};

// Rows of Statistics in the results database at path (root/Data/Base.mdb when empty), opened
// read-only after the programs have ended; empty when it cannot be read.
QList<StoredRow> storedRows(const QString& path = QString());

// From the main menu: "Тестілеу" starts Test; "Тестке кошу", then the fifty questions answered with
// every fourth answer wrong, then "Жауаптарын сактау", and Test ends. Returns the number of right
// answers, or -1 after failing the running test.
int takeTestAndStore(Session& s, qint64 pid, const WindowInfo& mainMenu);

} // namespace e2e
