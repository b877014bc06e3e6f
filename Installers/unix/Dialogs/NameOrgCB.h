/* The callbacks of the name and organization page and its confirmation. */
#ifndef NAMEORGCB_H
#define NAMEORGCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Map: hides the separator and Help, titles the page "<product> setup" and
 * fills the fields from the user information file (what it holds; nothing
 * when it can't be read). */
void TR_instNameOrgMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* OK: a name that is empty or blanks only is refused with the box "A name
 * is required"; otherwise the confirmation shows both entries as typed. */
void TR_instNameOrgOKCB(Widget w, XtPointer clientData, XtPointer callData);
/* Exit Setup (also Escape and the window manager's Close): the exit
 * confirmation; Resume Setup leaves the page as it was. */
void TR_instNameOrgExitCB(Widget w, XtPointer clientData, XtPointer callData);
/* The confirmation's Map: hides the separator and Help, sets the title. */
void TR_instNameOrgConfirmMapCB(Widget w, XtPointer clientData, XtPointer callData);
/* OK: writes name and organization to the user information file (a file
 * that can't be written holds nothing up), then the reseller page takes
 * the page's place. */
void TR_instNameOrgConfirmOKCB(Widget w, XtPointer clientData, XtPointer callData);
/* Change (also Escape and the window manager's Close): back to the page
 * with the entries as typed; nothing is written. */
void TR_instNameOrgConfirmChangeCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
