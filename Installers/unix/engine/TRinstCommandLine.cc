// The installation run: checks, totals, the installer child and its passes,
// and the parent that follows the child's update lines.
#include "TRinstCommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include <X11/Intrinsic.h>

#include "Maintenancecr.h"
#include "TRinst.h"
#include "TRinstText.h"
#include "TRinstFileOper.h"
#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"
#include "TRinstGraphicalRun.h"
#include "TRinstHistory.h"
#include "TRinstHistoryInternal.h"
#include "TRinstLasting.h"
#include "TRinstLogfile.h"
#include "TRinstPass.h"
#include "TRinstProcess.h"
#include "TRinstRandom.h"
#include "TRinstSize.h"
#include "TRinstStaging.h"
#include "TRinstToolchest.h"
#include "TRinstUpdateReader.h"
#include "bxutils.h"
#include "strprint.h"
#include "uiut.h"

namespace {

using trinst::CText;
using trinst::OrEmpty;

// Engine state of the installer process: one run per process.
uint32_t s_ulTotalSize = 0;
pid_t childPid = -1;
int sRemoveAll = 0;
// The lock of the destination, held from before the log is written to the
// end of the run (the end of the process in a graphical run).
int runLock = -1;
// The run's destination and removeAll, for the end of a graphical run.
trinst::Lasting<std::string> runDestinationStore;
std::string &runDestination = *runDestinationStore;
// The line with which the child's own end closes the run, after its history
// step: "# Run ended ", a word drawn for the run before the fork, a blank
// and the child's account of the run, the digit of a TR_instRunEnd. The
// readers take the run as finished only on it: a module
// runs before that end and can't know the word, so neither a line it writes
// (an early "# Installation completed") nor its ending the child makes a
// run finished.
// Never destroyed (as every static that an exported function reaches): a
// module's end code runs after the program's static objects are gone.
trinst::Lasting<std::string> runEndLineStore;
std::string &runEndLine = *runEndLineStore;
TR_InstConfigList *g_ConfigToInstall = nullptr;
// What this process had started itself before the run (a viewer, say):
// no part of the run, spared when a broken-off run's processes end.
pid_t ownChildren[64];
int ownChildCount = 0;
// The pipe by whose end the child learns of this process's end: the write
// end is this process's alone, open to its end; the read end the child's.
int lifeline[2] = {-1, -1};

// The same walk as the executor's: child ids in order, at most 256, ending
// at the first id of 0 or less; only ids above the parent's are followed,
// so that every walk ends.
template <typename Visit>
void ForEachChild(TR_instCDinst *setup, TR_InstConfigList *config, Visit visit)
{
    const int *ids = config->pKindData.pDlgData != nullptr
                         ? config->pKindData.pDlgData->iChildIds : nullptr;
    for (int i = 0; ids != nullptr && i < TR_CUSDLG_MAX_CHILDREN && ids[i] > 0; i++)
        if (ids[i] > config->iId)
            visit(TR_instGetConfigFromId(setup, ids[i]));
}

TR_InstSuiteList *SuiteOf(TR_InstConfigList *config)
{
    TR_InstSuiteData *data = config->pKindData.pSuiteData;
    return data != nullptr ? data->pSuite : nullptr;
}

// A package changes when it is installed and no selected suite uses it (it
// is removed) or it is not installed and a selected suite uses it.
bool Removed(const TR_InstPackage *package)
{
    return package->iInstalled == 1 && package->iInUse == 0;
}

bool Installed(const TR_InstPackage *package)
{
    return package->iInstalled == 0 && package->iInUse > 0;
}

void Box(const char *message)
{
    TR_instOkCancelMessageBox(TR_instGetMainTopLevelShell(), message, "OK", nullptr, nullptr);
}

void BoxWithPath(const char *format, const char *path)
{
    CText message(TR_instStrPrint(format, path != nullptr ? path : ""));
    Box(message != nullptr ? message.get() : format);
}

// The root destination is the one folder taken as given: the destination,
// the common destination and every folder below them are reached from it one
// folder at a time, never through a link of another user.
void GuardRoot(TR_instCDinst *setup)
{
    trinst::GuardBelow({OrEmpty(GetRootDestinationDirectory(setup))});
}

// Makes the destination below the root; a link of another user in its way
// is named on standard error, as the child's error lines are.
bool MakeDestination(const char *destination)
{
    trinst::Folder folder;
    if (destination != nullptr && folder.openFolder(destination, trinst::Walk::Creating(0755)))
        return true;
    if (folder.status == trinst::WalkStatus::Refused)
        std::fprintf(stderr, "Error: %s\n", trinst::RefusalText(folder.at).c_str());
    return false;
}

void RecountInUse(TR_instCDinst *setup, TR_InstConfigList *config)
{
    TR_instUpdateNumInUseFlag(setup, config, 1);
    TR_instUpdateNumInUseFlag(setup, config, 0);
}

// What the run prepares before the fork and both processes use.
struct Run {
    TR_instCDinst *setup;
    TR_InstConfigList *config;
    int removeAll;
    std::string destination;
    mode_t cdinstMode;
    int cdinstSize;
    FILE *readStream;
    FILE *writeStream;
    // Remove all: the names of the packages it removes, those the history
    // named, installed or failed.
    std::unordered_set<std::string> named;
};

// What a broken-off run leaves running ends: the child (stopped or not),
// and whatever it and its modules started, which came to this process
// (AdoptOrphans before the fork) as their parents ended, however they
// detached themselves. What this process started before the run stays, as
// does the watcher that clears the run's private folders once all that is
// gone.
void EndRunProcesses(pid_t child)
{
    if (child > 0) {
        kill(child, SIGKILL);
        (void)trinst::WaitForChild(child);  // its process id stays its own until then
    }
    pid_t spare[sizeof ownChildren / sizeof ownChildren[0] + 1];
    int count = 0;
    for (int i = 0; i < ownChildCount; i++)
        spare[count++] = ownChildren[i];
    spare[count++] = trinst::WatcherPid();
    (void)trinst::EndChildrenBut(spare, count);
}

void ReleaseLock()
{
    if (runLock >= 0)
        close(runLock);
    runLock = -1;
}

// The child's account of its run, for its end line.
TR_instRunEnd EndAccount(bool failed, bool historyWritten)
{
    return !historyWritten ? TR_RUN_HISTORY_UNWRITTEN : failed ? TR_RUN_FAILED : TR_RUN_CLEAN;
}

// Remove all takes the lock file with the installation, at the run's end
// and while it still holds the lock.
void RemoveLockOfRemoveAll()
{
    if (sRemoveAll && runLock >= 0)
        TR_instRemoveDestinationLock(runDestination.c_str());
}

// A run that can't be started: closes what it opened; 1. In a graphical run
// the caller's dialog is gone already: the process ends rather than stay
// without a window.
int Abandon(Run &run)
{
    if (run.readStream != nullptr)
        std::fclose(run.readStream);
    if (run.writeStream != nullptr)
        std::fclose(run.writeStream);
    run.readStream = run.writeStream = nullptr;
    for (int &end : lifeline) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    ReleaseLock();
    if (TR_instGetMainTopLevelShell() != nullptr)
        std::exit(1);
    return 1;
}

// Why a run can't start, on standard error and, with a display, in a box.
void Refusal(const char *message)
{
    std::fputs(message, stderr);
    if (TR_instGetMainTopLevelShell() != nullptr)
        Box(message);
}

// Two runs into one destination would write one history file: the second
// is refused before it changes anything.
int LockDestination(const char *destination)
{
    runLock = TR_instLockDestination(destination);
    if (runLock >= 0)
        return 0;
    if (errno == EWOULDBLOCK)
        TR_instDisplayMessage(TR_instGetMainTopLevelShell(), "OK", nullptr, nullptr,
                              "Error: another installation into %s is running\n", destination);
    else
        TR_instDisplayMessage(TR_instGetMainTopLevelShell(), "OK", nullptr, nullptr,
                              "Error: can't lock the destination %s\n", destination);
    return 1;
}

// The update pipe, and the lifeline by which the child learns of this
// process's end. The update pipe comes first, at the lowest descriptors
// free, as it always did: a module may name its descriptor to a shell,
// which takes only one digit after ">&".
int OpenPipe(Run &run)
{
    int fds[2];
    if (pipe(fds) != 0) {
        Refusal("Error creating pipe\n");
        return Abandon(run);
    }
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        Refusal("Error creating pipe\n");
        return Abandon(run);
    }
    // Commands the child starts (tar, the registry tools) must not hold the
    // write end, or the parent would wait for them as well as for the child.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    run.readStream = fdopen(fds[0], "r");
    run.writeStream = fdopen(fds[1], "w");
    if (run.readStream == nullptr || run.writeStream == nullptr) {
        Refusal("Could not convert pipe to stream\n");
        if (run.readStream == nullptr)
            close(fds[0]);
        if (run.writeStream == nullptr)
            close(fds[1]);
        return Abandon(run);
    }
    return 0;
}

