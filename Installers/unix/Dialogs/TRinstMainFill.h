/* Filling the main choice dialog for a configuration: its rows of big
 * buttons, their texts, icons and callbacks, and its Cancel label. */
#ifndef TRINSTMAINFILL_H
#define TRINSTMAINFILL_H

#include <X11/Intrinsic.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Enters the page: saves the last config, makes config the last config and
 * fills the freshly created main dialog w (its message box) for config:
 * one row for each child id (suite, custom dialog or main dialog
 * configuration), the rest hidden. A row whose configuration is missing or
 * of no kind a row can show ends the process with status 1 after "Error:
 * bad configuration file" on standard error. The caller manages it. */
void TR_instUISetMainDlg(Widget w, TR_InstConfigList *config);

/* The same filling without the save: on going back, where the restore has
 * made config the last config already. */
void TR_instFillMainDlg(Widget w, TR_InstConfigList *config);

#ifdef __cplusplus
}

namespace trinst {
// Whether config can be shown as a main dialog: a configuration with
// dialog data (a main dialog, or a custom dialog taken as one).
bool ShowsAsMainDlg(const TR_InstConfigList *config);
}  // namespace trinst
#endif

#endif
