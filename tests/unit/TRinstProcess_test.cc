// The shared pieces of process handling: closing what a child must not
// hold, ending what a piece of work left running, a child that ends with
// its parent, and the signals that ask a program to end.
#include "TRinstProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

bool IsDevNull(int fd)
{
    struct stat st, null;
    return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == null.st_rdev;
}

// In a child: the read end of a pipe placed at the descriptor at (0, 1, 2
// or above them), another descriptor that is not kept, then CloseAllBut.
// The kept variable must still reach the pipe, every standard descriptor
// be /dev/null, and the other one be closed. 0 when all of that holds.
int KeepAt(int at)
{
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], "kept", 4) != 4)
        return 10;
    close(ends[1]);
    if (ends[0] != at && (dup2(ends[0], at) < 0 || close(ends[0]) != 0))
        return 11;
    int kept = at;
    const int dropped = open("/dev/null", O_RDONLY);
    int none = -1;
    trinst::CloseAllBut({&kept, &none});
    if (none != -1 || kept < 3)
        return 12;
    char text[8] = {};
    if (read(kept, text, sizeof text) != 4 || std::string(text) != "kept")
        return 13;
    for (int fd = 0; fd <= 2; fd++)
        if (!IsDevNull(fd))
            return 14 + fd;
    if (dropped != kept && fcntl(dropped, F_GETFD) != -1)
        return 17;
    return 0;
}

// The state letter of process pid (R, S, T, Z, ...); 0 when it is gone.
char State(pid_t pid)
{
    // Read whole at once: the process may go while it is read.
    int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    char buf[512];
    ssize_t got = fd >= 0 ? read(fd, buf, sizeof buf) : -1;
    if (fd >= 0)
        close(fd);
    std::string text(buf, got > 0 ? static_cast<size_t>(got) : 0);
    size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() ? text[end + 2] : 0;
}

// Whether pid names a process that is there and no zombie.
bool Alive(pid_t pid)
{
    char state = State(pid);
    return state != 0 && state != 'Z';
}

// Waits (at most a minute, for a loaded machine) until pid is gone.
bool Gone(pid_t pid)
{
    for (int i = 0; i < 6000; i++) {
        if (!Alive(pid))
            return true;
        usleep(10000);
    }
    return false;
}

// Runs body in a process of its own and gives its exit status, or 128 and
// the signal that ended it.
int InChild(const std::function<int()> &body)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    trinst::WaitForChild(pid, &status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Forks a process that does what start says and then sleeps far longer
// than any wait of the tests; its process id.
pid_t Sleeper(const std::function<void()> &start = [] {})
{
    pid_t pid = fork();
    if (pid == 0) {
        start();
        sleep(600);
        _exit(0);
    }
    return pid;
}

void Tell(int fd, pid_t pid)
{
    (void)!write(fd, &pid, sizeof pid);
}

// A daemon as a module may start one: a double fork, a session of its
// own, the middle process gone.
void StartDaemon(int fd)
{
    pid_t middle = fork();
    if (middle == 0) {
        setsid();
        pid_t daemon = Sleeper();
        Tell(fd, daemon);
        _exit(0);
    }
    waitpid(middle, nullptr, 0);
}

// Whatever this process's children started, however they detached
// themselves, comes to it and ends with them; the spared child stays.
TEST(EndChildrenBut, EndsEveryDescendantButTheSpared)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    int status = InChild([&] {
        if (!trinst::AdoptOrphans())
            return 10;
        std::vector<pid_t> ended;
        ended.push_back(Sleeper());
        ended.push_back(Sleeper([&] { StartDaemon(fds[1]); }));
        // A chain: each one's child stays its child until it ends.
        ended.push_back(Sleeper([&] { Tell(fds[1], Sleeper([&] { Tell(fds[1], Sleeper()); })); }));
        pid_t stopped = Sleeper();
        kill(stopped, SIGSTOP);
        ended.push_back(stopped);
        pid_t spared = Sleeper();
        for (int i = 0; i < 3; i++) {
            pid_t pid = 0;
            if (read(fds[0], &pid, sizeof pid) != sizeof pid)
                return 11;
            ended.push_back(pid);
        }
        if (!trinst::EndChildrenBut(&spared, 1))
            return 12;
        for (pid_t pid : ended)
            if (Alive(pid))
                return 13;
        if (!Alive(spared))
            return 14;
        std::vector<pid_t> left(8);
        if (trinst::ListChildren(left.data(), 8) != 1 || left[0] != spared)
            return 15;
        kill(spared, SIGKILL);
        waitpid(spared, nullptr, 0);
        return 0;
    });
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(0, status);
}

