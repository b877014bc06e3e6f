// The GUI test harness (see gui_harness.h).
#include "gui_harness.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "TRinstUtils.h"
#include "bxutils.h"

namespace gui {

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so a child
// that never wrote its output yields "".
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Standard output and error of the child into files of the scratch folder.
bool redirectOutput(const std::string &outPath, const std::string &errPath)
{
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // On false the child exits with 120 before HOME is set or anything runs (see forkChild).
    if (out < 0 || err < 0)
        return false;
    // After dup2 only descriptors 1 and 2 point at the files; the originals are closed so the
    // child does not hold extra descriptors open.
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    return true;
}

// The scratch folder of one child: its output files and its HOME.
struct ChildFolder {
    trinst_test::ScratchDir scratch;
    // Members are initialised in declaration order, so scratch must stay declared first: the three
    // paths are built from it.
    std::string out = scratch / "stdout", err = scratch / "stderr", home = scratch / "home";
    // Only home is made here; stdout and stderr are created by the child's redirectOutput.
    ChildFolder() { mkdir(home.c_str(), 0700); }
};

int exitStatus(int status)
{
    // A normal exit gives its code; a signal gives 128 plus its number, e.g. SIGKILL (9) gives 137
    // and SIGALRM (14) gives 142.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Forks; the child (0 returned) writes into the folder's files and has its
// HOME there. -1 after a failed fork, reported.
pid_t forkChild(const ChildFolder &folder)
{
    // Flushing first keeps stdio buffers from being written once by the parent and again by the
    // child.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        std::perror("harness: fork");
    if (pid == 0) {
        if (!redirectOutput(folder.out, folder.err))
            _exit(120);
        setenv("HOME", folder.home.c_str(), 1);
    }
    return pid;
}

Result outcome(const ChildFolder &folder, int status)
{
    Result r;
    r.status = exitStatus(status);
    r.out = readFile(folder.out);
    r.err = readFile(folder.err);
    return r;
}


}  // namespace

Result run(const std::function<void()> &body)
{
    ChildFolder folder;
    pid_t pid = forkChild(folder);
    if (pid < 0)
        return Result{};
    if (pid == 0) {
        // The alarm runs over body; its SIGALRM ends the child, which outcome reports as 142.
        alarm(kWatchdogSeconds);
        body();
        std::fflush(nullptr);
        // std::exit runs atexit handlers and flushes stdio, so everything the body printed reaches
        // the stdout file.
        std::exit(failedChecks() ? 2 : 0);
    }
    int status = 0;
    // Retried while a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return outcome(folder, status);
}

ProgramResult runDriven(const std::vector<std::string> &argv, const std::string &script,
                        const std::vector<std::string> &env)
{
    ChildFolder folder;
    std::string scriptPath = folder.scratch / "script", reportPath = folder.scratch / "report";
    trinst_test::writeFile(scriptPath, script);
    // Built before the fork; the pointers refer to argv's strings, which stay alive until execv
    // replaces the child.
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = forkChild(folder);
    if (pid < 0)
        return ProgramResult{};
    if (pid == 0) {
        setenv("LD_PRELOAD", TRINST_GUI_PRELOAD, 1);
        setenv("TRINST_DRIVER_SCRIPT", scriptPath.c_str(), 1);
        setenv("TRINST_DRIVER_REPORT", reportPath.c_str(), 1);
        setenv("TRINST_DRIVER_SHOTS", TRINST_GUI_SHOT_DIR, 1);
        // Applied after the driver variables, so an entry may override them; putenv keeps the
        // pointer, which stays valid until execv.
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        execv(args[0], args.data());
        std::perror("harness: exec");
        _exit(127);
    }
    // Never wait for ever: the program is killed once its time is up.
    int status = 0;
    // 30 s past the driver's own watchdog, so normally the driver ends the program first (exit
    // 124, with its note in the report) and SIGKILL here is the last resort.
    time_t deadline = std::time(nullptr) + kDriverWatchdogSeconds + 30;
    for (;;) {
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            break;
        if (got < 0 && errno != EINTR)
            break;
        if (std::time(nullptr) > deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        // Polls every 20 ms instead of blocking, so the deadline can be checked.
        usleep(20 * 1000);
    }
    ProgramResult r;
    // Fills the Result part; report is read separately from the driver's file.
    static_cast<Result &>(r) = outcome(folder, status);
    r.report = readFile(reportPath);
    return r;
}

void runSteps(Script &s)
{
    // Static, so the lambda stored in s needs no capture for it; it becomes 1 once the number of
    // steps run equals the script's size.
    static int done = 0;
    s.onStep([&s](size_t steps) { done = steps == s.size(); });
    s.start();
    TR_instMainLoop(TR_instGetMainTopLevelShell(), &done);
}

void runUntilExit(Script &s)
{
    // Stays 0, so the loop never ends on its own: a step or the dialog must end the process, and
    // abort() marks a return.
    static int never = 0;
    s.start();
    TR_instMainLoop(TR_instGetMainTopLevelShell(), &never);
    std::abort();
}

void leaveFolderChooser(Script &s, int way)
{
    const char *chooser = "*fsbChangeDestinationSelection";
    if (way == 0) {
        s.clickBox(chooser, XmDIALOG_CANCEL_BUTTON);
    } else if (way == 1) {
        s.click("*fsbChangeDestinationSelection*Text");
        s.key("Escape");
    } else {
        s.close(chooser);
    }
    s.waitGone(chooser);
}

bool canStandIn()
{
    if (geteuid() != 0)
        return false;
    // Tried in a child so this process keeps its own mount namespace; only exit status 0 counts as
    // success.
    pid_t pid = fork();
    if (pid == 0)
        _exit(unshare(CLONE_NEWNS) == 0 ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

App::App()
{
    if (!std::getenv("DISPLAY"))
        fail("no DISPLAY: run the GUI tests through tests/gui/xvfb-run.sh");
    static char name[] = "setup";
    static char *args[] = {name, nullptr};
    shell = TR_instInitToolkit(&context, 1, args);
    RegisterBxConverters(context);
    main = TR_instCreateMainTopLevelShell(shell);
    addRoot(shell);
    addRoot(main);
    setShotDir(TRINST_GUI_SHOT_DIR);
}

std::string recordingBrowser(const trinst_test::ScratchDir &dir)
{
    std::string script = dir / "browser.sh";
    // Each call appends one line; with arguments a b it appends "<script path>|a b" to dir/args.
    trinst_test::writeFile(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$0\" \"$*\" >> '" +
                                       (dir / "args") + "'\n");
    chmod(script.c_str(), 0755);
    return script;
}

bool eventually(const std::function<bool()> &cond)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        usleep(10000);
    }
    return true;
}

std::string recordedCalls(const trinst_test::ScratchDir &dir, size_t n)
{
    std::string text;
    // The result of eventually is ignored: after kWaitMs the text last read is returned even if it
    // has fewer than n lines.
    eventually([&] {
        text = trinst_test::readFile(dir / "args");
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= n;
    });
    return text;
}

}  // namespace gui
