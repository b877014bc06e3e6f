// The private folder of an archive, made, checked and removed by its watcher.
#include "TRinstStaging.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"
#include "TRinstMover.h"
#include "TRinstProcess.h"
#include "TRinstRandom.h"

namespace {

// How often a new name is drawn for a private folder whose name another
// process took meanwhile.
const int kTries = 4;
// What MakePrivate gives when each name drawn was taken.
const int kNameKeptTaken = -1;

// The folder inside the private one that tar works in.
const char kWorkFolder[] = "x";

const int kReadFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A descriptor that polls readable once the process pid has ended (the C
// library's own wrapper is declared without C linkage here).
int OpenProcess(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool SameFile(int fd, dev_t dev, ino_t ino)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// The private folder reached as top, made as name in into, gone: what it
// holds through its descriptor, its name only while it still names that
// folder. Another user who may write into can swap the name for an empty
// folder between the look and the removal; that folder goes, and it could
// have removed it as well. Nothing else is removed. false when something
// of it stayed.
bool RemoveTree(int into, const char *name, int top)
{
    bool gone = trinst::EmptyFolder(top);
    struct stat mine, there;
    if (fstat(top, &mine) != 0)
        return false;
    if (fstatat(into, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode) &&
        there.st_dev == mine.st_dev && there.st_ino == mine.st_ino &&
        unlinkat(into, name, AT_REMOVEDIR) != 0)
        gone = false;
    return gone;
}

// The private folder made and opened in into as name, with its work folder,
// and checked as ours. The names can be swapped between mkdirat and the
// open by another user who may write into: what was opened counts only as a
// folder of ours, 0700, on into's file system and empty. A folder of that
// user fails on its owner; one of ours (root's) that they moved in from
// into (a folder they can't enter, so nobody else can put anything in it
// or hold it open) is used only when empty, which it stays: such a folder
// they could have removed themselves. Anything else is left where it is
// and a new name is drawn. Inside it nobody else can reach the work
// folder. 0, an errno, or kNameKeptTaken.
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
        if (*top < 0 && errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
            // Made but not to be had (too few descriptors): it goes again
            // while empty; a folder swapped in meanwhile goes only as such.
            const int err = errno;
            (void)unlinkat(into, name->c_str(), AT_REMOVEDIR);
            return err;
        }
        if (*top >= 0 && ours(*top, true)) {
            if (mkdirat(*top, kWorkFolder, 0700) != 0)
                return errno;
            *work = openat(*top, kWorkFolder, kReadFolder);
            if (*work < 0 || !ours(*work, false))
                return *work < 0 ? errno : EPERM;
            return 0;
        }
        if (*top >= 0)
            close(*top);
        *top = -1;
    }
    return kNameKeptTaken;
}

// What goes between a process and its watcher on their socket (a socket of
// packets), with descriptors beside it.
enum Kind : int {
    kServe = 1,  // setup to the watcher: the child's process (a pidfd)
    kMake,       // the child: make one in the folder sent (and the hold's end)
    kMade,       // the watcher: made (the work folder), or err why not
    kGone,       // the watcher: folder id removed, or err what stayed
};

struct Note {
    int kind;
    unsigned id;
    int err;
    dev_t dev;  // the private folder's
    ino_t ino;
    char name[32];
};

bool SendNote(int socket, const Note &note, const int *fds, size_t count, int flags = 0)
{
    char control[CMSG_SPACE(2 * sizeof(int))] = {};
    struct iovec iov = {const_cast<Note *>(&note), sizeof note};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (count > 0) {
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(count * sizeof(int));
        struct cmsghdr *cmsg = CMSG_FIRSTHDR(&msg);
        cmsg->cmsg_level = SOL_SOCKET;
        cmsg->cmsg_type = SCM_RIGHTS;
        cmsg->cmsg_len = CMSG_LEN(count * sizeof(int));
        memcpy(CMSG_DATA(cmsg), fds, count * sizeof(int));
    }
    ssize_t sent;
    while ((sent = sendmsg(socket, &msg, MSG_NOSIGNAL | flags)) < 0 && errno == EINTR) {
    }
    return sent == static_cast<ssize_t>(sizeof note);
}

// 1 a note (its descriptors in fds, how many in count), 2 a note whose
// descriptors could not all be taken (too few left; none kept), 0 the
// other end is closed, -1 an error (errno).
int ReceiveNote(int socket, Note *note, int *fds, size_t *count, size_t most)
{
    char control[CMSG_SPACE(2 * sizeof(int))] = {};
    struct iovec iov = {note, sizeof *note};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t got;
    while ((got = recvmsg(socket, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    *count = 0;
    for (struct cmsghdr *cmsg = CMSG_FIRSTHDR(&msg); cmsg != nullptr;
         cmsg = CMSG_NXTHDR(&msg, cmsg)) {
        if (cmsg->cmsg_level != SOL_SOCKET || cmsg->cmsg_type != SCM_RIGHTS)
            continue;
        const size_t n = (cmsg->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < n; i++) {
            int fd;
            memcpy(&fd, CMSG_DATA(cmsg) + i * sizeof(int), sizeof fd);
            if (*count < most)
                fds[(*count)++] = fd;
            else
                close(fd);
        }
    }
    if (got < 0)
        return -1;
    if (got == 0)
        return 0;
    const bool whole = (msg.msg_flags & MSG_CTRUNC) == 0;
    if (got != static_cast<ssize_t>(sizeof *note) || !whole) {
        for (size_t i = 0; i < *count; i++)
            close(fds[i]);
        *count = 0;
        if (got == static_cast<ssize_t>(sizeof *note))
            return 2;
        errno = EPROTO;
        return -1;
    }
    return 1;
}

// A private folder the watcher made: where, and what the archive's
// commands and the process that asked for it hold while they may write in
// it.
struct Private {
    unsigned id;
    int into, top, hold;
    std::string name;
};

void MakeFor(int socket, int into, int hold, unsigned id, std::vector<Private> *folders)
{
    Note made = {};
    made.kind = kMade;
    made.id = id;
    std::string name;
    int top = -1, work = -1;
    made.err = MakePrivate(into, &name, &top, &work);
    struct stat st;
    if (made.err == 0 && fstat(top, &st) != 0)
        made.err = errno;
    if (made.err == 0) {
        made.dev = st.st_dev;
        made.ino = st.st_ino;
        snprintf(made.name, sizeof made.name, "%s", name.c_str());
    }
    (void)SendNote(socket, made, &work, work >= 0 && made.err == 0 ? 1 : 0);
    if (work >= 0)
        close(work);
    if (top >= 0) {
        folders->push_back({id, into, top, hold, name});
        return;
    }
    close(into);
    close(hold);
}

// The signals of the terminal and of a run's break-off are the run's, not
// the watcher's; what else setup had set up goes back to the default, so
// that none of setup's handlers runs here.
void LeaveSetupsSignals()
{
    for (int sig = 1; sig < NSIG; sig++) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN &&
            now.sa_handler != SIG_DFL)
            signal(sig, SIG_DFL);
    }
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        signal(sig, SIG_IGN);
    signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A folder the watcher must remove takes a few descriptors whatever the
// limit the process it serves was given; root's watcher takes them
// whatever the hard limit, another user's as far as it goes.
void KeepEnoughDescriptors()
{
    const rlim_t enough = 64;
    struct rlimit now;
    if (getrlimit(RLIMIT_NOFILE, &now) != 0 || now.rlim_cur >= enough)
        return;
    struct rlimit wanted = {enough, std::max(now.rlim_max, enough)};
    if (setrlimit(RLIMIT_NOFILE, &wanted) != 0) {
        wanted = {std::min(now.rlim_max, enough), now.rlim_max};
        (void)setrlimit(RLIMIT_NOFILE, &wanted);
    }
}

// The watcher, on socket, of the process served (a pidfd; -1 until setup
// sends it): it makes a private folder for each request and removes it once
// nobody holds the hold's other end any more (the process that asked, done
// with it or dead, and the archive's commands, which inherit it), so that
// nothing writes in the folder then. It ends once the process it serves is
// gone (or no process can ask any more) and its folders with it. A
// module's daemon may hold the socket for ever: only the process served
// counts.
[[noreturn]] void Watch(int socket, int served)
{
    (void)setpgid(0, 0);
    LeaveSetupsSignals();
    (void)chdir("/");
    trinst::CloseAllBut({&socket, &served});
    KeepEnoughDescriptors();
    std::vector<Private> folders;
    unsigned made = 0;
    bool serving = true;
    while (serving || !folders.empty()) {
        std::vector<struct pollfd> fds;
        if (serving) {
            fds.push_back({socket, POLLIN, 0});
            if (served >= 0)
                fds.push_back({served, POLLIN, 0});
        }
        const size_t first = fds.size();
        for (const Private &folder : folders)
            fds.push_back({folder.hold, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno != EINTR)
                usleep(10000);  // short of memory: look again
            continue;
        }
        // The folders first: a request handled below adds to them.
        for (size_t i = fds.size(); i-- > first;) {
            if (fds[i].revents == 0)
                continue;
            Private &folder = folders[i - first];
            char byte;
            const ssize_t n = read(folder.hold, &byte, 1);
            if (n != 0 && !(n < 0 && errno != EINTR && errno != EAGAIN))
                continue;
            close(folder.hold);
            Note gone = {};
            gone.kind = kGone;
            gone.id = folder.id;
            gone.err = RemoveTree(folder.into, folder.name.c_str(), folder.top) ? 0 : EBUSY;
            if (serving)
                (void)SendNote(socket, gone, nullptr, 0, MSG_DONTWAIT);
            close(folder.into);
            close(folder.top);
            folders.erase(folders.begin() + static_cast<long>(i - first));
        }
        if (!serving)
            continue;
        if (fds.size() > 1 && served >= 0 && fds[1].revents != 0) {
            serving = false;
        } else if (fds[0].revents != 0) {
            Note note;
            int got[2];
            size_t count = 0;
            const int received = ReceiveNote(socket, &note, got, &count, 2);
            if (received == 0 || (received < 0 && errno != EPROTO && errno != ENOMEM))
                serving = false;
            else if (received > 0 && note.kind == kServe && count == 1 && served < 0)
                served = got[0];
            else if (received == 1 && note.kind == kMake && count == 2)
                MakeFor(socket, got[0], got[1], ++made, &folders);
            else if (received == 2 && note.kind == kMake)
                (void)SendNote(socket, {kMade, ++made, EMFILE, 0, 0, {}}, nullptr, 0);
            else
                for (size_t i = 0; i < count; i++)
                    close(got[i]);
        }
        if (!serving) {
            close(socket);
            socket = -1;
        }
    }
    _exit(0);
}

// A watcher of its own for the calling process, which it serves: its pid
// and the caller's end of its socket, or false with errno.
bool StartOwnWatcher(pid_t *pid, int *socket)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const int self = OpenProcess(getpid());
    if (self < 0) {
        const int err = errno;
        close(ends[0]);
        close(ends[1]);
        errno = err;
        return false;
    }
    *pid = fork();
    if (*pid == 0) {
        close(ends[1]);
        Watch(ends[0], self);
    }
    const int err = errno;
    close(ends[0]);
    close(self);
    if (*pid < 0) {
        close(ends[1]);
        errno = err;
        return false;
    }
    (void)setpgid(*pid, *pid);
    *socket = ends[1];
    return true;
}

// The watcher of the installer child: its socket (setup's end until the
// child has it), its process, and the process it serves.
struct RunWatcher {
    int socket = -1;
    pid_t pid = -1;
    pid_t served = -1;
    int notStarted = 0;  // why setup could not start it
    bool gone = false;   // the served process met its end
};
RunWatcher runWatcher;

// Why a private folder could not be made, for an error line.
std::string WhyNotMade(int err)
{
    if (err == kNameKeptTaken)
        return "another process took each name drawn for it";
    return strerror(err);
}

}  // namespace

namespace trinst {

bool EmptyFolder(int top)
{
    // Each folder: its name in the one above, what it was when entered, and
    // the names it held, read once.
    struct Level {
        std::string name;
        dev_t dev;
        ino_t ino;
        std::vector<std::string> names;
        size_t next;
    };
    bool whole = true;
    auto list = [&](int fd, Level *level) {
        if (geteuid() != 0)
            (void)fchmod(fd, 0700);
        if (!FolderNames(fd, &level->names))
            whole = false;
    };
    struct stat st;
    if (fstat(top, &st) != 0)
        return false;
    // The top's own descriptor serves its level: one fewer to have.
    int dir = top;
    std::vector<Level> levels;
    levels.push_back({"", st.st_dev, st.st_ino, {}, 0});
    list(dir, &levels.back());
    // Only the installer reaches into the folder: a folder entered is left
    // again through its "..", checked to be the folder it came from, so two
    // descriptors serve whatever the depth.
    while (dir >= 0) {
        Level &level = levels.back();
        if (level.next < level.names.size()) {
            const std::string name = level.names[level.next++];
            struct stat sub;
            if (fstatat(dir, name.c_str(), &sub, AT_SYMLINK_NOFOLLOW) != 0) {
                whole = whole && errno == ENOENT;
                continue;
            }
            if (!S_ISDIR(sub.st_mode)) {
                if (unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT)
                    whole = false;
                continue;
            }
            if (geteuid() != 0 && (sub.st_mode & S_IRWXU) != S_IRWXU)
                (void)ChmodAt(dir, name.c_str(), 0, S_IRWXU);
            const int fd = openat(dir, name.c_str(), kReadFolder);
            if (fd < 0 || !SameFile(fd, sub.st_dev, sub.st_ino)) {
                if (fd >= 0)
                    close(fd);
                whole = false;
                continue;
            }
            if (dir != top)
                close(dir);
            dir = fd;
            levels.push_back({name, sub.st_dev, sub.st_ino, {}, 0});
            list(dir, &levels.back());
            continue;
        }
        const std::string name = std::move(level.name);
        levels.pop_back();
        if (levels.empty())
            break;
        const int up = levels.size() == 1 ? top : openat(dir, "..", kReadFolder);
        close(dir);
        dir = -1;
        if (up < 0 || !SameFile(up, levels.back().dev, levels.back().ino)) {
            if (up >= 0 && up != top)
                close(up);
            return false;
        }
        dir = up;
        if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0)
            whole = false;
    }
    if (dir >= 0 && dir != top)
        close(dir);
    return whole;
}

void StartWatcher()
{
    // A watcher of an earlier run in this process is let go.
    if (runWatcher.socket >= 0)
        close(runWatcher.socket);
    runWatcher = RunWatcher();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        runWatcher.notStarted = errno;
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[1]);
        Watch(ends[0], -1);
    }
    runWatcher.notStarted = errno;
    close(ends[0]);
    if (pid < 0) {
        close(ends[1]);
        return;
    }
    runWatcher.notStarted = 0;
    (void)setpgid(pid, pid);
    runWatcher.socket = ends[1];
    runWatcher.pid = pid;
}