// Log directory (its "+1 mkdir" lines go into the pipe and are the first
// progress of the run) and the time-stamp banner.
int StartLog(Run &run)
{
    const char *logFile = run.setup->pLogFile;
    if (logFile == nullptr || *logFile == '\0')
        return 0;
    CText path(TR_instBuildPath(run.destination.c_str(), logFile, nullptr));
    CText dir(path != nullptr ? TR_instDirname(path.get()) : nullptr);
    if (dir == nullptr) {
        Box("Error while setting up logfile");
        return 1;
    }
    TR_instMkdir(dir.get(), 0755, run.writeStream);
    TR_instInitLogfileAndTimeStamp(path.get());
    return 0;
}

// 128 bits from the kernel's random source: a line that no module writes
// by chance.
void DrawRunEndLine()
{
    runEndLine = trinst::RandomName("# Run ended ", 16);
}

void Phase(FILE *update, const char *line)
{
    std::fputs(line, update);
}

void FlushedPhase(FILE *update, const char *line)
{
    TR_instSendUpdate(update, "%s", line);
}

int Pass(Run &run, TR_CustomPass pass, TR_InstMode mode)
{
    return TR_instInstallConfig(run.setup, run.config, run.destination.c_str(), run.writeStream,
                                pass, mode);
}

