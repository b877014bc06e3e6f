/* Filling the custom options dialog for a page: its rows, description,
 * folder, space fields and counters. */
#ifndef TRINSTCUSTOMFILL_H
#define TRINSTCUSTOMFILL_H

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Enters the page (a custom dialog configuration): saves the last config,
 * makes the page the last config and builds the dialog mbCustom for it. */
void TR_instUISetCustomDlg(TR_InstConfigList *page);

/* Builds the dialog again for the page that is the last config, without a
 * save: after Select All, and on going back, where the restore has made the
 * page the last config already. */
void TR_instRebuildCustomDlg(void);

#ifdef __cplusplus
}
#endif

#endif
