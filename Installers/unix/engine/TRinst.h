/*
 * The installer context (product, directories, history file name) and the
 * command line. Directory accessors return static buffers of TR_PATH_MAX + 1
 * bytes that their next call overwrites: callers copy what they keep.
 */
#ifndef TRINST_H
#define TRINST_H

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* "cdinst.dat": the setup description beside the program when -from names
 * none. */
extern const char defaultCdinstFile[];

/* "" when no setup description is loaded or the value is unset. */
const char *TR_instGetProductName(void);
const char *TR_instGetProductVersion(void);

char *TR_instGetRunningDirectory(void);
char *TR_instGetCdinstDirectory(void);

char *GetSourceDirectory(TR_instCDinst *setup);
char *TR_instGetSourceDirectory(void);
/* Replaces the record's source directory (absolute); exits 1 on failure.
 * Returns the stored copy, owned by the record. */
char *TR_instSetSourceDirectory(const char *directory);

char *GetRootDestinationDirectory(TR_instCDinst *setup);
char *TR_instGetRootDestinationDirectory(void);
char *GetDestinationDirectory(TR_instCDinst *setup);
char *TR_instGetDestinationDirectory(void);
char *TR_instGetCommonDestinationDirectory(void);
char *TR_instGetHistoryFile(void);

/* 1 when the command line named a root destination (-dest), which is then
 * never replaced by one found with an earlier installation's history. */
int TR_instDestinationGiven(void);

/* Takes the command line. Returns 0 for a graphical run with both results
 * set to new texts the caller owns; every other case (errors, -v, -cmdline,
 * a destination or setup description path holding a newline) ends the
 * process inside. */
int TR_instProcessArgs(int argc, char **argv, char **setupPath, char **destination);

#ifdef __cplusplus
}
#endif

#endif
