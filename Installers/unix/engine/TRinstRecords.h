/*
 * Appending and freeing below the record functions of TRcfunc.h, shared by
 * the record functions and the parser (which builds a record completely and
 * links it only once its line has succeeded).
 */
#ifndef TRINSTRECORDS_H
#define TRINSTRECORDS_H

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Appends a new node for the package at the tail. 0, or -1 when memory runs
 * out (the list is unchanged then). */
int TR_instAppendPackageNode(TR_InstPackageNode **head, TR_InstPackageNode **tail,
                             TR_InstPackage *package);
/* Links the operation behind the package's last one. */
void TR_instAppendOper(TR_InstPackage *package, TR_InstOper *oper);
/* Links the configuration behind the last one of the record's list. */
void TR_instAppendConfig(TR_instCDinst *setup, TR_InstConfigList *config);
/* Frees the nodes of a list, not the packages. */
void TR_instFreePackageNodes(TR_InstPackageNode *node);

#ifdef __cplusplus
}
#endif

#endif
