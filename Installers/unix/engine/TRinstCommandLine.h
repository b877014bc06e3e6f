/*
 * The installation run: decides whether a configuration changes anything,
 * prepares the run (total, update pipe, destination, log, toolchest line),
 * forks the installer child that runs the removal and install passes, and
 * follows the child's update lines until it is done.
 */
#ifndef TRINSTCOMMANDLINE_H
#define TRINSTCOMMANDLINE_H

#include <sys/types.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The outcome of the run as the parent sees it: 0 after the fork; 1 once a
 * reader of the update pipe has met an error line, the run's error phase
 * line or a child's end line that reports a failure. A run ends clean only
 * while it is 0. The history the child wrote (which leaves out the packages
 * whose install failed) is committed (TR_instCommitHistoryFile) whenever
 * the run reached its end; only a run broken off discards it
 * (TR_instDiscardHistoryFile). */
extern int installError;

/* 1 when the run may go ahead; 0 after a box (printed without a display)
 * saying why not: nothing changes, the destination can't be created, or the
 * root destination is not a readable and writable directory. Recounts the
 * in-use counts of the tree. */
int TR_instPreInstallCheck(TR_instCDinst *setup, TR_InstConfigList *config);

/* Runs the installation of config (removeAll 1: remove everything, the
 * history file included). The destination is locked for the run (until the
 * process ends in a graphical run) by this process alone, never by the
 * child or anything it starts: a second run into it is refused with
 * "Error: another installation into <dest> is running". Command line:
 * returns once the child's own end line came (whatever else still holds
 * the pipe, and however the child ends after it) or the pipe has ended, 0
 * when that line reports no failure and no error line came, 1 when the run
 * could not be started, an error line came, the end line reports a
 * failure, or the child ended without it. The history file of a run that
 * reached its end is committed on the end line, failures and all, the child
 * not waited for; that of a child that died before its end, or could not
 * write it whole, is discarded (the history from before stays). Graphical (a main
 * top-level shell exists): returns 0 once the child runs, the progress
 * dialog following it (TRinstGraphicalRun.h); a run that can't be started
 * shows why in a box and ends the process with status 1, since its caller's
 * dialog is gone. Never returns in the child, which leads a process group
 * of its own and ends it, with every command it started, when its parent
 * ends. */
int TR_instCommandLineInstall(TR_instCDinst *setup, TR_InstConfigList *config, int removeAll);

/* Whether line (without its newline) is the one with which the installer
 * child's own end closes the current run, after its history step: a word
 * drawn for the run before the fork, which nothing else in the child can
 * know, and the child's account of the run. 1 for that line when the child
 * counts no failure, 2 when it counts any, 3 when it could not write its
 * history whole (its scratch is never put in place); 0 for any other line,
 * and always before a run. Only that line makes a run finished;
 * "# Installation completed" alone never does. The child writes it before
 * its own end: the run is recorded on it, never on the child's exit. */
int TR_instIsRunEndLine(const char *line);

/* 1 when the installer child (its process id above 0) has ended and is not
 * yet collected, so that its process id stays its own until the run ends
 * its group and collects it; 0 while it runs, and for any other id. */
int TR_instChildEnded(pid_t child);

/* A command-line run stopped by a stop of the terminal (Ctrl-Z, or a read
 * or write of it from the background) stops this process with the same
 * signal, its terminal taken back, so that the shell shows the stop and
 * can resume it; once resumed, the run gets the terminal again when this
 * process holds it, and goes on (SIGCONT to its group). A run stopped by
 * SIGSTOP, or not stopped, is left as it is. */
void TR_instResumeStoppedRun(pid_t child);

/* The end of a graphical run on the child's own end line, of the kind end
 * (TR_instIsRunEndLine), after which nothing the child writes counts:
 * commits its history file at once, without waiting for the child (it
 * ends in its own time; it is collected, if at all, by the process's end),
 * unless the child could not write it whole (3), which leaves the history
 * from before; 0 for a clean run, 1 when an error was seen (installError).
 * The destination stays locked; the end of a remove all deletes its lock
 * file. */
int TR_instSettleRun(int end);

/* A run broken off (the user declined to go on, Abort, Cancel, the pipe
 * ended early): SIGCHLD ignored from now on, the child (when its process id
 * is above 0) killed with its whole process group, so that no command it
 * started runs on, and collected, and the new history discarded, so that
 * the history from before stays (none on a first installation). */
void TR_instBreakOffRun(pid_t child);

/* reset 1: iInUse of every package of the tree's suites becomes 0; reset 0:
 * each selected suite configuration adds 1 to its packages. Used as a pair. */
void TR_instUpdateNumInUseFlag(TR_instCDinst *setup, TR_InstConfigList *config, int reset);

/* Number of packages that change (removed or installed) in the suites of the
 * tree whose selected state differs from their installed state. */
int TR_instNumPackagesAffected(TR_instCDinst *setup, TR_InstConfigList *config);

/* Sum of the sizes (sizeKind 1: read sizes, else write sizes) of the
 * changing packages of the tree, each package counted once through its
 * iCounted mark; removed packages subtract unless absolute is non-zero. */
int TR_instCountBytesToInstall(TR_instCDinst *setup, TR_InstConfigList *config, int sizeKind,
                               int absolute);

/* TR_instCountBytesToInstall with fresh in-use counts and cleared marks. */
int TR_instGetTrueSize(TR_instCDinst *setup, TR_InstConfigList *config, int sizeKind,
                       int absolute);

/* The configuration chosen for installation; NULL before the first store. */
void SetConfigToInstall(TR_InstConfigList *config);
TR_InstConfigList *GetConfigToInstall(void);

/* The run's total of progress units, against which percentages are taken. */
void SetProgressBarTotalSize(unsigned int total);
unsigned int GetProgressBarTotalSize(void);

/* The SIGCHLD handler: installs itself again, nothing else. */
void TR_instChildHandler(int signalNumber);

/* Sets mode 0644 on directory/Application/registry; the result of that, 0
 * for a NULL directory. */
int TR_instChangeResgitryPermission(const char *directory);

#ifdef __cplusplus
}
#endif

#endif