// Remove all removes every package the history names, installed or failed
// (whose operations may have left part of their files), suite by suite,
// whether a suite is whole or not; any other run removes the installed
// suites its tree deselects.
int RemovalPass(Run &run, TR_CustomPass pass)
{
    if (run.removeAll)
        return trinst::RemoveNamedPackages(run.setup, run.config, run.named,
                                           run.destination.c_str(), run.writeStream, pass);
    return Pass(run, pass, TR_INST_DELETE_MODE);
}

// What remove all removes, in exact bytes: every package record of a name
// it takes up, each once, whatever suite holds it.
uint32_t NamedReadSize(TR_instCDinst *setup, const std::unordered_set<std::string> &named)
{
    uint32_t sum = 0;
    for (TR_InstPackageNode *node = setup->pPackageList; node != nullptr; node = node->pNext)
        if (node->pPackage != nullptr && node->pPackage->pName != nullptr &&
            named.count(node->pPackage->pName) != 0)
            sum += static_cast<uint32_t>(node->pPackage->iReadSize);
    return sum;
}

// The copy of the setup description in the destination, which lets a copy of
// the installer kept there find its installation again; removed by remove all.
// A copy that fails counts like any other: without it the installation
// can't be found again.
int CopySetupDescription(Run &run)
{
    CText name(TR_instBasename(run.setup->pCdinstFile));
    CText target(name != nullptr ? TR_instBuildPath(run.destination.c_str(), name.get(), nullptr)
                                 : nullptr);
    // A name that can't be had is the copy's invalid parameter.
    return TR_instCopyFile(name.get(), target.get(), static_cast<int>(run.cdinstMode),
                           run.cdinstSize, run.writeStream,
                           run.removeAll ? TR_INST_DELETE_MODE : TR_INST_INSTALL_MODE);
}

