/* The openers of the wizard's choice dialogs and the way back to a main
 * dialog. */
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

/* Opens the main dialog of the main dialog configuration clientData in
 * place of the main dialog shown (its shell destroyed), on w's top-level
 * shell: Cancel leads back, the configuration's pPrevious is linked to the
 * last config, it is entered and shown. Registered on main dialog buttons.
 * A configuration of another kind is refused on standard error and nothing
 * changes. */
void TR_instConfigureMainDlgCB(Widget w, XtPointer clientData, XtPointer callData);

/* Shows the main dialog of config (a main dialog configuration that is
 * already the last config) on topLevel again: created, filled without a
 * save and managed. The way back to a main dialog from a custom dialog page
 * and from a nested main dialog. */
void TR_instRebuildMainDlg(Widget topLevel, TR_InstConfigList *config);

#ifdef __cplusplus
}
#endif

#endif
