/* Widget creation of the progress dialog and the widgets other functions
 * reach. */
#ifndef PROGRESSCR_H
#define PROGRESSCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The progress dialog's message box while it exists (NULL before the run
 * creates it and once "# Pass Installation completed" destroyed it); its
 * userData holds the installer child's process id. */
extern Widget mbProgress;
/* The bar, the current-file line and the action line; NULL while the
 * dialog does not exist. */
extern Widget daProgress;
extern Widget laProgressDestination;
extern Widget laProgressAction;

/* Builds the dialog (dialog shell dsProgress, message box mbProgress) on
 * parent, unmanaged: the message box. Sets daProgress,
 * laProgressDestination and laProgressAction, which are cleared when the
 * dialog is destroyed (mbProgress is the caller's). */
Widget CreatembProgress(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
