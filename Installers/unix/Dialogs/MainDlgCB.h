/* The main choice dialog's callbacks. */
#ifndef MAINDLGCB_H
#define MAINDLGCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Shows the free space of the destination and the root destination,
 * titles the window "<product> setup". */
void TR_instMainDlgMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* Cancel (also Escape and the window manager's Close): back to the main
 * dialog this one came from, or, on the first, the exit confirmation.
 * Without a dialog filled the process ends with status 1. */
void TR_instMainDlgExitCB(Widget w, XtPointer clientData, XtPointer callData);
/* The button of a suite configuration (clientData): installs that suite,
 * whatever its line declares, after the checks of space and of something
 * to change; when one refuses, the dialog stays as it was. Any other
 * clientData: "Error: can only install suites", status 1. */
void TR_instMainDlgInstallationCB(Widget w, XtPointer clientData, XtPointer callData);
/* Change Destination: the destination chooser; then the dialog shows the
 * (new) destination, or the maintenance dialog takes its place, the
 * navigation going back over every dialog of the way. */
void TR_instMainDlgChangeFolderCB(Widget w, XtPointer clientData, XtPointer callData);
/* Does nothing; nothing attaches it. */
void TR_instExitCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
