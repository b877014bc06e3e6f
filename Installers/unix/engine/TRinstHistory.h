/*
 * The history file DEST/SetupFiles/.<name>.his: which product version was
 * installed from which source, and which packages are installed. The
 * installer child writes it during a run; the installer reads it at start and
 * whenever a destination is chosen, and a valid one switches to maintenance.
 */
#ifndef TRINSTHISTORY_H
#define TRINSTHISTORY_H

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* First line of every history file: "HistoryFileVersion 2". */
extern const char *const g_cHistoryVersion;
extern const int g_iHistoryVersion;

/* A run writes its history into the scratch file DEST/SetupFiles/NAME.new;
 * TR_instCommitHistoryFile puts it in place once the run is known to have
 * ended without an error, so a failed or interrupted run leaves the history
 * file that was there before (none on a first installation). */

/* Creates DEST/SetupFiles and writes the version, product name, product
 * version and source directory lines into a new scratch file (a stale one is
 * removed first; only a regular file is made, never through a link). A
 * failure prints "Unable to open <path>" on standard output and leaves no
 * scratch file. */
void TR_InitHistoryFile(const char *destination, const char *productName,
                        const char *productVersion);

/* Appends one "Package "<name>" Installed" line per package of the suite to
 * the scratch file; it is never created here. A failure prints as above and
 * removes the scratch file, so that the commit fails. */
void TR_UpdateHistoryFile(const char *destination, TR_InstSuiteList *suite);

/* Deletes the history file; 0 on success. */
int TR_RemoveHistoryFile(const char *destination);

/* Ends a run that reached its end: renames the scratch file over the
 * history file; for removeAll, a scratch file that names no package deletes
 * the history file instead, and without a scratch file (the child of a
 * remove all that removed everything deletes the history itself) a history
 * file that is gone counts as done. Only a regular scratch file counts. 0 on
 * success; otherwise -1 after "Error: can't update the history file <path>"
 * on standard error. */
int TR_instCommitHistoryFile(const char *destination, int removeAll);

/* Ends a run that was broken off: deletes the scratch file (a regular file
 * only; a directory, FIFO or link planted there is left alone), the history
 * stays. */
void TR_instDiscardHistoryFile(const char *destination);

/* Takes the lock of the destination for a run: DEST/SetupFiles/NAME.lock
 * (SetupFiles made when missing; the installer's own regular file with one
 * name, mode 0600, set so when found otherwise, so that no other user can
 * open it; anything else there, a link, a FIFO, another user's file or one
 * with a second name, is removed unopened and a new file made), locked
 * exclusively without waiting by a lock of the open file (flock), which no
 * other descriptor of the file releases. The descriptor is close-on-exec,
 * and no process the caller forks from then on holds the lock (its copy of
 * the descriptor there names /dev/null); the caller closes it to release
 * the lock. The descriptor, or -1 with errno set: EWOULDBLOCK while
 * another open file holds the lock (another run, or this process itself),
 * EISDIR for a folder at the path. */
int TR_instLockDestination(const char *destination);

/* Deletes the lock file of the destination (remove all, at its end, while
 * it holds the lock). 0 on success or when there is none, else -1. */
int TR_instRemoveDestinationLock(const char *destination);

/* Reads the history file of destination (or, when absent and the command
 * line named no destination, one found above the setup record's source
 * directory or beside the program, whose root becomes the install root when
 * it lies in <root>/<ProductDirectory>/[SetupFiles/]) and applies it:
 * source directory, installed packages, suites and configurations (below
 * config, which may be NULL). 1 when a valid file was read, else 0; a file
 * whose source line is empty or can't be resolved is corrupt. Only the
 * installer's own file is read: a regular file with one name, owned by the
 * running user (or, for a user other than root, by root), not writable by
 * group or others, whose folders are reached from the root without a link
 * of another user; anything else there gives 0 with nothing read and is
 * named by trinst::HistoryRefusal (TRinstHistoryInternal.h). Its own file
 * that can't be opened for writing too counts as absent. */
int TR_UpdateSuiteHistory(TR_instCDinst *setup, TR_InstConfigList *config,
                          TR_InstSuiteList *suites, const char *destination,
                          const char *productName, const char *productVersion);

/* Compares the leading integers of the two versions; when they differ shows
 * an older/newer-version box (printed without a display). Always 1. */
int CompareProductVersions(const char *productName, const char *current,
                           const char *installedLine);

/* Sets trInstalled and trSelected of config and of every configuration
 * below it (custom dialog children) to state. */
void TR_instResetAllConfig(TR_instCDinst *setup, TR_InstConfigList *config,
                           TR_instSuiteState state);

/* Marks (both states = state) every suite configuration of suite below
 * config and the custom dialogs above them, and the suite's packages as
 * installed. 1 when one was found below a custom dialog or config itself is
 * one; 0 otherwise (a main dialog walks on along pNext and answers 0). */
int TR_instFindAndMarkConfig(TR_instCDinst *setup, TR_InstConfigList *config,
                             TR_InstSuiteList *suite, TR_instSuiteState state);

#ifdef __cplusplus
}
#endif

#endif
