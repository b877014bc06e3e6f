/*
 * Registry values (RegData) and self-registering files (SelfReg), handed to
 * the installed product's own tools (regkey, Application/bin/cmdreg) through
 * its MainWin wrapper by shell commands run in the installer child. Every
 * value pasted into a command is quoted for the shell.
 */
#ifndef TRINSTREGISTRY_H
#define TRINSTREGISTRY_H

#include <stdio.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Adds one registry value; "%d" in value becomes destination. 0 success or
 * skipped without a display (a warning line); 101 (TR_INST_ERROR) on
 * failure, after an error line. */
int TR_instRegData(const char *destination, const char *rootKey, const char *keyName,
                   const char *keyValue, const char *value, FILE *update);

/* TR_CUSTOM_INIT: collects destination + file for one cmdreg command.
 * TR_CUSTOM_REGISTRY: the first call runs the collected command once; later
 * calls, and other passes, do nothing. 0, or 101 after an error line. */
int TR_instSelfReg(const char *commonDestination, const char *destination, const char *file,
                   FILE *update, TR_CustomPass pass);

#ifdef __cplusplus
}
#endif

#endif
