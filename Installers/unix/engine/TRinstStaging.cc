// The staging folder of an archive and the move of what tar put in it.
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
#include <sys/random.h>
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

namespace {

// How often a place that keeps changing under the move is looked at again.
const int kTries = 4;

const int kReadFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A name no one uses by chance: 64 bits from the kernel's random source (the
// clock and the process id should it fail).
std::string RandomName(const char *prefix)
{
    unsigned long long word = 0;
    if (getrandom(&word, sizeof word, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof word)) {
        struct timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        word = static_cast<unsigned long long>(now.tv_nsec) ^
               static_cast<unsigned long long>(getpid()) << 32 ^
               static_cast<unsigned long long>(now.tv_sec) << 40;
    }
    char text[64];
    snprintf(text, sizeof text, "%s%016llx", prefix, word);
    return text;
}

// The names in a folder, read before any of them moves: a folder changed
// while it is read may give a name twice or not at all.
bool Names(int folder, std::vector<std::string> *names)
{
    int fd = openat(folder, ".", kReadFolder);
    DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        int err = errno;
        if (fd >= 0)
            close(fd);
        errno = err;
        return false;
    }
    errno = 0;
    while (struct dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
    }
    int err = errno;
    closedir(dir);
    errno = err;
    return err == 0;
}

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
        (void)Names(dir, &names);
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

// The mode and times of a staged entry given to the folder reached as dir.
bool SetStat(int dir, const struct stat &st)
{
    int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    bool done = fchmod(fd, st.st_mode & 07777) == 0 && futimens(fd, times) == 0;
    int err = errno;
    close(fd);
    errno = err;
    return done;
}

// Renames the staged folder name into to unless something stands there
// (without the flag, a folder still replaces no file, nor a folder that
// holds files). A user other than root moves a folder only while it may
// write it: its ".." changes.
int RenameFolder(int from, const char *name, int to, const struct stat &st)
{
    auto rename = [&] {
        int moved = renameat2(from, name, to, name, RENAME_NOREPLACE);
        return moved != 0 && errno == EINVAL ? renameat(from, name, to, name) : moved;
    };
    int moved = rename();
    if (moved == 0 || errno != EACCES || geteuid() == 0 || (st.st_mode & S_IWUSR))
        return moved;
    int folder = openat(from, name, kReadFolder);
    if (folder < 0 || fchmod(folder, (st.st_mode & 07777) | S_IWUSR) != 0) {
        if (folder >= 0)
            close(folder);
        errno = EACCES;
        return -1;
    }
    moved = rename();
    int err = errno;
    (void)fchmod(folder, st.st_mode & 07777);
    close(folder);
    errno = err;
    return moved;
}

class Mover {
public:
    Mover(const std::string &destPath, const trinst::TarFolders &folders, FILE *update)
        : destPath_(destPath), checked_(trinst::Guarded(destPath.c_str())), folders_(folders),
          update_(update)
    {
    }
    ~Mover()
    {
        for (auto &copied : copied_)
            close(copied.second.first);
    }
    Mover(const Mover &) = delete;
    Mover &operator=(const Mover &) = delete;

    // Moves what the staged folder from holds into to (rel below dest).
    void merge(int from, int to, const std::string &rel);
    bool ok() const { return ok_; }

private:
    void place(int from, int to, const std::string &rel, const char *name);
    void placeFolder(int from, int to, const std::string &rel, const char *name,
                     const struct stat &st);
    void fill(int from, int folder, const std::string &rel, const char *name,
              const struct stat &st, bool made);
    void placeFile(int from, int to, const std::string &rel, const char *name);
    void copyFile(int from, int to, const std::string &rel, const char *name,
                  const struct stat &st);
    bool renameOver(int from, const char *name, int to, const char *target, int *err);
    std::string pathOf(const std::string &rel) const;
    void fail(const std::string &rel, int err);

    std::string destPath_;
    bool checked_;  // below a guarded folder
    const trinst::TarFolders &folders_;
    FILE *update_;
    bool ok_ = true;
    // Files copied to another file system that have more names in the
    // archive: the folder and name of their first copy.
    std::map<std::pair<dev_t, ino_t>, std::pair<int, std::string>> copied_;
};

