/* Loading and calling custom-action modules. */
#ifndef TRINSTMODULE_H
#define TRINSTMODULE_H

#include <stdio.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TR_MAX_MODULES 100

/* Paths of the modules this process loaded (never deleted by the guarded
 * delete), in loading order, without repetition. */
extern char *g_szModuleList[TR_MAX_MODULES];
extern int g_iNumModulesInList;

/* Loads the module on first use (its code stays mapped for the rest of the
 * process, whoever closes the handle), calls initModule and the function;
 * the function's result, or 100 when it was not called. */
int TR_instCustomFunction(TR_InstFunctionOper *function, TR_CustomData *data, FILE *update);
int InModuleList(const char *path);
int UpdateModuleList(const char *path);

/* dlopen (lazy binding) of a shared object on the medium, refused at once
 * unless the path names a regular file (links followed): a FIFO would hold
 * the load until some writer came, a device or a directory is no shared
 * object. The handle, which the caller closes, or NULL. */
void *TR_instLoadModule(const char *path);

#ifdef __cplusplus
}

namespace trinst {

/* The update stream a module is handed for a call on update: the modules'
 * own stream on a duplicate of update's descriptor, which the module may
 * keep, close or hand to a command it starts; update itself when none can
 * be made, NULL for a NULL update. */
FILE *ModuleStreamFor(FILE *update);

/* After the call that was handed given for update: what the module left in
 * the stream reaches the pipe now, followed by a newline on update, before
 * the installer's next line, so that no line the module left unfinished
 * joins that one; and the installer's own commands (tar, the registry
 * tools) don't get the descriptor. */
void AfterModuleCall(FILE *given, FILE *update);

}  // namespace trinst
#endif

#endif
