// Section tree benchmark. Generates content tables of several shapes in a temporary folder, binds
// the section tree to them and measures (medians of several runs):
//   - show top level: building the tree when the query opens, plus laying out and painting the view;
//   - expand: expanding one node and painting it;
//   - memory: heap in use for the query, of the tree's index and of the fully expanded tree.
#include "database.h"
#include "schema.h"
#include "sectiontreemodel.h"
#include "sectiontreeview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace cb;

namespace {

// Heap bytes in use, in KB (glibc); freed blocks that the allocator keeps do not count.
long residentKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024); // small blocks and mapped large ones
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Shapes of a table of n rows: parent of row i (keys are 1..n).
enum class Shape { Balanced, Flat, Wide };

qint64 parentOf(Shape shape, qint64 key, qint64 n)
{
    switch (shape) {
    case Shape::Flat:
        return 0;
    case Shape::Wide:
        return key == 1 ? 0 : 1; // one section holds all the others
    case Shape::Balanced: {
        // 1 % top level, 9 % second level (10 each), the rest third level (10 each).
        const qint64 top = std::max<qint64>(1, n / 100);
        const qint64 second = top * 9;
        if (key <= top)
            return 0;
        if (key <= top + second)
            return 1 + (key - top - 1) % top;
        return top + 1 + (key - top - second - 1) % second;
    }
    }
    return 0;
}

bool generate(const QString& path, Shape shape, qint64 n)
{
    QFile::remove(path);
    if (!schema::ensureContentDatabase(path))
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        ok = db.open() && db.transaction();
        QSqlQuery q(db);
        ok = ok && q.prepare(QStringLiteral(
                       "insert into Lekci (Key, Parent, Name, HasChildren, put) values (?, ?, ?, ?, ?)"));
        std::vector<bool> hasChildren(size_t(n + 1), false);
        for (qint64 key = 1; key <= n; ++key)
            hasChildren[size_t(parentOf(shape, key, n))] = true;
        for (qint64 key = 1; ok && key <= n; ++key) {
            q.addBindValue(key);
            q.addBindValue(parentOf(shape, key, n));
            q.addBindValue(QStringLiteral("Бөлім %1").arg(key));
            q.addBindValue(hasChildren[size_t(key)] ? 1 : 0);
            q.addBindValue(QStringLiteral("Лекция %1").arg(key));
            ok = q.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
    return ok;
}

int countAll(QAbstractItemModel* model, const QModelIndex& parent)
{
    int count = 0;
    for (int row = 0; row < model->rowCount(parent); ++row)
        count += 1 + countAll(model, model->index(row, 0, parent));
    return count;
}

void run(const QString& folder, Shape shape, const char* name, qint64 n, bool memory)
{
    const QString path = folder + QStringLiteral("/MDB.mdb");
    if (!generate(path, shape, n)) {
        std::printf("%s: could not generate the table\n", name);
        return;
    }
    db::Connection connection;
    QString error;
    if (!connection.connect(path, &error)) {
        std::printf("%s\n", qPrintable(error));
        return;
    }

    std::vector<double> openMs, buildMs, showMs, expandMs;
    long datasetKb = 0, indexKb = 0, expandedKb = 0;
    int nodes = 0, topRows = 0, children = 0;
    for (int run = 0; run < 5; ++run) {
        db::Dataset dataset(&connection, QStringLiteral("Lekci"), schema::contentTableFields());
        SectionTreeModel model;
        SectionTreeView view;
        view.resize(239, 405);
        view.setModel(&model);
        view.show();
        QApplication::processEvents();

        // Reading the table is the data module's work at start-up; measured apart.
        const long before = residentKb();
        QElapsedTimer timer;
        timer.start();
        if (!dataset.open(&error)) {
            std::printf("%s\n", qPrintable(error));
            return;
        }
        openMs.push_back(timer.nsecsElapsed() / 1e6);
        const long afterOpen = residentKb();

        // Binding to the open query builds the index and the top level, as its opening does.
        timer.restart();
        model.setDataset(&dataset);
        buildMs.push_back(timer.nsecsElapsed() / 1e6);
        view.repaint(); // lays out and paints the visible rows
        showMs.push_back(timer.nsecsElapsed() / 1e6);
        const long afterBuild = residentKb();
        topRows = model.rowCount();

        const QModelIndex node = shape == Shape::Flat ? model.index(topRows / 2, 0) : model.index(0, 0);
        timer.restart();
        view.expand(node);
        view.repaint();
        expandMs.push_back(timer.nsecsElapsed() / 1e6);
        children = model.rowCount(node);

        if (memory && run == 0) {
            nodes = countAll(&model, {});
            datasetKb = afterOpen - before;
            indexKb = afterBuild - afterOpen;
            expandedKb = residentKb() - afterBuild;
        }
    }
    std::printf("%-9s %7lld rows: read %7.1f ms | show top level %6.2f ms (%d rows; tree built in %.2f ms) | "
                "expand %6.2f ms (%d children)\n",
                name, static_cast<long long>(n), median(openMs), median(showMs), topRows, median(buildMs),
                median(expandMs), children);
    if (memory)
        std::printf("%-9s %7lld rows: heap: query %6ld KB, tree index %6ld KB, all %d nodes made %6ld KB\n",
                    name, static_cast<long long>(n), datasetKb, indexKb, nodes, expandedKb);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    QTemporaryDir dir;
    if (!dir.isValid() || rows < 2)
        return 1;
    for (qint64 n : {rows / 4, rows / 2, rows})
        run(dir.path(), Shape::Balanced, "balanced", n, true);
    run(dir.path(), Shape::Flat, "flat", rows, false);
    run(dir.path(), Shape::Wide, "wide", rows, false);
    return 0;
}
