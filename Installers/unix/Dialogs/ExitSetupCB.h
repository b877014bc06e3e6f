/* The exit confirmation that every page asks before any file is changed. */
#ifndef EXITSETUPCB_H
#define EXITSETUPCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Asks "Are you sure you want to Exit?", with message (or none) on a line
 * of its own, in a box over shell (the calling page's dialog shell), and
 * waits. Resume Setup, Escape or the window manager's Close return 1 and
 * the page takes input again. Exit Setup shows that setup was interrupted
 * (product heads that text), and its OK ends the program with status 10.
 * One confirmation at a time: a call while one is open returns 1 at once. */
int TR_exitSetupConfirmation(Widget shell, const char *message, const char *product);

void ExitSetupResumeCB(Widget w, XtPointer clientData, XtPointer callData);
void ExitSetupExitCB(Widget w, XtPointer clientData, XtPointer callData);
void ExitSetupFinishCB(Widget w, XtPointer clientData, XtPointer callData);
/* The completion box's OK: does nothing. */
void ExitSetupCompleteCB(Widget w, XtPointer clientData, XtPointer callData);
/* The older exit form's buttons: do nothing. */
void TR_instExitExitCB(Widget w, XtPointer clientData, XtPointer callData);
void TR_instExitResumeCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
