#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cbtest {

bool runAsRoot()
{
    return ::geteuid() == 0;
}

Unprivileged::Unprivileged()
{
    if (!runAsRoot())
        return;
    const int count = ::getgroups(0, nullptr);
    m_groups.resize(count > 0 ? static_cast<size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, m_groups.data()) != count)
        m_groups.clear();
    m_changed = true;
    // The real ids change too, as access() (and so QFileInfo::isWritable()) asks about them; root
    // stays the saved id, to come back. The groups first: once the user is no longer root, they
    // cannot be changed.
    m_ok = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, 0) == 0 &&
           ::setresuid(kNobody, kNobody, 0) == 0;
}

Unprivileged::~Unprivileged()
{
    if (!m_changed)
        return;
    // The saved id lets the effective one become root again, and root may then set the rest.
    if (::setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)) != 0 || ::setresuid(0, 0, 0) != 0 ||
        ::setresgid(0, 0, 0) != 0 || ::setgroups(m_groups.size(), m_groups.data()) != 0)
        ::abort(); // the rest of the tests would run with the wrong rights
}

bool openToOthers(const QString& path)
{
    for (QFileInfo info(QFileInfo(path).absolutePath()); !info.isRoot(); info = QFileInfo(info.absolutePath())) {
        struct stat st = {};
        const QByteArray name = QFile::encodeName(info.absoluteFilePath());
        if (::stat(name.constData(), &st) != 0)
            return false;
        if (!(st.st_mode & S_IXOTH) && ::chmod(name.constData(), (st.st_mode & 07777) | S_IXOTH) != 0)
            return false;
    }
    return true;
}

} // namespace cbtest
