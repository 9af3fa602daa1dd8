#pragma once

#include <QString>

namespace cb {

// The three anchors every path of the system is formed from.
//  - root: the installation root, fixed when the programs are built;
//  - program folder: the running executable's folder, ending with a separator;
//  - current folder: the process's working folder, without a trailing separator.
// Windows take an Anchors value, so tests can place all three anywhere.
class Anchors
{
public:
    Anchors(QString root, QString programFolder, QString currentFolder);

    // The anchors of the running process: the built-in root, the executable's folder and the
    // working folder as they are now.
    static Anchors system();
    // The installation root this build was configured with.
    static QString builtInRoot();

    const QString& root() const { return m_root; }
    const QString& programFolder() const { return m_programFolder; }
    const QString& currentFolder() const { return m_currentFolder; }

    // Root-anchored files.
    QString contentDatabase() const; // root/MDB.mdb
    QString resultsDatabase() const; // root/Data/Base.mdb
    QString labSettingsFile() const; // root/Data/lab.conf: the lab's results server, when there is one
    QString usersFile() const;       // root/Data/Users.db
    // The candidate identity. In an installation of one account's own it is root/Users.log. Where
    // the root belongs to another account (an installation for every account of a PC), each
    // account keeps its own, in its data folder ("coursebook/Users.log" under ~/.local/share), so
    // that one account's registration never puts a name on another's results.
    QString candidateFile() const;
    // Whether the root belongs to an account other than the running one.
    bool isSharedInstallation() const;
    QString searchIndex() const; // root/search.idx: the pages' full-text index
    // root/pas.log: the administrator password. Only the installation's own counts, whatever
    // the current folder, so a password file in a folder of a student's own lets nobody in.
    QString passwordFile() const;

    // Program-folder files.
    QString skinFile() const;                       // prog + "Acryl"
    QString programPage(const QString& name) const; // prog + "html/" + name + ".htm"
    QString programPageFolder() const;              // prog + "html": the folder of those pages

    // Current-folder files.
    QString questionFile() const;                   // cur/test.txt
    QString currentPage(const QString& name) const; // cur + "/html/" + name + ".htm"
    QString currentPageFolder() const;              // cur + "/html": the folder of those pages

    // Programs started by a path relative to the current folder.
    static QString testProgram();   // "Тест/Test"
    static QString editorProgram(); // "Тест/Pravkor"

private:
    QString m_root;
    QString m_programFolder;
    QString m_currentFolder;
};

} // namespace cb
