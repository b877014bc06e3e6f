/* The setup description parser ("cdinst.dat"). */
#ifndef TRINSTPARSE_H
#define TRINSTPARSE_H

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the file into a new record (freed with TR_instFreeCDinst); NULL on
 * any failure, after the messages. progress, when given, is called once per
 * body line. */
TR_instCDinst *TR_instReadCDinst(const char *path, void (*progress)(void));

#ifdef __cplusplus
}
#endif

#endif
