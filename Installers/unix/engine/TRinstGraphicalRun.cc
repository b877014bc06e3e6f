// The graphical road of an installation run: its start from a dialog and
// the parent's reader of the update pipe.
#include "TRinstGraphicalRun.h"

#include <signal.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ProgressCB.h"
#include "Progresscr.h"
#include "TRinstCommandLine.h"
#include "TRinstFileUtils.h"
#include "TRinstGlobals.h"
#include "TRinstLogfile.h"
#include "TRinstNavigation.h"
#include "TRinstProcess.h"
#include "TRinstText.h"
#include "TRinstUIUtils.h"
#include "TRinstUpdateLines.h"
#include "ViewlogCB.h"
#include "strprint.h"
#include "uiut.h"

namespace {

// The unfinished text of the pipe and the sum of the progress counts; one
// run per process, never reset.
char caLines[TR_GRAPHICAL_LINE_MAX];
trinst::UpdateLines lines{caLines, sizeof caLines};
uint32_t s_ulSize = 0;

// The pipe's read end and whether it is watched (not while a question about
// the run is open); the installer child.
int g_fp = -1;
XtInputId inputId = 0;
bool watching = false;
pid_t childPid = -1;
// The signals that ask the process to end, noted while the run lasts so
// that it is broken off first, and the input that hears of them.
trinst::EndingSignals *ending = nullptr;
XtInputId endingInput = 0;

Widget Shell()
{
    return TR_instGetMainTopLevelShell();
}

void Watch()
{
    inputId = XtAppAddInput(XtWidgetToApplicationContext(Shell()), g_fp,
                            reinterpret_cast<XtPointer>(XtInputReadMask), UpdateProgressBar,
                            nullptr);
    watching = true;
}

void StopWatching()
{
    if (watching)
        XtRemoveInput(inputId);
    watching = false;
}

void SignalChild(pid_t child, int signalNumber)
{
    if (child > 0)
        kill(child, signalNumber);
}

void Box(const char *message)
{
    TR_instOkCancelMessageBox(Shell(), message, "OK", nullptr, nullptr);
}

void DebugBox(const char *message)
{
    if (TR_instDebug > 1)
        Box(message);
}

// The run broken off by the user or by "-1 abort": the child is killed and
// the new history discarded.
[[noreturn]] void EndRun(int status)
{
    TR_instBreakOffRun(childPid);
    std::exit(status);
}

// A run that did not reach its end: its windows go, and the box says so.
[[noreturn]] void NotCompleted()
{
    if (mbProgress != nullptr) {
        XtDestroyWidget(TR_instGetShell(mbProgress));
        mbProgress = nullptr;
    }
    TR_instRemoveMessageBox();
    Box("Setup did not complete successfully\n");
    std::exit(1);
}

void ProgressLine(const char *line)
{
    char kind = 0;
    unsigned long count = 0;
    static char first[TR_PATH_MAX + 1], second[TR_PATH_MAX + 1];
    first[0] = second[0] = '\0';
    if (std::sscanf(line, "%c%lu %4096s %4096s", &kind, &count, first, second) < 3)
        return;
    uint32_t total = GetProgressBarTotalSize();
    uint64_t percent = 100;
    if (total != 0) {
        s_ulSize += static_cast<uint32_t>(count);
        percent = static_cast<uint64_t>(s_ulSize) * 100 / total;
    }
    int shown = percent > INT_MAX ? INT_MAX : static_cast<int>(percent);
    if (TR_instDebug > 1)
        std::printf("s_ulTotalSize=%lu s_ulSize=%lu ulSize=%lu -> caSource=%s -> %d\n",
                    static_cast<unsigned long>(total), static_cast<unsigned long>(s_ulSize),
                    count, first, shown);
    if (mbProgress != nullptr)
        TR_instProgressUpdate(shown, second[0] != '\0' ? second : first);
}

// The end of a run that the child's own end closed (end: the account of
// its end line): the pipe is read no more and closed (a command a module
// left running may hold it still, and nothing anyone writes on it counts),
// the history settled at once, the closing dialogs in the event loop while
// the child ends as it may (a module's unload code may take its time), the
// end of the process. A signal that came meanwhile ends the process once
// the run is recorded; from then on signals act as they did before it.
[[noreturn]] void Completed(int end)
{
    // Not "# Installation completed", which a module may write as well.
    if (end != TR_RUN_CLEAN)
        installError = 1;
    StopWatching();
    close(g_fp);
    g_fp = -1;
    int failed = TR_instSettleRun(end);
    if (ending != nullptr) {
        if (endingInput != 0)
            XtRemoveInput(endingInput);
        delete ending;
        ending = nullptr;
    }
    trinst::EndByCaughtSignal();
    TR_instPopupAfterMoveDataDialogs(Shell());
    Box(failed ? "Setup did not complete successfully\n" : "Setup completed successfully\n");
    std::exit(failed ? 1 : 0);
}

// A signal that asks the process to end: the run is broken off, and the
// process ends by it; a run whose end line waits in the pipe already is
// recorded first, as the terminal's reader does.
void EndingSignalCame(XtPointer, int *, XtInputId *)
{
    StopWatching();
    if (g_fp >= 0)
        lines.takeWhatIsThere(g_fp, [](const char *line) {
            if (int end = TR_instIsRunEndLine(line))
                Completed(end);
        }, [] { return false; });
    TR_instBreakOffRun(childPid);
    trinst::EndByCaughtSignal();
    std::exit(1);
}

// The pipe ended before the child's own end line: whatever became of the
// child, the run did not complete.
[[noreturn]] void PipeEnded()
{
    StopWatching();
    TR_instBreakOffRun(childPid);
    NotCompleted();
}

void HandleLine(const char *line);

// How often the reader looks whether the child is there still.
const unsigned long kChildLookMs = 500;

// A command the child left running may hold the pipe, silent or not, after
// the child has gone without its end line: the pipe then never ends. The
// reader looks for the child on a timer (not while a question holds the
// run, nor once the run is settled); once it is gone, what the pipe holds
// is all it wrote: that much is handled (its end line, if there, ends the
// run as finished), and the run is broken off.
void LookForChild(XtPointer, XtIntervalId *)
{
    if (g_fp < 0)
        return;
    if (watching && TR_instChildEnded(childPid)) {
        lines.takeWhatIsThere(g_fp, HandleLine, [] { return false; });
        PipeEnded();
    }
    XtAppAddTimeOut(XtWidgetToApplicationContext(Shell()), kChildLookMs, LookForChild, nullptr);
}

void PhaseLine(const char *line)
{
    Widget shell = Shell();
    if (std::strcmp(line, "# Removing files") == 0) {
        if (mbProgress != nullptr)
            TR_instProgressUpdateLabel("Removing files:");
    } else if (std::strcmp(line, "# Installing files") == 0) {
        if (mbProgress != nullptr)
            TR_instProgressUpdateLabel("Destination files:");
    } else if (std::strcmp(line, "# Start installation") == 0) {
        if (shell != nullptr && mbProgress != nullptr)
            XtManageChild(mbProgress);
    } else if (std::strcmp(line, "# Updating the registry") == 0) {
        if (shell != nullptr)
            TR_instDisplayMessageBox(shell, "Updating the system registry");
    } else if (std::strcmp(line, "# Done updating the registry") == 0) {
        if (shell != nullptr)
            TR_instRemoveMessageBox();
    } else if (std::strcmp(line, "# Pass Installation completed") == 0) {
        if (shell != nullptr && mbProgress != nullptr) {
            XtDestroyWidget(TR_instGetShell(mbProgress));
            mbProgress = nullptr;
        }
    } else if (std::strncmp(line, "#Log:", 5) == 0) {
        TR_instUpdateLogfile("%s\n", line + 5);
    } else if (std::strcmp(line, "# Error during installation") == 0) {
        installError = 1;
        DebugBox("Error 1");
    } else if (int end = TR_instIsRunEndLine(line)) {
        Completed(end);
    }
}

// An error line: the child waits while the user decides whether the run
// goes on.
void ErrorLine(const char *line)
{
    TR_instHoldRun(childPid);
    installError = 1;
    DebugBox("Error 2");
    const char *text = std::strlen(line) < 4 ? nullptr : line + 3;
    if (text != nullptr && std::strcmp(text, "abort") == 0)
        EndRun(1);
    trinst::CText message(TR_instStrPrint("%s\n%s", text != nullptr ? text : line,
                                          "Do you wish to continue?"));
    int answer = TR_instOkCancelMessageBox(Shell(), message != nullptr ? message.get() : line,
                                           "Yes", "No", nullptr);
    if (answer != 0)
        EndRun(1);
    if (text != nullptr)
        TR_instUpdateLogfile("%s\n", text);
    TR_instResumeRun(childPid);
}

void HandleLine(const char *line)
{
    switch (line[0]) {
    case '+':
        ProgressLine(line);
        break;
    case '#':
        PhaseLine(line);
        break;
    case '-':
        ErrorLine(line);
        break;
    default:
        break;  // empty lines and lines of no kind
    }
}

// A run starts from a suite, from the top page of a custom dialog or from
// a page that a main dialog led to.
bool Movable(const TR_InstConfigList *config)
{
    if (config->iType == TR_CONFIG_SUITE)
        return true;
    return config->pPrevious == nullptr || config->pPrevious->iType == TR_CONFIG_MAINDLG;
}

// The configuration whose space a run of config needs: the page the user
// is on, the navigation's last config (config itself when no page was
// filled, as for a run started without the dialogs' navigation).
TR_InstConfigList *SpaceConfig(TR_InstConfigList *config)
{
    TR_InstConfigList *page = TR_InstGetLastConfig();
    return page != nullptr ? page : config;
}

}  // namespace