void Mover::merge(int from, int to, const std::string &rel)
{
    // A user other than root moves nothing out of a folder it can't write.
    struct stat st;
    if (geteuid() != 0 && fstat(from, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        (void)fchmod(from, st.st_mode | S_IRWXU);
    std::vector<std::string> names;
    if (!Names(from, &names)) {
        fail(rel, errno);
        return;
    }
    for (const std::string &name : names)
        place(from, to, rel.empty() ? name : rel + "/" + name, name.c_str());
}

void Mover::place(int from, int to, const std::string &rel, const char *name)
{
    struct stat st;
    if (fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(rel, errno);
    else if (S_ISDIR(st.st_mode))
        placeFolder(from, to, rel, name, st);
    else
        placeFile(from, to, rel, name);
}

void Mover::placeFolder(int from, int to, const std::string &rel, const char *name,
                        const struct stat &st)
{
    int err = EAGAIN;
    for (int tries = 0; tries < kTries; tries++) {
        struct stat there;
        bool made = false;
        if (fstatat(to, name, &there, AT_SYMLINK_NOFOLLOW) != 0) {
            err = errno;
            if (err != ENOENT)
                break;
            // Nothing stands there: the folder and all it holds go in whole,
            // unless something came meanwhile.
            if (RenameFolder(from, name, to, st) == 0)
                return;
            err = errno;
            if (err == EEXIST || err == ENOTEMPTY || err == ENOTDIR)
                continue;
            if (err != EXDEV)
                break;
            // On another file system: made anew there, filled entry by entry.
            if (mkdirat(to, name, 0700) != 0) {
                err = errno;
                if (err == EEXIST)
                    continue;
                break;
            }
            made = true;
            there.st_mode = S_IFDIR;
        } else if (!S_ISDIR(there.st_mode) && !S_ISLNK(there.st_mode)) {
            // tar puts the folder in the place of a file.
            if (unlinkat(to, name, 0) != 0 && errno != ENOENT) {
                err = errno;
                break;
            }
            continue;
        }
        trinst::WalkStatus status;
        std::string at;
        const size_t slash = rel.rfind('/');
        const std::string parent = pathOf(slash == std::string::npos ? "" : rel.substr(0, slash));
        int folder = trinst::EnterFolderAt(to, parent, name, &status, &at, checked_);
        if (folder >= 0) {
            fill(from, folder, rel, name, st, made);
            close(folder);
            return;
        }
        err = errno;
        if (status == trinst::WalkStatus::Refused) {
            trinst::SendRefusal(update_, at);
            ok_ = false;
            return;
        }
        if (S_ISLNK(there.st_mode) && (err == ENOENT || err == ENOTDIR)) {
            // A link of root or the running user to no folder: tar takes it
            // away for the folder.
            if (unlinkat(to, name, 0) != 0 && errno != ENOENT) {
                err = errno;
                break;
            }
            continue;
        }
        if (err != ENOENT && err != ENOTDIR)
            break;  // else it changed meanwhile: look again
    }
    fail(rel, err);
}

// Fills the folder reached with what the staged folder name holds.
void Mover::fill(int from, int folder, const std::string &rel, const char *name,
                 const struct stat &st, bool made)
{
    int staged = openat(from, name, kReadFolder);
    if (staged < 0) {
        fail(rel, errno);
        return;
    }
    merge(staged, folder, rel);
    close(staged);
    // tar gives a folder of the archive its mode and times, and leaves one
    // it only passed through as it was.
    if ((made || folders_.holds(rel)) && !SetStat(folder, st))
        fail(rel, errno);
}

void Mover::placeFile(int from, int to, const std::string &rel, const char *name)
{
    int err = 0;
    if (renameOver(from, name, to, name, &err))
        return;
    if (err != EXDEV) {
        fail(rel, err);
        return;
    }
    struct stat st;
    if (fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        fail(rel, errno);
    else
        copyFile(from, to, rel, name, st);
}

// Renames over whatever stands at target but a folder that holds files (an
// empty one goes first, as tar takes it away): a link there is replaced,
// never followed.
bool Mover::renameOver(int from, const char *name, int to, const char *target, int *err)
{
    for (int tries = 0; tries < kTries; tries++) {
        if (renameat(from, name, to, target) == 0)
            return true;
        *err = errno;
        if (*err != EISDIR && *err != ENOTEMPTY && *err != EEXIST)
            return false;
        if (unlinkat(to, target, AT_REMOVEDIR) != 0 && errno != ENOENT) {
            *err = errno;
            return false;
        }
    }
    return false;
}

// A copy of the staged entry (no folder) on the file system of to, made
// under a name of its own and renamed into place.
void Mover::copyFile(int from, int to, const std::string &rel, const char *name,
                     const struct stat &st)
{
    const std::string temp = RandomName(".untar-");
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    auto first = copied_.find(key);
    bool made = false;
    int err = 0;
    if (S_ISREG(st.st_mode) && first != copied_.end() &&
        linkat(first->second.first, first->second.second.c_str(), to, temp.c_str(), 0) == 0) {
        made = true;  // a second name of a file already copied
    } else if (S_ISREG(st.st_mode)) {
        int in = openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        int out = in < 0 ? -1
                         : openat(to, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0600);
        made = out >= 0;
        char buf[65536];
        ssize_t n = 0;
        while (made && (n = read(in, buf, sizeof buf)) != 0) {
            if (n < 0 && errno == EINTR)
                continue;
            made = n > 0 && write(out, buf, static_cast<size_t>(n)) == n;
        }
        made = made && fchmod(out, st.st_mode & 07777) == 0 && futimens(out, times) == 0;
        err = errno;
        if (out >= 0 && close(out) != 0 && made) {
            made = false;
            err = errno;
        }
        if (in >= 0)
            close(in);
    } else if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX + 1];
        ssize_t n = readlinkat(from, name, target, sizeof target - 1);
        made = n >= 0;
        if (made) {
            target[n] = '\0';
            made = symlinkat(target, to, temp.c_str()) == 0;
            if (made)
                (void)utimensat(to, temp.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        err = errno;
    } else {
        made = mknodat(to, temp.c_str(), st.st_mode, st.st_rdev) == 0 &&
               fchmodat(to, temp.c_str(), st.st_mode & 07777, 0) == 0 &&
               utimensat(to, temp.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
        err = errno;
    }
    if (made && renameOver(to, temp.c_str(), to, name, &err)) {
        if (S_ISREG(st.st_mode) && st.st_nlink > 1 && first == copied_.end()) {
            int folder = fcntl(to, F_DUPFD_CLOEXEC, 0);
            if (folder >= 0)
                copied_[key] = {folder, name};
        }
        return;
    }
    (void)unlinkat(to, temp.c_str(), 0);
    fail(rel, err != 0 ? err : EIO);
}

std::string Mover::pathOf(const std::string &rel) const
{
    char *path = TR_instBuildPath(destPath_.c_str(), rel.c_str(), nullptr);
    std::string joined = path != nullptr ? path : destPath_ + "/" + rel;
    free(path);
    return joined;
}

void Mover::fail(const std::string &rel, int err)
{
    TR_instSendUpdate(update_, "-1 Untar couldn't put %s in place: %s\n", pathOf(rel).c_str(),
                      strerror(err));
    ok_ = false;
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
               (!empty || (Names(fd, &names) && names.empty()));
    };
    for (int tries = 0; tries < kTries; tries++) {
        *name = RandomName(".untar-");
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
    while (watcher_ > 0 && waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
    }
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
    Mover mover(destPath, folders, update);
    struct stat st;
    bool done = fstat(work_, &st) == 0;
    if (done)
        mover.merge(work_, dest, "");
    remove();
    // An entry "./" is the extraction folder itself, whose time the
    // staging folder's removal changed last.
    if (done && folders.holds("") && !SetStat(dest, st)) {
        TR_instSendUpdate(update, "-1 Untar couldn't put %s in place: %s\n", destPath.c_str(),
                          strerror(errno));
        return false;
    }
    return done && mover.ok();
}

}  // namespace trinst
