/* The closing dialogs of a graphical run: the preferences migration and the
 * view-log dialog. */
#ifndef VIEWLOGCB_H
#define VIEWLOGCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the preferences migration, then (unless the setup description says
 * NoDisplayLog) the view-log dialog on w; returns after its Done. */
void TR_instPopupAfterMoveDataDialogs(Widget w);

/* The modal view-log dialog on w: returns after Done (or Escape, or the
 * window manager's Close), the dialog destroyed. */
void TR_instPopupViewlog(Widget w);

/* Map: hides Cancel, Help and the separator, titles the window. */
void TR_instViewlogMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* View Log: the log viewer over w's shell; returns after the viewer's Done. */
void TR_instViewlogCB(Widget w, XtPointer clientData, XtPointer callData);
/* Done: ends the dialog's wait. */
void TR_instViewlogDoneCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
