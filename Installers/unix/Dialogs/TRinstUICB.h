/* The openers of the wizard's choice dialogs. */
#ifndef TRINSTUICB_H
#define TRINSTUICB_H

#include <X11/Intrinsic.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the custom options dialog for the custom dialog configuration
 * clientData: destroys the shell of w (none for a NULL w), builds the
 * dialog on the main top-level shell (its counters only in maintenance,
 * TR_instInstallationMode 1), links the configuration's pPrevious to the
 * last config, enters it and shows the dialog. Registered on main dialog
 * buttons; the maintenance dialog's Add/Remove... calls it with no widget
 * and configuration 2. A configuration of another kind is refused on
 * standard error and nothing changes. */
void TR_instConfigureCustomDlgCB(Widget w, XtPointer clientData, XtPointer callData);

/* Shows the main dialog of config (a main dialog configuration that is
 * already the last config) on topLevel again: created, filled without a
 * save and managed. The way back from a custom dialog page to the main
 * dialog it came from. Until the main dialog is built, no page can lead
 * there: the body says so in a box and ends the process with status 1. */
void TR_instRebuildMainDlg(Widget topLevel, TR_InstConfigList *config);

#ifdef __cplusplus
}
#endif

#endif
