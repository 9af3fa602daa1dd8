// Runs one of the programs' file writers once, for tests that run it in a child process: under
// the fault-injecting preload, under a file size limit, or many at once.
//
//   cb_writefile text <path> <text>                   writeCandidateFile (Users.log)
//   cb_writefile password <path> <password>           savePassword (pas.log)
//   cb_writefile sample <path> <text>                 the sample installer's writer, UTF-8 bytes
//   cb_writefile append <path> <first name> <surname> one student record through UsersFile (Users.db)
//   cb_writefile register <Users.db> <Users.log> <first name> <surname>
//                                                     a registration's file work: the candidate
//                                                     file written whole, then the record appended
//
// Exit status 0 when the writer reports success; otherwise 1, with its error on standard error.
#include "output.h"
#include "passwordfile.h"
#include "userfiles.h"

#include <QString>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace cb;

namespace {
bool appendStudent(const QString& path, const QString& firstName, const QString& surname, QString* error)
{
    QByteArray record;
    if (!UserRecord::student(firstName, surname, QStringLiteral("Физика"), 1).encode(&record, error))
        return false;
    UsersFile users;
    if (!users.open(path, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("Cannot open file \"%1\".").arg(path);
        return false;
    }
    return users.append(record, error);
}

bool run(const QString& mode, const QStringList& args, QString* error)
{
    if (mode == QLatin1String("text") && args.size() == 2)
        return writeCandidateFile(args.at(0), args.at(1), error);
    if (mode == QLatin1String("password") && args.size() == 2)
        return savePassword(args.at(0), args.at(1), error);
    if (mode == QLatin1String("sample") && args.size() == 2)
        return sample::writeFileAtomically(args.at(0), args.at(1).toUtf8(), error);
    if (mode == QLatin1String("append") && args.size() == 3)
        return appendStudent(args.at(0), args.at(1), args.at(2), error);
    if (mode == QLatin1String("register") && args.size() == 4)
        return writeCandidateFile(args.at(1), candidateIdentity(args.at(2), args.at(3)), error) &&
               appendStudent(args.at(0), args.at(2), args.at(3), error);
    *error = QStringLiteral("usage: cb_writefile text|password|sample <path> <text> | "
                            "append <path> <first name> <surname> | "
                            "register <users file> <candidate file> <first name> <surname>");
    return false;
}
} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_UNIX
    // Past a file size limit a write is to fail with EFBIG, not to end the process.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (argc < 2)
        return 2;
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    if (run(QString::fromLocal8Bit(argv[1]), args, &error))
        return 0;
    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    return 1;
}
