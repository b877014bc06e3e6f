// Waiting for children, holding signal actions, ending what a piece of
// work left running, and the signals that ask a program to end.
#include "TRinstProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace trinst {

bool WaitForChild(pid_t pid, int *status)
{
    int ignored;
    while (waitpid(pid, status != nullptr ? status : &ignored, 0) < 0)
        if (errno != EINTR)
            return false;
    return true;
}

void CloseAllBut(std::initializer_list<int *> keep)
{
    std::vector<int> kept;
    for (int *fd : keep) {
        if (*fd >= 0 && *fd <= 2) {
            const int moved = fcntl(*fd, F_DUPFD_CLOEXEC, 3);
            if (moved >= 0)
                close(*fd);
            *fd = moved;
        }
        if (*fd >= 0)
            kept.push_back(*fd);
    }
    std::sort(kept.begin(), kept.end());
    unsigned from = 3;
    for (int fd : kept) {
        if (static_cast<unsigned>(fd) > from)
            (void)close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = std::max(from, static_cast<unsigned>(fd) + 1);
    }
    (void)close_range(from, ~0U, 0);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++)
        if (null >= 0 && null != fd)
            (void)dup2(null, fd);
    if (null > 2)
        close(null);
}

SavedSignal::SavedSignal(int signal) : signal_(signal)
{
    saved_ = sigaction(signal_, nullptr, &old_) == 0;
}

SavedSignal::SavedSignal(int signal, void (*handler)(int)) : signal_(signal)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    saved_ = sigaction(signal_, &action, &old_) == 0;
}

SavedSignal::~SavedSignal()
{
    if (saved_)
        sigaction(signal_, &old_, nullptr);
}

bool AdoptOrphans()
{
    return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

namespace {

// What follows runs in signal handlers too: no allocation, no stdio.

// Adds the numbers of the file "/proc/self/task/<task>/children" to ids.
void ReadChildrenOf(const char *task, pid_t *ids, int max, int *count)
{
    char path[64] = "/proc/self/task/";
    size_t at = strlen(path);
    size_t length = strnlen(task, 16);
    if (at + length + sizeof "/children" > sizeof path)
        return;
    memcpy(path + at, task, length);
    memcpy(path + at + length, "/children", sizeof "/children");
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buf[4096];
    long number = -1;
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; i++) {
            if (buf[i] >= '0' && buf[i] <= '9') {
                number = (number < 0 ? 0 : number * 10) + (buf[i] - '0');
            } else if (number >= 0) {
                if (*count < max)
                    ids[(*count)++] = static_cast<pid_t>(number);
                number = -1;
            }
        }
    }
    if (number >= 0 && *count < max)
        ids[(*count)++] = static_cast<pid_t>(number);
    close(fd);
}

// An entry as the kernel's getdents64 gives it.
struct Dirent64 {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool Spared(pid_t pid, const pid_t *spare, int count)
{
    for (int i = 0; i < count; i++)
        if (spare[i] == pid)
            return true;
    return false;
}

}  // namespace

int ListChildren(pid_t *ids, int max)
{
    int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return -1;
    int count = 0;
    alignas(8) char buf[2048];
    for (;;) {
        long got = syscall(SYS_getdents64, tasks, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const Dirent64 *entry = reinterpret_cast<const Dirent64 *>(buf + at);
            if (entry->name[0] >= '0' && entry->name[0] <= '9')
                ReadChildrenOf(entry->name, ids, max, &count);
            at += entry->reclen;
        }
    }
    close(tasks);
    return count;
}

bool EndChildrenBut(const pid_t *spare, int count)
{
    pid_t ids[256];
    for (bool first = true;; first = false) {
        int found = ListChildren(ids, sizeof ids / sizeof ids[0]);
        if (found < 0)
            return !first;
        int ending = 0;
        for (int i = 0; i < found; i++)
            if (!Spared(ids[i], spare, count) && kill(ids[i], SIGKILL) == 0)
                ids[ending++] = ids[i];
        if (ending == 0)
            return true;
        // Collected, so that the next look lists only the living and
        // those that came to this process as these ended.
        for (int i = 0; i < ending; i++)
            (void)WaitForChild(ids[i]);
    }
}

