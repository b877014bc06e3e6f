/* The callbacks of the reseller page and its confirmation. */
#ifndef RESELLERCB_H
#define RESELLERCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Map: fills the fields from the reseller information file (what it holds;
 * nothing when it can't be read). Buttons and title stay as made. */
void TR_instResellerMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* OK: the confirmation shows the three entries as typed; none is required. */
void TR_instResellerOKCB(Widget w, XtPointer clientData, XtPointer callData);
/* Exit Setup (also Escape and the window manager's Close): the exit
 * confirmation; Resume Setup leaves the page as it was. */
void TR_instResellerExitCB(Widget w, XtPointer clientData, XtPointer callData);
/* The confirmation's Map: hides the separator and Help, sets the title. */
void TR_instResellerConfirmMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* OK: writes the three entries to the reseller information file (a file
 * that can't be written holds nothing up), then the destination page takes
 * the page's place. */
void TR_instResellerConfirmOKCB(Widget w, XtPointer clientData, XtPointer callData);
/* Change (also Escape and the window manager's Close): back to the page
 * with the entries as typed; nothing is written. */
void TR_instResellerConfirmChangeCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