void WatchChild(pid_t child)
{
    if (runWatcher.socket < 0)
        return;
    // The child can't have been collected yet: its pidfd is of the child.
    const int pidfd = child > 0 ? OpenProcess(child) : -1;
    if (pidfd >= 0) {
        Note serve = {};
        serve.kind = kServe;
        (void)SendNote(runWatcher.socket, serve, &pidfd, 1);
        close(pidfd);
    }
    close(runWatcher.socket);
    runWatcher.socket = -1;
    // Without a child it ends at once.
    if (child <= 0) {
        (void)WaitForChild(runWatcher.pid);
        runWatcher.pid = -1;
    }
}

void ServedByWatcher()
{
    // Without its watcher the child makes no private folder: one of its
    // own would be ended with the rest of what a broken-off run left.
    runWatcher.served = getpid();
    runWatcher.gone = runWatcher.socket < 0;
}

void AwaitCleanups()
{
    if (runWatcher.pid > 0)
        (void)WaitForChild(runWatcher.pid);
    runWatcher.pid = -1;
}

pid_t WatcherPid()
{
    return runWatcher.pid;
}

Staging::~Staging()
{
    (void)remove();
}

bool Staging::make(int into, const std::string &intoPath, FILE *update, std::string *why)
{
    update_ = update;
    intoPath_ = intoPath;
    const bool run = runWatcher.served == getpid();
    if (run && runWatcher.gone) {
        *why = runWatcher.notStarted != 0 ? std::string("can't start the process that watches it: ") +
                                                strerror(runWatcher.notStarted)
                                          : "the process that watches it is gone";
        return false;
    }
    if (run) {
        socket_ = runWatcher.socket;
    } else if (!StartOwnWatcher(&ownWatcher_, &socket_)) {
        *why = std::string("can't start the process that watches it: ") + strerror(errno);
        return false;
    }
    int err = 0;
    int ends[2];
    Note note = {};
    note.kind = kMake;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        err = errno;
    } else {
        // Above the standard descriptors, which the commands get anew.
        hold_ = ends[0] > 2 ? ends[0] : fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
        if (hold_ != ends[0])
            close(ends[0]);
        const int sent[2] = {into, ends[1]};
        if (hold_ < 0)
            err = errno;
        else if (!SendNote(socket_, note, sent, 2))
            err = errno == EPIPE || errno == ECONNRESET ? ESRCH : errno;
        close(ends[1]);
    }
    int work = -1;
    size_t count = 0;
    while (err == 0) {
        const int received = ReceiveNote(socket_, &note, &work, &count, 1);
        if (received <= 0) {
            err = received == 0 || errno == ECONNRESET ? ESRCH : errno;
        } else if (note.kind == kMade) {
            // A work folder that could not be taken goes with the hold.
            err = note.err != 0 ? note.err : received == 2 ? EMFILE : count == 1 ? 0 : EPROTO;
            break;
        } else if (count > 0) {
            close(work);
        }
    }
    if (err != 0) {
        if (count > 0)
            close(work);
        *why = err == ESRCH ? "the process that watches it is gone" : WhyNotMade(err);
        if (err == ESRCH && run)
            runWatcher.gone = true;
        (void)remove();
        return false;
    }
    into_ = into;
    work_ = work;
    id_ = note.id;
    note.name[sizeof note.name - 1] = '\0';
    name_ = note.name;
    topDev_ = note.dev;
    topIno_ = note.ino;
    return true;
}

