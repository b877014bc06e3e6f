/* The licence-agreement page's callbacks. */
#ifndef EULACB_H
#define EULACB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads "eula.txt" from the "SetupFiles" folder beside the setup
 * description into txEULA (plain text) and hides Help and the separator. A
 * file that can't be read says so ("Error: could not read <path>") in a box
 * whose "Exit setup" ends the process with status 1. */
void TR_instEULAMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* I ACCEPT: the name and organization page takes this page's place when the
 * setup description asks for user information (bUserOrgRes), else the
 * destination page. */
void TR_instEULAAcceptCB(Widget w, XtPointer clientData, XtPointer callData);
/* I DECLINE: the process ends with status 0 at once. Escape, which reaches
 * this callback as the box's Cancel key, asks the exit confirmation instead,
 * as on every other page: a stray key must not end the setup as if it had
 * succeeded. */
void TR_instEULADeclineCB(Widget w, XtPointer clientData, XtPointer callData);
/* Does nothing; nothing attaches it. */
void TR_instEULADestroyCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}

namespace trinst {
// The window manager's Close of the page: the exit confirmation over it.
void EULACloseCB(Widget w, XtPointer clientData, XtPointer callData);
}  // namespace trinst
#endif

#endif