// The child of a graphical run asks about missing files in windows of its
// own, on a display connection of its own: the parent's must not be
// touched (both would hang), and its socket must go at once, or the
// parent's windows would outlive the parent.
// Its questions are about the run that the parent's progress dialog
// shows: the window manager keeps them above that dialog.
void OwnDisplay(Window progress)
{
    static char name[] = "dodur Installer thread";
    char *args[] = {name, nullptr};
    XtAppContext app = nullptr;
    Widget top = TR_instInitToolkit(&app, 1, args);
    RegisterBxConverters(app);
    TR_instCreateMainTopLevelShell(top);
    trinst::DialogsBelongTo(progress);
}

[[noreturn]] void InstallerChild(Run &run, pid_t parent, Window progress)
{
    Widget parentShell = TR_instGetMainTopLevelShell();
    if (parentShell != nullptr)
        close(ConnectionNumber(XtDisplay(parentShell)));
    // A child without its parent would run on, and nothing would record
    // what it installs.
    close(lifeline[1]);
    if (!trinst::EndWithParent(parent, lifeline[0]))
        _exit(1);
    // The lock is the parent's: the child and whatever it starts have no
    // part in it.
    if (runLock >= 0)
        close(runLock);
    std::fclose(run.readStream);
    signal(SIGCHLD, SIG_DFL);
    if (parentShell != nullptr)
        OwnDisplay(progress);

    FILE *update = run.writeStream;
    TR_instSetUpdatePipe(update);
    const unsigned long errorLinesBefore = TR_instErrorLinesSent();
    // Only what this run skips counts (a module may have asked before).
    TR_instTakeSkippedSources();
    trinst::BeginRunHistory();
    if (!run.removeAll) {
        TR_InitHistoryFile(run.destination.c_str(), run.setup->pProductName,
                           run.setup->pProductVersion);
        RecountInUse(run.setup, run.config);
    }
    Phase(update, "# Start installation\n");
    Phase(update, "# Removing files\n");
    int status = RemovalPass(run, TR_CUSTOM_PRE);
    status |= RemovalPass(run, TR_CUSTOM_INIT);
    status |= RemovalPass(run, TR_CUSTOM_POST);
    Phase(update, "# Installing files\n");
    status |= Pass(run, TR_CUSTOM_PRE, TR_INST_INSTALL_MODE);
    status |= Pass(run, TR_CUSTOM_INIT, TR_INST_INSTALL_MODE);
    status |= CopySetupDescription(run);
    FlushedPhase(update, "# Pass Installation completed\n");
    FlushedPhase(update, "# Updating the registry\n");
    status |= Pass(run, TR_CUSTOM_REGISTRY, TR_INST_INSTALL_MODE);
    FlushedPhase(update, "# Done updating the registry\n");
    status |= Pass(run, TR_CUSTOM_POST, TR_INST_INSTALL_MODE);
    // A skipped file fails the run even where the operation's result does
    // not count (a CopyZ copy): the user was asked in the child's own window,
    // so the parent saw no error line.
    if (TR_instTakeSkippedSources() != 0)
        status |= 1;
    // The history of what this run leaves installed; one that can't be
    // written fails the run, and the scratch is not the run's: the end line
    // says so, and the history from before stays.
    bool historyWritten =
        trinst::FinishRunHistory(run.setup, run.destination.c_str(), run.removeAll, update) == 0;
    if (!historyWritten)
        status |= 1;

    if (status != 0) {
        TR_instUpdateLogfile("Error during the installation\n");
        Phase(update, "# Error during installation\n");
    } else {
        TR_instUpdateLogfile("Installation Completed\n");
    }
    Phase(update, "# Installation completed\n");
    // From its end line on the parent reads no more: what the child or its
    // modules write then (unload code, a thread, a stream flushed at exit)
    // fails, and is dropped, instead of ending the child.
    signal(SIGPIPE, SIG_IGN);
    // The child's own account reaches the parent with its end line, whatever
    // became of the error lines before it (a module's unfinished text may
    // have joined one): a failed pass, or any error line of its own, which
    // every package it records as failed has written or failed a pass by.
    bool failed = status != 0 || TR_instErrorLinesSent() != errorLinesBefore;
    // The run is recorded on this line, not on the child's end: what runs
    // after it (a module's slow unload code) is no part of the run, and
    // goes on should the parent end first.
    trinst::OutliveParent(parent, lifeline[0]);
    std::fprintf(update, "%s %d\n", runEndLine.c_str(),
                 static_cast<int>(EndAccount(failed, historyWritten)));
    TR_instSetUpdatePipe(nullptr);
    std::fclose(update);
    TR_instChangeResgitryPermission(run.destination.c_str());
    // The history file is put in place by the parent, which alone knows
    // whether the run was broken off. A remove all that removed everything
    // deleted it above: nothing it named is left, whatever comes now.
    // An exit code keeps only the low 8 bits: never let a failure read as 0.
    std::exit(status == 0 ? 0 : (status & 0xff) != 0 ? status & 0xff : 1);
}