bool Staging::remove()
{
    if (hold_ >= 0)
        close(hold_);
    hold_ = -1;
    std::string stayed;
    if (work_ >= 0) {
        Note note = {};
        size_t count = 0;
        int fd;
        int received;
        do {
            received = ReceiveNote(socket_, &note, &fd, &count, 1);
            if (count > 0)
                close(fd);
        } while ((received > 0 && (note.kind != kGone || note.id != id_)) ||
                 (received < 0 && errno == EPROTO));
        if (received > 0 && note.err != 0) {
            stayed = strerror(note.err);
        } else if (received <= 0) {
            // Its watcher is gone (or can't be heard): the archive's
            // commands have ended, and nothing else writes in it.
            if (socket_ == runWatcher.socket)
                runWatcher.gone = true;
            if (!clearItself())
                stayed = "the process that watches it is gone";
        }
        close(work_);
        work_ = -1;
        if (ownWatcher_ > 0) {
            close(socket_);
            socket_ = -1;
            if (!WaitForChild(ownWatcher_) && stayed.empty())
                stayed = std::string("can't wait for the process that removes it: ") +
                         strerror(errno);
        }
        if (!stayed.empty())
            TR_instSendUpdate(update_, "-1 Untar couldn't remove its private folder %s: %s\n",
                              JoinPath(intoPath_, name_).c_str(), stayed.c_str());
    }
    if (ownWatcher_ > 0) {
        close(socket_);
        (void)WaitForChild(ownWatcher_);
    }
    ownWatcher_ = -1;
    socket_ = -1;
    return stayed.empty();
}

