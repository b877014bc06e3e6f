/*
 * Where the wizard's main and custom dialogs go back to: the last config
 * (the configuration whose dialog was filled most recently), a store of its
 * earlier values, one for each page entered and not yet left, and the
 * configurations' pPrevious links, which the dialogs set as they go.
 * One navigation state per process; it is never reset as a whole.
 */
#ifndef TRINSTNAVIGATION_H
#define TRINSTNAVIGATION_H

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The configuration whose main or custom dialog was filled last; NULL
 * before the first filling. The installation run checks its space. */
TR_InstConfigList *TR_InstGetLastConfig(void);

/* Entering a page: stores the last config and makes config the last
 * config; returns config. The store keeps 100 entries: a further save
 * prints "Overflow in config store" and overwrites the top entry. Every
 * filling of a main or custom dialog saves this way, except the builds on
 * going back and Select All. */
TR_InstConfigList *TR_instSetLastDlg(TR_InstConfigList *config);

/* Going back: drops the latest entry and makes the one below it the last
 * config, which it returns. With no entry stored it prints "Underflow in
 * config store" and takes the bottom slot's entry. */
TR_InstConfigList *TR_instRestoreLastDlg(void);

/* Leaving for the maintenance dialog: one restore for each configuration
 * of the chain that starts at the last config and follows pPrevious, the
 * links taken as they stand before the restores. Returns the last config
 * afterwards. */
TR_InstConfigList *TR_instRestoreLastDlgChain(void);

#ifdef __cplusplus
}
#endif

#endif