// The end of a run, on the child's own end line (its account, as
// TR_instIsRunEndLine gives it; the readers have taken it into
// installError) or without one. A run broken off (the child died, the pipe
// ended before the child's own last line, a signal) leaves the history
// from before: -1. So does a run whose child could not write its history
// whole: its scratch holds part of the run only. Otherwise the child's
// history is put in place, failures and all (it lists what the run left
// installed): 0 for a clean run, 1 when anything failed. The child is not
// waited for: what it does after its end line is no part of the run.
int SettleHistory(int end)
{
    if (end == TR_RUN_NOT_ENDED || end == TR_RUN_HISTORY_UNWRITTEN) {
        installError = 1;
        TR_instDiscardHistoryFile(runDestination.c_str());
        return end == TR_RUN_NOT_ENDED ? -1 : 1;
    }
    if (TR_instCommitHistoryFile(runDestination.c_str(), sRemoveAll) != 0) {
        installError = 1;
        TR_instDiscardHistoryFile(runDestination.c_str());
    }
    return installError ? 1 : 0;
}

// Reads the run to its end, or breaks it off when a signal asks this
// process to end; then ends by that signal, once the run is settled.
int CommandLineParent(Run &run)
{
    std::fclose(run.writeStream);
    int failed;
    {
        trinst::EndingSignals ending;
        TR_instProcessUpdate(nullptr, 0);
        bool read = TR_instReadUpdatePipe(fileno(run.readStream), s_ulTotalSize, childPid,
                                          ending.descriptor()) == 0;
        std::fclose(run.readStream);
        int end = read ? TR_instUpdateCompleted() : TR_RUN_NOT_ENDED;
        if (end == TR_RUN_NOT_ENDED) {
            EndRunProcesses(childPid);
            trinst::AwaitCleanups();  // the private folders of its archives
        }
        std::putchar('\n');
        std::fflush(stdout);
        failed = SettleHistory(end);
        RemoveLockOfRemoveAll();
        ReleaseLock();
    }
    trinst::EndByCaughtSignal();
    return failed != 0 ? 1 : 0;
}

