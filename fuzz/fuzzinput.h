#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// The readers under test take a path: each input is written to one temporary file of this
// process, removed when the process ends. In memory where there is such a folder: rewriting a
// file on a disk costs milliseconds.
inline QString inputFile(const uint8_t* data, size_t size)
{
    static const QString path = [] {
        const QDir folder =
            QDir(QStringLiteral("/dev/shm")).exists() ? QDir(QStringLiteral("/dev/shm")) : QDir::temp();
        const QString p =
            folder.filePath(QStringLiteral("cb-fuzz-%1").arg(QCoreApplication::applicationPid()));
        static QByteArray native = QFile::encodeName(p);
        std::atexit([] { std::remove(native.constData()); });
        return p;
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

// A broken invariant: stop here, so that the fuzzer or the replay keeps the input.
[[noreturn]] inline void fail()
{
    std::abort();
}

} // namespace fuzz