// The child ends with its parent, and every process it started with it,
// a daemon of a session of its own included; also when the child was
// stopped as the parent ended, or holds every descriptor its limit lets
// it have.
TEST(EndWithParent, TheChildAndAllItStartedEndWithTheParent)
{
    enum Way { kWorking, kStopped, kNoDescriptorLeft };
    for (Way way : {kWorking, kStopped, kNoDescriptorLeft}) {
        const bool stopped = way == kStopped;
        SCOPED_TRACE(way == kWorking ? "the child working"
                     : stopped       ? "the child stopped"
                                     : "no descriptor left");
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        pid_t parent = fork();
        if (parent == 0) {
            close(fds[0]);
            const pid_t self = getpid();
            int lifeline[2];
            if (pipe2(lifeline, O_CLOEXEC) != 0)
                _exit(1);
            pid_t child = fork();
            if (child == 0) {
                close(lifeline[1]);
                if (!trinst::EndWithParent(self, lifeline[0]))
                    _exit(1);
                StartDaemon(fds[1]);
                Tell(fds[1], Sleeper());
                if (way == kNoDescriptorLeft) {
                    struct rlimit few = {32, 32};
                    setrlimit(RLIMIT_NOFILE, &few);
                    while (open("/dev/null", O_RDONLY) >= 0) {
                    }
                }
                Tell(fds[1], getpid());
                sleep(600);
                _exit(0);
            }
            sleep(600);
            _exit(0);
        }
        close(fds[1]);
        std::vector<pid_t> run(3);
        for (pid_t &pid : run)
            ASSERT_EQ(static_cast<ssize_t>(sizeof pid), read(fds[0], &pid, sizeof pid));
        close(fds[0]);
        const pid_t child = run[2];
        if (stopped) {
            kill(child, SIGSTOP);
            // The stop is in place before the parent goes.
            for (int i = 0; i < 6000 && State(child) != 'T'; i++)
                usleep(10000);
        }
        kill(parent, SIGKILL);
        waitpid(parent, nullptr, 0);
        for (pid_t pid : run)
            EXPECT_TRUE(Gone(pid)) << pid;
        for (pid_t pid : run)
            kill(pid, SIGKILL);
    }
}

// The parent's end is told by a signal no terminal or shell sends: a stop
// and a continue of the child, as Ctrl-Z and fg give them, cut nothing
// short of what the child does meanwhile.
TEST(EndWithParent, AStopAndAContinueCutNoSleepShort)
{
    int fds[2], lifeline[2];
    ASSERT_EQ(0, pipe(fds));
    ASSERT_EQ(0, pipe2(lifeline, O_CLOEXEC));
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        close(lifeline[1]);
        if (!trinst::EndWithParent(getppid(), lifeline[0]))
            _exit(1);
        Tell(fds[1], getpid());
        unsigned left = sleep(3);
        _exit(left == 0 ? 0 : 2);
    }
    close(fds[1]);
    close(lifeline[0]);
    pid_t pid = 0;
    ASSERT_EQ(static_cast<ssize_t>(sizeof pid), read(fds[0], &pid, sizeof pid));
    close(fds[0]);
    usleep(300000);
    kill(child, SIGSTOP);
    usleep(300000);
    kill(child, SIGCONT);
    int status = 0;
    trinst::WaitForChild(child, &status);
    close(lifeline[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the sleep was cut short";
}

bool Readable(int fd)
{
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// A signal that was ignored when the holder came stays ignored (nohup, a
// script's background job); any other is noted and makes the descriptor
// readable; the actions go back as they were, and the holder ends by the
// signal noted, as it would have at once.
TEST(EndingSignals, NotesWhatWasNotIgnoredAndEndsByIt)
{
    struct Case {
        int ignored;  // 0: none
        int sent;
        int status;   // of the process, after EndByCaughtSignal
    } cases[] = {
        {SIGHUP, SIGHUP, 0},
        {SIGINT, SIGINT, 0},
        {0, SIGINT, 128 + SIGINT},
        {0, SIGTERM, 128 + SIGTERM},
        {SIGHUP, SIGQUIT, 128 + SIGQUIT},
        {SIGINT, SIGHUP, 128 + SIGHUP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sent)) + (c.ignored ? ", one ignored" : ""));
        int status = InChild([&] {
            if (c.ignored)
                signal(c.ignored, SIG_IGN);
            struct sigaction before;
            sigaction(c.sent, nullptr, &before);
            {
                trinst::EndingSignals ending;
                if (ending.descriptor() < 0 || Readable(ending.descriptor()))
                    return 20;
                raise(c.sent);
                const bool noted = c.sent != c.ignored;
                if (Readable(ending.descriptor()) != noted)
                    return 21;
                if (trinst::EndingSignals::caught() != (noted ? c.sent : 0))
                    return 22;
            }
            struct sigaction after;
            sigaction(c.sent, nullptr, &after);
            if (after.sa_handler != before.sa_handler)
                return 23;
            trinst::EndByCaughtSignal();
            return 0;
        });
        EXPECT_EQ(c.status, status);
    }
}

// A descriptor the caller keeps stays what it was, wherever it stood: one
// among the standard three moves above them and the caller's variable says
// where, rather than be left pointing at the /dev/null put there.
TEST(CloseAllBut, KeepsWhatItIsAskedToKeepWhereverItStands)
{
    for (int at : {0, 1, 2, 7}) {
        SCOPED_TRACE(at);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(KeepAt(at));
        int status = -1;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}

}  // namespace