// The graphical parent hands the pipe to the progress dialog's input
// callback and returns to the event loop, which drives the run to the end
// of the process. The parent holds no write end, so the reader meets the
// pipe's end however the child ends. The lock stays held.
int GraphicalParent(Run &run)
{
    std::fclose(run.writeStream);
    run.writeStream = nullptr;
    TR_instCreateProgressBar(TR_instGetMainTopLevelShell(), fileno(run.readStream), childPid);
    return 0;
}

int InstallerParent(Run &run)
{
    installError = 0;
    if (TR_instGetMainTopLevelShell() != nullptr)
        return GraphicalParent(run);
    return CommandLineParent(run);
}

}  // namespace

extern "C" {

int installError = 0;

void TR_instUpdateNumInUseFlag(TR_instCDinst *setup, TR_InstConfigList *config, int reset)
{
    if (setup == nullptr || config == nullptr) {
        std::puts("Invalid args to UpdateNumInUseFlag");
        return;
    }
    if (config->iType == TR_CONFIG_CUSDLG) {
        ForEachChild(setup, config, [&](TR_InstConfigList *child) {
            TR_instUpdateNumInUseFlag(setup, child, reset);
        });
        return;
    }
    if (config->iType != TR_CONFIG_SUITE) {
        std::puts("invalid suite type to UpdateNumInUseFlag");
        return;
    }
    TR_InstSuiteList *suite = SuiteOf(config);
    if (suite == nullptr || (!reset && config->trSelected != 1))
        return;
    for (TR_InstPackageNode *node = suite->pPackageList; node != nullptr; node = node->pNext) {
        if (node->pPackage == nullptr)
            continue;
        if (reset)
            node->pPackage->iInUse = 0;
        else
            node->pPackage->iInUse++;
    }
}

int TR_instNumPackagesAffected(TR_instCDinst *setup, TR_InstConfigList *config)
{
    if (setup == nullptr || config == nullptr) {
        std::puts("Invalid args to NumPackagesAffected");
        return 0;
    }
    if (config->iType == TR_CONFIG_CUSDLG) {
        int sum = 0;
        ForEachChild(setup, config, [&](TR_InstConfigList *child) {
            sum += TR_instNumPackagesAffected(setup, child);
        });
        return sum;
    }
    if (config->iType != TR_CONFIG_SUITE) {
        std::puts("invalid suite type to NumPackagesAffected");
        return 0;
    }
    TR_InstSuiteList *suite = SuiteOf(config);
    if (suite == nullptr || config->trSelected == config->trInstalled)
        return 0;
    int count = 0;
    for (TR_InstPackageNode *node = suite->pPackageList; node != nullptr; node = node->pNext)
        if (node->pPackage != nullptr && (Removed(node->pPackage) || Installed(node->pPackage)))
            count++;
    return count;
}

int TR_instCountBytesToInstall(TR_instCDinst *setup, TR_InstConfigList *config, int sizeKind,
                               int absolute)
{
    if (setup == nullptr || config == nullptr) {
        std::puts("Invalid arguments to TR_instCountBytesToInstall");
        return 0;
    }
    // 32-bit sums that wrap as such, without overflowing an int.
    uint32_t sum = 0;
    if (config->iType == TR_CONFIG_CUSDLG) {
        ForEachChild(setup, config, [&](TR_InstConfigList *child) {
            sum += static_cast<uint32_t>(TR_instCountBytesToInstall(setup, child, sizeKind,
                                                                    absolute));
        });
        return static_cast<int>(sum);
    }
    TR_InstSuiteList *suite = config->iType == TR_CONFIG_SUITE ? SuiteOf(config) : nullptr;
    if (suite == nullptr || config->trSelected == config->trInstalled)
        return 0;
    for (TR_InstPackageNode *node = suite->pPackageList; node != nullptr; node = node->pNext) {
        TR_InstPackage *package = node->pPackage;
        if (package == nullptr)
            continue;
        if (package->iCounted == 0) {
            uint32_t size = static_cast<uint32_t>(sizeKind == 1 ? package->iReadSize
                                                                : package->iWriteSize);
            if (Installed(package) || (Removed(package) && absolute))
                sum += size;
            else if (Removed(package))
                sum -= size;
        }
        package->iCounted++;
    }
    return static_cast<int>(sum);
}

int TR_instGetTrueSize(TR_instCDinst *setup, TR_InstConfigList *config, int sizeKind,
                       int absolute)
{
    TR_InstPackageNode *packages = setup != nullptr ? setup->pPackageList : nullptr;
    RecountInUse(setup, config);
    TR_instResetPackagePasses(packages);
    int sum = TR_instCountBytesToInstall(setup, config, sizeKind, absolute);
    TR_instResetPackagePasses(packages);
    return sum;
}

int TR_instPreInstallCheck(TR_instCDinst *setup, TR_InstConfigList *config)
{
    RecountInUse(setup, config);
    if (TR_instNumPackagesAffected(setup, config) == 0) {
        Box("Nothing to Install/Remove");
        return 0;
    }
    std::string destination = OrEmpty(GetDestinationDirectory(setup));
    GuardRoot(setup);
    if (!MakeDestination(destination.c_str())) {
        BoxWithPath("Unable to create install directory:\n%s", destination.c_str());
        return 0;
    }
    std::string root = OrEmpty(GetRootDestinationDirectory(setup));
    struct stat st;
    if (stat(root.c_str(), &st) != 0)
        return 1;
    if (!S_ISDIR(st.st_mode)) {
        BoxWithPath("Install path is not a directory:\n%s", root.c_str());
        return 0;
    }
    if ((st.st_mode & S_IRUSR) == 0 || (st.st_mode & S_IWUSR) == 0) {
        BoxWithPath("Install path does not have read/write permissions:\n%s", root.c_str());
        return 0;
    }
    return 1;
}

int TR_instCommandLineInstall(TR_instCDinst *setup, TR_InstConfigList *config, int removeAll)
{
    sRemoveAll = removeAll;
    if (setup == nullptr || setup->pInstallDirectory == nullptr ||
        *setup->pInstallDirectory == '\0' || config == nullptr) {
        Refusal("Invalid arguments to CommandLineInstall\n");
        if (TR_instGetMainTopLevelShell() != nullptr)
            std::exit(1);
        return 1;
    }
    Run run{setup, config, removeAll, {}, 0644, 0, nullptr, nullptr, {}};

    // The total is what the run removes and installs; remove all removes
    // what the history named, whatever the states of its suites.
    if (removeAll) {
        RecountInUse(setup, config);
        run.named = trinst::NamedByHistory(setup);
        s_ulTotalSize = NamedReadSize(setup, run.named);
    } else {
        s_ulTotalSize = static_cast<uint32_t>(TR_instGetTrueSize(setup, config, 1, 1));
    }
    if (TR_instDebug > 0)
        std::fprintf(stderr, "Total size=%d\n", static_cast<int>(s_ulTotalSize));
    struct stat st;
    if (setup->pCdinstFile != nullptr && stat(setup->pCdinstFile, &st) == 0) {
        run.cdinstMode = st.st_mode & 07777;
        run.cdinstSize = static_cast<int>(st.st_size);
        s_ulTotalSize += static_cast<uint32_t>(run.cdinstSize);
        if (TR_instDebug > 0)
            std::fprintf(stderr, "Total size +  cdinst=%d\n", static_cast<int>(s_ulTotalSize));
    }

    if (OpenPipe(run) != 0)
        return 1;  // Abandon has ended a graphical run
    signal(SIGCHLD, TR_instChildHandler);

    // From here on nothing below the root is written, changed or removed
    // through a link that another user planted in one of its folders: the
    // run's own files neither.
    GuardRoot(setup);
    const char *destination = GetDestinationDirectory(setup);
    if (!MakeDestination(destination)) {
        Box(TR_instGetMainTopLevelShell() ? "Unable to create install directory"
                                          : "Unable to create install directory\n");
        return Abandon(run);
    }
    run.destination = destination;
    runDestination = run.destination;
    if (LockDestination(run.destination.c_str()) != 0 || StartLog(run) != 0)
        return Abandon(run);
    if (mbMaintenance != nullptr)
        TR_instUpdateLogfile("Running in Maintenance mode\n");
    if (removeAll) {
        TR_instUpdateLogfile("Removing All Files\n");
    } else if (setup->bChestRC) {
        std::string root = OrEmpty(GetRootDestinationDirectory(setup));
        TR_instAddSinclude(nullptr, root.c_str());
    }

    // The progress dialog's window exists before the child does, which
    // keeps its questions above it.
    Window progress = 0;
    if (TR_instGetMainTopLevelShell() != nullptr)
        progress = TR_instProgressWindow(TR_instGetMainTopLevelShell());
    DrawRunEndLine();
    // What the run starts stays within reach of a break-off, however it
    // detaches itself; what this process started before is no part of it.
    (void)trinst::AdoptOrphans();
    ownChildCount = trinst::ListChildren(ownChildren, sizeof ownChildren / sizeof ownChildren[0]);
    if (ownChildCount < 0)
        ownChildCount = 0;
    // Buffered output of any stream (a module may hold one open) would
    // otherwise be written again by the child.
    std::fflush(nullptr);
    trinst::StartWatcher();
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
        trinst::ServedByWatcher();
    else
        trinst::WatchChild(pid);
    if (pid < 0) {
        Refusal("Can't fork\n");
        return Abandon(run);
    }
    if (pid == 0)
        InstallerChild(run, parent, progress);
    close(lifeline[0]);
    childPid = pid;
    return InstallerParent(run);
}

void SetConfigToInstall(TR_InstConfigList *config)
{
    g_ConfigToInstall = config;
}

TR_InstConfigList *GetConfigToInstall(void)
{
    return g_ConfigToInstall;
}

void SetProgressBarTotalSize(unsigned int total)
{
    s_ulTotalSize = total;
}

unsigned int GetProgressBarTotalSize(void)
{
    return s_ulTotalSize;
}

int TR_instSettleRun(int end)
{
    int failed = SettleHistory(end);
    RemoveLockOfRemoveAll();
    return failed;
}

int TR_instChildEnded(pid_t child)
{
    if (child <= 0)
        return 0;
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return 0;
    return info.si_pid == child ? 1 : 0;
}

void TR_instBreakOffRun(pid_t child)
{
    // No handler runs for the child from here on; it is collected here.
    signal(SIGCHLD, SIG_IGN);
    if (child > 0) {
        // Ignored SIGCHLD: each wait ends once its process is gone, as ECHILD.
        EndRunProcesses(child);
        trinst::AwaitCleanups();  // the private folders of its archives
    }
    if (!runDestination.empty())
        TR_instDiscardHistoryFile(runDestination.c_str());
}

int TR_instIsRunEndLine(const char *line)
{
    size_t word = runEndLine.size();
    if (line == nullptr || word == 0 || std::strncmp(line, runEndLine.c_str(), word) != 0 ||
        line[word] != ' ' || line[word + 1] < '0' + TR_RUN_CLEAN ||
        line[word + 1] > '0' + TR_RUN_HISTORY_UNWRITTEN || line[word + 2] != '\0')
        return TR_RUN_NOT_ENDED;
    return line[word + 1] - '0';
}

void TR_instChildHandler(int)
{
    signal(SIGCHLD, TR_instChildHandler);
}

int TR_instChangeResgitryPermission(const char *directory)
{
    if (directory == nullptr)
        return 0;
    CText path(TR_instBuildPath(directory, "Application/registry", nullptr));
    // A link there is left as it is: following it would hand the mode to
    // whatever it names, and a new empty file would hide the product's own.
    return path != nullptr ? TR_instChmodNoFollow(path.get(), 07777, 0644) : -1;
}

}  // extern "C"
