// The private folder of an archive, made, checked and removed by its watcher.
#include "TRinstStaging.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"
#include "TRinstMover.h"
#include "TRinstProcess.h"
#include "TRinstRandom.h"

namespace {

// How often a place that keeps changing under the move is looked at again.
const int kTries = 4;

const int kReadFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;


// Empties the folder reached as top of all it holds, never following a
// link. Only the installer reaches into it, so a folder entered is left
// again through its "..", checked to be the folder it came from: two
// descriptors at a time whatever the depth. A user other than root first
// needs the folders writable (tar gives them the archive's mode).
void EmptyFolder(int top)
{
    struct Level {
        std::string name;  // in the folder above
        struct stat st;
    };
    std::vector<Level> down;
    std::set<std::pair<dev_t, ino_t>> stuck;  // folders that would not go
    struct stat topSt;
    int dir = fstat(top, &topSt) == 0 ? fcntl(top, F_DUPFD_CLOEXEC, 0) : -1;
    while (dir >= 0) {
        if (geteuid() != 0)
            (void)fchmod(dir, 0700);
        std::vector<std::string> names;
        (void)trinst::FolderNames(dir, &names);
        int sub = -1;
        Level level;
        for (const std::string &name : names) {
            if (fstatat(dir, name.c_str(), &level.st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISDIR(level.st.st_mode)) {
                (void)unlinkat(dir, name.c_str(), 0);
                continue;
            }
            if (stuck.count({level.st.st_dev, level.st.st_ino}) != 0)
                continue;
            sub = openat(dir, name.c_str(), kReadFolder);
            if (sub >= 0) {
                level.name = name;
                break;
            }
            stuck.insert({level.st.st_dev, level.st.st_ino});
        }
        if (sub >= 0) {
            down.push_back(level);
            close(dir);
            dir = sub;
            continue;
        }
        int up = down.empty() ? -1 : openat(dir, "..", kReadFolder);
        close(dir);
        dir = -1;
        if (up < 0)
            break;
        level = down.back();
        down.pop_back();
        const struct stat &above = down.empty() ? topSt : down.back().st;
        struct stat st;
        if (fstat(up, &st) != 0 || st.st_dev != above.st_dev || st.st_ino != above.st_ino) {
            close(up);
            break;
        }
        if (unlinkat(up, level.name.c_str(), AT_REMOVEDIR) != 0)
            stuck.insert({level.st.st_dev, level.st.st_ino});
        dir = up;
    }
}

// The private folder reached as top, made as name in into, gone: what it
// holds through its descriptor, its name only while it still names that
// folder. Another user who may write into can swap the name for an empty
// folder between the look and the removal; that folder goes, and it could
// have removed it as well. Nothing else is removed.
void RemoveTree(int into, const char *name, int top)
{
    EmptyFolder(top);
    struct stat mine, there;
    if (fstat(top, &mine) == 0 && fstatat(into, name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(there.st_mode) && there.st_dev == mine.st_dev && there.st_ino == mine.st_ino)
        (void)unlinkat(into, name, AT_REMOVEDIR);
}


// The private folder made and opened in into as name, with its folder x,
// and checked as ours. The names can be swapped between mkdirat and the
// open by another user who may write into: what was opened counts only as a
// folder of ours, 0700, on into's file system and empty. A folder of that
// user fails on its owner; one of ours (root's) that they moved in from
// into (a folder they can't enter, so nobody else can put anything in it
// or hold it open) is used only when empty, which it stays: such a folder
// they could have removed themselves. Anything else is left where it is
// and a new name is drawn. Inside it nobody else can reach x.
int MakePrivate(int into, std::string *name, int *top, int *work)
{
    struct stat at;
    if (fstat(into, &at) != 0)
        return errno;
    auto ours = [&](int fd, bool empty) {
        struct stat st;
        std::vector<std::string> names;
        return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
               (st.st_mode & 07777) == 0700 && st.st_dev == at.st_dev &&
               (!empty || (trinst::FolderNames(fd, &names) && names.empty()));
    };
    for (int tries = 0; tries < kTries; tries++) {
        *name = trinst::RandomName(".untar-", 8);
        if (mkdirat(into, name->c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        *top = openat(into, name->c_str(), kReadFolder);
        if (*top >= 0 && ours(*top, true)) {
            if (mkdirat(*top, "x", 0700) != 0)
                return errno;
            *work = openat(*top, "x", kReadFolder);
            if (*work < 0 || !ours(*work, false))
                return *work < 0 ? errno : EPERM;
            return 0;
        }
        if (*top >= 0)
            close(*top);
        *top = -1;
    }
    return EAGAIN;
}

// The descriptors of every open file but keep gone, and the standard ones
// on /dev/null: neither the destination's lock, nor the update pipe, nor
// the terminal stays open for the watcher's sake.
void CloseAllBut(std::vector<int> keep)
{
    for (int &fd : keep)
        if (fd >= 0 && fd <= 2)
            fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    keep.push_back(2);
    std::sort(keep.begin(), keep.end());
    int from = 3;
    for (int fd : keep) {
        if (fd >= from) {
            if (fd > from)
                (void)close_range(static_cast<unsigned>(from), static_cast<unsigned>(fd - 1), 0);
            from = fd + 1;
        }
    }
    (void)close_range(static_cast<unsigned>(from), ~0U, 0);
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++)
        if (null >= 0 && null != fd)
            (void)dup2(null, fd);
    if (null > 2)
        close(null);
}

// The run's cleanup lock: the parent's descriptor, inherited by the child.
int cleanupLock = -1;

// The watcher's own hold of the cleanup lock, shared, on a description of
// its own (one a fork shares would be released by nobody else's end).
int HoldCleanupLock()
{
    if (cleanupLock < 0)
        return -1;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", cleanupLock);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_SH) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// The watcher of one private folder: it makes the folder, hands the
// descriptor of the folder tar works in to the child over link, and removes it once nobody holds the
// link's other end any more: the child (done with it, or dead however it
// ended) and the archive's commands, which inherit it, so that nothing
// writes in the folder then. In a process group of its own and deaf to the
// terminal, the kill that ends the child's group and Ctrl-C leave it.
[[noreturn]] void Watch(int into, int link, pid_t child)
{
    (void)setpgid(0, 0);
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        signal(sig, SIG_IGN);
    signal(SIGCONT, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
    const int lock = HoldCleanupLock();
    CloseAllBut({into, link, lock});
    // A child gone before the lock was held may have been waited for: then
    // nothing is made.
    if (getppid() != child)
        _exit(0);
    std::string name;
    int top = -1, work = -1;
    int err = MakePrivate(into, &name, &top, &work);
    char control[CMSG_SPACE(sizeof work)] = {};
    struct iovec iov = {&err, sizeof err};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (err == 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        struct cmsghdr *cmsg = CMSG_FIRSTHDR(&msg);
        cmsg->cmsg_level = SOL_SOCKET;
        cmsg->cmsg_type = SCM_RIGHTS;
        cmsg->cmsg_len = CMSG_LEN(sizeof work);
        memcpy(CMSG_DATA(cmsg), &work, sizeof work);
    }
    (void)sendmsg(link, &msg, MSG_NOSIGNAL);
    if (work >= 0)
        close(work);
    char byte;
    for (;;) {
        ssize_t n = read(link, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    if (top >= 0)
        RemoveTree(into, name.c_str(), top);
    _exit(0);
}

}  // namespace

namespace trinst {

void PrepareCleanupWait()
{
    if (cleanupLock >= 0)
        close(cleanupLock);
    cleanupLock = memfd_create("untar-cleanup", MFD_CLOEXEC);
}

void AwaitCleanups()
{
    if (cleanupLock < 0)
        return;
    while (flock(cleanupLock, LOCK_EX) != 0 && errno == EINTR) {
    }
    (void)flock(cleanupLock, LOCK_UN);
}

pid_t WatcherPid()
{
    return -1;  // today each archive has a watcher of its own, made by the child
}

Staging::~Staging()
{
    remove();
}

void Staging::remove()
{
    if (work_ >= 0)
        close(work_);
    if (link_ >= 0)
        close(link_);
    if (watcher_ > 0)
        (void)WaitForChild(watcher_);
    work_ = link_ = -1;
    watcher_ = -1;
}

bool Staging::make(int into)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const pid_t child = getpid();
    watcher_ = fork();
    if (watcher_ == 0)
        Watch(into, ends[1], child);
    close(ends[1]);
    link_ = ends[0];
    if (watcher_ < 0) {
        close(link_);
        link_ = -1;
        return false;
    }
    (void)setpgid(watcher_, watcher_);
    int err = EIO, work = -1;
    char control[CMSG_SPACE(sizeof work)] = {};
    struct iovec iov = {&err, sizeof err};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got;
    while ((got = recvmsg(link_, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    struct cmsghdr *cmsg = got == static_cast<ssize_t>(sizeof err) ? CMSG_FIRSTHDR(&msg) : nullptr;
    if (err == 0 && cmsg != nullptr && cmsg->cmsg_type == SCM_RIGHTS &&
        cmsg->cmsg_len == CMSG_LEN(sizeof work)) {
        memcpy(&work, CMSG_DATA(cmsg), sizeof work);
        work_ = work;
        into_ = into;
        // The archive's commands hold the link as well.
        if (fcntl(link_, F_SETFD, 0) == 0)
            return true;
        err = errno;
    }
    remove();
    errno = err != 0 ? err : EIO;
    return false;
}

bool Staging::moveInto(const TarFolders &folders, const std::string &destPath, FILE *update)
{
    const int dest = into_;
    struct stat st;
    const bool stated = fstat(work_, &st) == 0;
    const bool moved = stated && MoveStaged(work_, dest, destPath, folders, update);
    remove();
    // An entry "./" is the extraction folder itself, whose time the
    // staging folder's removal changed last.
    if (stated && folders.holds("") && !SetStatOf(dest, st)) {
        TR_instSendUpdate(update, "-1 Untar couldn't put %s in place: %s\n", destPath.c_str(),
                          strerror(errno));
        return false;
    }
    return moved;
}

}  // namespace trinst
