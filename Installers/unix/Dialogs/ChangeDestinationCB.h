/* The destination page's callbacks and the destination chooser, which the
 * main choice dialog's Change Destination uses too. */
#ifndef CHANGEDESTINATIONCB_H
#define CHANGEDESTINATIONCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The modal destination chooser over shell: a file selection box of
 * folders that opens in the root destination (or the working directory
 * while that does not exist) with the root destination as its selection.
 * Returns when it has closed: on Cancel (also Escape and the window
 * manager's Close) nothing has changed; an accepted folder (a relative one
 * taken below the working directory, a missing one created after a
 * question) has become the root destination. A folder that holds an
 * earlier installation asks whether to run in maintenance mode: Yes closes
 * the chooser with TR_instInstallationMode 1 and the installation's history
 * applied; No undoes what reading that history changed (installed marks,
 * source directory, a root found elsewhere) and keeps the chooser open. */
void TR_instChangeDestination(Widget shell);

/* Hides Help, shows the root destination and its free space, titles the
 * window "<product> setup". */
void TR_instChangeDestinationMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* OK: the main choice dialog of configuration 1 (without a way back) takes
 * the page's place. Without configuration 1 a box says the setup
 * description is incomplete and its "Exit Setup" ends with status 1. */
void TR_instChangeDestinationOKCB(Widget w, XtPointer clientData, XtPointer callData);
/* Exit Setup (also Escape and the window manager's Close): the exit
 * confirmation; Resume Setup keeps the page. */
void TR_instChangeDestinationExitCB(Widget w, XtPointer clientData, XtPointer callData);
/* Change Destination: the chooser; then the page shows the (new) root
 * destination, or gives way to the maintenance dialog. */
void TR_instChangeDestinationActivateCB(Widget w, XtPointer clientData, XtPointer callData);
/* The chooser's OK and Cancel. */
void TR_instChangeDestinationBrowseOkCB(Widget w, XtPointer clientData, XtPointer callData);
void TR_instChangeDestinationBrowseCancelCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