// The private folder removed by this process, its watcher gone: emptied
// through the work folder's descriptor, then each of the two removed only
// while its name names it.
bool Staging::clearItself()
{
    bool gone = EmptyFolder(work_);
    const int top = openat(into_, name_.c_str(), kReadFolder);
    if (top < 0 || !SameFile(top, topDev_, topIno_)) {
        if (top >= 0)
            close(top);
        return false;
    }
    struct stat st, work;
    if (fstat(work_, &work) == 0 &&
        fstatat(top, kWorkFolder, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == work.st_dev &&
        st.st_ino == work.st_ino && unlinkat(top, kWorkFolder, AT_REMOVEDIR) != 0)
        gone = false;
    gone = RemoveTree(into_, name_.c_str(), top) && gone;
    close(top);
    return gone;
}

bool Staging::moveInto(const TarFolders &folders, const std::string &destPath)
{
    const int dest = into_;
    struct stat st;
    if (fstat(work_, &st) != 0) {
        TR_instSendUpdate(update_, "-1 Untar couldn't look at its private folder for %s: %s\n",
                          destPath.c_str(), strerror(errno));
        (void)remove();
        return false;
    }
    const bool moved = MoveStaged(work_, dest, destPath, folders, update_);
    if (!remove())
        return false;
    // An entry "./" is the extraction folder itself, whose time the
    // private folder's removal changed last.
    if (folders.holds("") && !SetStatOf(dest, st)) {
        TR_instSendUpdate(update_, "-1 Untar couldn't put %s in place: %s\n", destPath.c_str(),
                          strerror(errno));
        return false;
    }
    return moved;
}

}  // namespace trinst
