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
 * dialog is gone. Never returns in the child.
 * The run is one job of the shell, as any command is: the child and what
 * it starts stay in this process's group, and the terminal and the
 * signals are as the administrator left them. An interrupt, a quit, a
 * termination or a hang-up that was not ignored at start breaks the run
 * off (TR_instBreakOffRun's way; a run already ended is recorded first)
 * and then ends the process by that signal. Whatever the child and its
 * modules started comes to this process as their parents end, and a run
 * broken off ends it all; the child ends it, and itself, when this process
 * ends before the child's end line. */
int TR_instCommandLineInstall(TR_instCDinst *setup, TR_InstConfigList *config, int removeAll);

/* How a run ended, as the child's own end line tells it and both readers
 * take it: one numbering for the writer and the readers. */
enum TR_instRunEnd {
    TR_RUN_NOT_ENDED = 0,         /* no end line (yet): a run broken off */
    TR_RUN_CLEAN = 1,             /* nothing failed */
    TR_RUN_FAILED = 2,            /* something failed */
    TR_RUN_HISTORY_UNWRITTEN = 3  /* the child could not write its history
                                   * whole: its scratch is never put in place */
};

/* Whether line (without its newline) is the one with which the installer
 * child's own end closes the current run, after its history step: a word
 * drawn for the run before the fork, which nothing else in the child can
 * know, and the child's account of the run. That account (a TR_instRunEnd
 * other than TR_RUN_NOT_ENDED) for that line; TR_RUN_NOT_ENDED for any other
 * line, and always before a run. Only that line makes a run finished;
 * "# Installation completed" alone never does. The child writes it before
 * its own end: the run is recorded on it, never on the child's exit. */
int TR_instIsRunEndLine(const char *line);

/* 1 when the installer child (its process id above 0) has ended and is not
 * yet collected, so that its process id stays its own until the run ends
 * it and collects it; 0 while it runs, and for any other id. */
int TR_instChildEnded(pid_t child);

/* The end of a graphical run on the child's own end line, of the kind end
 * (a TR_instRunEnd), after which nothing the child writes counts:
 * commits its history file at once, without waiting for the child (it
 * ends in its own time; it is collected, if at all, by the process's end),
 * unless the child could not write it whole, which leaves the history
 * from before; 0 for a clean run, 1 when an error was seen (installError).
 * The destination stays locked; the end of a remove all deletes its lock
 * file. */
int TR_instSettleRun(int end);

/* A run broken off (the user declined to go on, Abort, Cancel, the pipe
 * ended early, a signal): SIGCHLD ignored from now on, the child (when its
 * process id is above 0) killed and collected, and with it whatever it and
 * its modules started, stopped or not, however they detached themselves;
 * what this process had started before the run stays. Returns once the
 * private folders of the run's archives are gone, the new history
 * discarded, so that the history from before stays (none on a first
 * installation). */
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
