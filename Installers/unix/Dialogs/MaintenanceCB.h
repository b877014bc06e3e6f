/* The maintenance dialog's callbacks and the marks it puts on the
 * configuration tree of configuration 2, the root of maintenance. */
#ifndef MAINTENANCECB_H
#define MAINTENANCECB_H

#include <X11/Intrinsic.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 in a first installation, 1 once the user has chosen to add and remove
 * components of an earlier one. */
extern int TR_instInstallationMode;

/* Sets the welcome label's text, naming the product. */
void TR_instMaintenanceWelcomeCreateCB(Widget w, XtPointer clientData, XtPointer callData);
/* Hides OK and Help, gives the two action buttons one width, titles the
 * window "<product> setup". */
void TR_instMaintenanceMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* Exit Setup (also Escape and the window manager's Close): asks the exit
 * confirmation. */
void TR_instMaintenaceExitCB(Widget w, XtPointer clientData, XtPointer callData);
/* Add/Remove...: every choice below configuration 2 starts from what is
 * installed, and the custom options dialog opens for it as the maintenance
 * page (with the counters of components to add and to remove). A setup
 * description whose configuration 2 is missing or no custom dialog says so
 * in a box and the dialog stays. */
void TR_instMaintenanceAddRemoveCB(Widget w, XtPointer clientData, XtPointer callData);
/* Remove all: after "Yes" to its question, deselects the tree of
 * configuration 2 and starts the run that removes everything. A
 * configuration 2 of another kind says so in a box and the dialog stays. */
void TR_instMaintenanceRemoveallCB(Widget w, XtPointer clientData, XtPointer callData);
/* Reinstalls the suites of configuration 2; nothing carries it. */
void TR_instMaintenanceReinstallCB(Widget w, XtPointer clientData, XtPointer callData);

/* Makes Add/Remove... of the newest maintenance dialog insensitive when
 * configuration 2 is a custom dialog whose only entry is a suite: there is
 * nothing to choose. Call after creating the dialog, before managing it. */
void TR_DisableAddButtonIfNecessary(void);

/* trSelected := value for config and, through custom dialogs, every
 * configuration below it; the custom dialogs on the way count as
 * installed. A missing configuration prints "Error in SetSelectedFlafs" and
 * is skipped. Entries are followed only downwards in id, so no walk loops. */
void SetSelectedFlags(TR_InstConfigList *config, TR_instSuiteState value);

/* trSelected := trInstalled for every configuration below config, through
 * nested custom dialogs (config itself keeps its state): the user's earlier
 * choices there are undone. Entries that name nothing are passed over. */
void TR_instRestoreSelectedFlags(TR_InstConfigList *config);

/* The installed state of every suite configuration at or below config,
 * with its suite and the suite's packages, becomes value. A missing
 * configuration prints "Error in SetInstalledFlags" and is skipped. */
void SetInstalledFlags(TR_InstConfigList *config, TR_instSuiteState value);

#ifdef __cplusplus
}

namespace trinst {
// The maintenance dialog as the first page of a maintenance road: created
// on parent (mbMaintenance), Add/Remove... made insensitive where
// configuration 2 leaves nothing to choose, shown.
void ShowMaintenance(Widget parent);
}  // namespace trinst
#endif

#endif
