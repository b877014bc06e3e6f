/* The welcome page's callbacks. */
#ifndef WELCOMECB_H
#define WELCOMECB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets laWelcomeTop to "Welcome to the "<product>" setup program.". */
void TR_instWelcomeCreateLabelCB(Widget w, XtPointer clientData, XtPointer callData);
/* Sets the notice, titles the window "<product> setup", hides Help. */
void TR_instWelcomeMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* Continue: the licence agreement takes the page's place. */
void TR_instWelcomeContinueCB(Widget w, XtPointer clientData, XtPointer callData);
/* Exit Setup (also Escape and the window manager's Close): the exit
 * confirmation; Resume Setup keeps the page. */
void TR_instWelcomeExitCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}

namespace trinst {
// The notice under the welcome line: nine lines in the compound-string
// syntax, each but the last followed by a line break.
extern const char kWelcomeNotice[];
}  // namespace trinst
#endif

#endif
