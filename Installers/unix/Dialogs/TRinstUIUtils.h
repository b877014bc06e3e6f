/* Utilities shared by the dialogs and the graphical side of the engine. */
#ifndef TRINSTUIUTILS_H
#define TRINSTUIUTILS_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Titles the shell of w (w itself when it is a shell) "<product> setup"
 * with the product name of the setup description (" setup" without one);
 * the map callbacks of the wizard's pages call it. Nothing for NULL. */
void TR_instSetWindowTitle(Widget w);

/* Modal directory chooser, titled "Locate <file>", for the directory that
 * holds the missing file; starts in the directory that contains dir. OK on a
 * directory holding file stores a copy of it at *newDir (caller frees with
 * free()); Cancel leaves *newDir as it was. Needs the main top-level shell.
 * One browser at a time. */
void TR_instBrowseForSource(const char *file, char **newDir, const char *dir);

/* The browser's OK and Cancel callbacks. */
void TR_BrowseSourceOkCB(Widget w, XtPointer clientData, XtPointer callData);
void TR_BrowseSourceExitCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
