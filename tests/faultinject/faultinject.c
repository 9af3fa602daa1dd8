/* Makes one system call fail, for tests of how a program handles a full disk or a failing device.
 *
 * Loaded with LD_PRELOAD. Configured by two environment variables:
 *   CB_FAULT_DIR  only calls on files whose path starts with this text count (a folder, ending in "/")
 *   CB_FAULT      "<call>:<n>:<error>": the n-th counted call of <call> (write, fsync, close or
 *                 rename) fails with <error>, one of ENOSPC, EDQUOT, EIO, EFBIG, EXDEV, EACCES or a
 *                 number; for write, the error "short" writes only half of the bytes instead.
 * Every other call goes through unchanged. A failing close still closes the descriptor, as
 * Linux does.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static struct
{
    int configured;
    int active;
    char call[16];
    long at;
    int error;
    int shortWrite;
    char dir[PATH_MAX];
    size_t dirLength;
    long count;
} fault;

static int errorNumber(const char* name)
{
    static const struct
    {
        const char* name;
        int value;
    } names[] = {{"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EIO", EIO},
                 {"EFBIG", EFBIG},   {"EXDEV", EXDEV},   {"EACCES", EACCES}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (strcmp(name, names[i].name) == 0)
            return names[i].value;
    return atoi(name);
}

static void configure(void)
{
    if (fault.configured)
        return;
    fault.configured = 1;
    const char* fault_setting = getenv("CB_FAULT");
    const char* dir = getenv("CB_FAULT_DIR");
    if (!fault_setting || !dir || strlen(dir) >= sizeof fault.dir)
        return;
    char error[32] = "";
    if (sscanf(fault_setting, "%15[a-z]:%ld:%31s", fault.call, &fault.at, error) != 3)
        return;
    fault.shortWrite = strcmp(error, "short") == 0;
    fault.error = fault.shortWrite ? 0 : errorNumber(error);
    strcpy(fault.dir, dir);
    fault.dirLength = strlen(dir);
    fault.active = 1;
}

static int pathCounts(const char* path)
{
    return path && strncmp(path, fault.dir, fault.dirLength) == 0;
}

static int descriptorCounts(int fd)
{
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0)
        return 0;
    path[length] = '\0';
    return pathCounts(path);
}

/* Whether this call, already known to concern a counted file, is the one to fail. */
static int failsNow(const char* call)
{
    if (strcmp(call, fault.call) != 0)
        return 0;
    return ++fault.count == fault.at;
}

static void* next(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

ssize_t write(int fd, const void* data, size_t size)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))next("write");
    configure();
    if (fault.active && size > 0 && strcmp(fault.call, "write") == 0 && descriptorCounts(fd) &&
        failsNow("write")) {
        if (fault.shortWrite)
            return real(fd, data, size > 1 ? size / 2 : size);
        errno = fault.error;
        return -1;
    }
    return real(fd, data, size);
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))next("fsync");
    configure();
    if (fault.active && strcmp(fault.call, "fsync") == 0 && descriptorCounts(fd) && failsNow("fsync")) {
        errno = fault.error;
        return -1;
    }
    return real(fd);
}

int close(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))next("close");
    configure();
    if (fault.active && strcmp(fault.call, "close") == 0 && descriptorCounts(fd) && failsNow("close")) {
        real(fd);
        errno = fault.error;
        return -1;
    }
    return real(fd);
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))next("rename");
    configure();
    if (fault.active && strcmp(fault.call, "rename") == 0 && pathCounts(from) && failsNow("rename")) {
        errno = fault.error;
        return -1;
    }
    return real(from, to);
}