namespace {

// Descriptors kept for listing the children at the parent's end, however
// many the work then holds (a low limit, a module's).
int reserved[2] = {-1, -1};

void ReleaseReserve()
{
    for (int &fd : reserved) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void EndWithAllItStarted(int)
{
    ReleaseReserve();
    (void)EndChildrenBut(nullptr, 0);
    _exit(1);
}

// A signal of its own, which only the end of the lifeline sends.
int ParentEndSignal()
{
    return SIGRTMIN;
}

// Whether the lifeline's write end is closed: the parent has ended.
bool LifelineEnded(int lifeline)
{
    struct pollfd p = {lifeline, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

}  // namespace

bool EndWithParent(pid_t parent, int lifeline)
{
    (void)AdoptOrphans();
    for (int &fd : reserved)
        if (fd < 0)
            fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = EndWithAllItStarted;
    sigfillset(&action.sa_mask);
    if (sigaction(ParentEndSignal(), &action, nullptr) != 0 ||
        prctl(PR_SET_PDEATHSIG, SIGCONT) != 0 || fcntl(lifeline, F_SETOWN, getpid()) != 0 ||
        fcntl(lifeline, F_SETSIG, ParentEndSignal()) != 0 ||
        fcntl(lifeline, F_SETFL, O_ASYNC | O_NONBLOCK) != 0)
        return false;
    // A parent that ended before the lifeline was watched sent nothing.
    if (LifelineEnded(lifeline) || getppid() != parent)
        EndWithAllItStarted(0);
    return true;
}

void OutliveParent(pid_t parent, int lifeline)
{
    prctl(PR_SET_PDEATHSIG, 0);
    (void)fcntl(lifeline, F_SETFL, O_NONBLOCK);
    close(lifeline);
    ReleaseReserve();
    // A signal that came before this was handled on the way; one that
    // could not come any more is seen here.
    if (getppid() != parent)
        EndWithAllItStarted(0);
    signal(ParentEndSignal(), SIG_DFL);
}

namespace {

const int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
volatile sig_atomic_t caughtSignal = 0;
int noteDescriptor = -1;

void Note(int signalNumber)
{
    if (caughtSignal == 0)
        caughtSignal = signalNumber;
    int saved = errno;
    char byte = 0;
    (void)!write(noteDescriptor, &byte, 1);
    errno = saved;
}

}  // namespace

EndingSignals::EndingSignals()
{
    caughtSignal = 0;
    // Without the descriptor no one would hear of a signal: they act as
    // they did.
    if (pipe2(notes_, O_CLOEXEC | O_NONBLOCK) != 0) {
        notes_[0] = notes_[1] = -1;
        return;
    }
    noteDescriptor = notes_[1];
    struct sigaction note;
    memset(&note, 0, sizeof note);
    note.sa_handler = Note;
    sigfillset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; i++) {
        saved_[i].emplace(kEndingSignals[i]);
        if (!saved_[i]->wasIgnored())
            sigaction(kEndingSignals[i], &note, nullptr);
    }
}

EndingSignals::~EndingSignals()
{
    for (std::optional<SavedSignal> &saved : saved_)
        saved.reset();
    noteDescriptor = -1;
    for (int fd : notes_)
        if (fd >= 0)
            close(fd);
}

int EndingSignals::caught()
{
    return caughtSignal;
}

void EndByCaughtSignal()
{
    const int signalNumber = caughtSignal;
    if (signalNumber == 0)
        return;
    fflush(nullptr);
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    // A signal whose default ends nothing here (never met): the status a
    // shell gives for it.
    _exit(128 + signalNumber);
}

}  // namespace trinst
