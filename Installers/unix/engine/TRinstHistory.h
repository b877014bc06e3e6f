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

/* Creates DEST/SetupFiles and writes the version, product name, product
 * version and source directory lines, replacing an earlier file. A failure
 * prints "Unable to open <path>" on standard output. */
void TR_InitHistoryFile(const char *destination, const char *productName,
                        const char *productVersion);

/* Appends one "Package "<name>" Installed" line per package of the suite. */
void TR_UpdateHistoryFile(const char *destination, TR_InstSuiteList *suite);

/* Deletes the history file; 0 on success. */
int TR_RemoveHistoryFile(const char *destination);

/* Reads the history file of destination (or, when absent and the command
 * line named no destination, one found above the setup record's source
 * directory or beside the program, whose root becomes the install root when
 * it lies in <root>/<ProductDirectory>/[SetupFiles/]) and applies it:
 * source directory, installed packages, suites and configurations (below
 * config, which may be NULL). 1 when a valid file was read, else 0; a file
 * whose source line is empty or can't be resolved is corrupt. */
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