extern "C" {

int TR_instMoveFiles(Widget w, TR_InstConfigList *config)
{
    if (config == nullptr || !Movable(config)) {
        std::puts("*** Unable to move files");
        std::fflush(stdout);
        std::exit(1);
    }
    TR_InstConfigList *space = config->iType == TR_CONFIG_SUITE ? config : SpaceConfig(config);
    if (!TR_instEnoughSpace(space) || !TR_instPreInstallCheck(CDInstPtr, config))
        return 0;
    XtDestroyWidget(TR_instGetShell(w));
    return TR_instCommandLineInstall(CDInstPtr, config, 0);
}

void UpdateProgressBar(XtPointer, int *, XtInputId *)
{
    ssize_t got = read(g_fp, caLines + lines.used, lines.room());
    if (got < 0) {
        if (errno == EINTR || errno == EAGAIN)
            return;
        Box("Internal error: UpdateProgressBar");
        std::exit(1);
    }
    if (got == 0)
        PipeEnded();
    lines.used += static_cast<size_t>(got);
    lines.take(HandleLine);
}

Window TR_instProgressWindow(Widget parent)
{
    if (mbProgress == nullptr)
        mbProgress = CreatembProgress(parent);
    Widget shell = TR_instGetShell(mbProgress);
    XtRealizeWidget(shell);
    // The child looks at the window on a connection of its own.
    XSync(XtDisplay(shell), False);
    return XtWindow(shell);
}

XtInputId TR_instCreateProgressBar(Widget parent, int fd, pid_t child)
{
    g_fp = fd;
    childPid = child;
    if (mbProgress == nullptr)
        mbProgress = CreatembProgress(parent);
    XtVaSetValues(mbProgress, XmNuserData, reinterpret_cast<XtPointer>(static_cast<intptr_t>(child)),
                  nullptr);
    Watch();
    if (child > 0) {
        XtAppContext app = XtWidgetToApplicationContext(parent);
        XtAppAddTimeOut(app, kChildLookMs, LookForChild, nullptr);
        if (ending == nullptr) {
            ending = new trinst::EndingSignals;
            if (ending->descriptor() >= 0)
                endingInput = XtAppAddInput(app, ending->descriptor(),
                                            reinterpret_cast<XtPointer>(XtInputReadMask),
                                            EndingSignalCame, nullptr);
        }
    }
    return inputId;
}

int TR_instHoldRun(pid_t child)
{
    if (!watching)
        return 0;
    StopWatching();
    SignalChild(child, SIGSTOP);
    return 1;
}

void TR_instResumeRun(pid_t child)
{
    SignalChild(child, SIGCONT);
    Watch();
}

}  // extern "C"
