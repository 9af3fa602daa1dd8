#pragma once

#include <QString>

#include <sys/types.h>

#include <vector>

namespace cbtest {

// The account a check of file permissions runs as when the tests run as root, who may read and
// write every file: the system's "nobody".
constexpr uid_t kNobody = 65534;

// While it lives, the process acts as "nobody" (real and effective user and group, no supplementary
// groups) if the tests run as root, so permission checks hold as for any student; as any other user it
// changes nothing. At the end of its scope root's ids come back. The files and folders a check
// touches must be open to others (see openToOthers()).
class Unprivileged
{
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Whether the ids were changed (the tests run as root).
    bool changed() const { return m_changed; }
    // False when root could not become "nobody": the check must fail, not run as root.
    bool ok() const { return m_ok; }

private:
    bool m_changed = false;
    bool m_ok = true;
    std::vector<gid_t> m_groups;
};

// Whether the tests run as root.
bool runAsRoot();

// Lets others search every folder from path's own folder up (adding o+x where it is missing), so
// that "nobody" reaches path; returns false if a folder could not be changed.
bool openToOthers(const QString& path);

} // namespace cbtest
