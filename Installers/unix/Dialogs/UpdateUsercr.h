/*
 * Widget creation of the user-account update dialog: the dialog itself and
 * the user list that its Select User button pops up, and the unit's own
 * text conversion.
 */
#ifndef UPDATEUSERCR_H
#define UPDATEUSERCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The widgets that the callbacks reach; each is NULL until it is created
 * and again from the moment it is destroyed. */
extern Widget txUpdateUserUsername;    /* the chosen name, not editable */
extern Widget pbUpdateUserSelectUser;
extern Widget listUpdateUserUsernames; /* the user list */
extern Widget ExistingUser;            /* the user list's scrolled window */

/* The dialog "Update User" on a dialog shell of parent: the message box
 * mbUpdateUser (Update, Continue; a window manager's Close answers as
 * Continue), not yet managed. */
Widget CreatembUpdateUser(Widget parent);

/* The empty user list in its scrolled window swUpdateUserUserList below
 * parent (the list window's shell); the list is managed, the scrolled
 * window is not. */
Widget CreateswUpdateUserUserList(Widget parent);

/* Converts the text from "String" to to_type. "String": the text itself.
 * "XmStringTable": one compound string per line and no terminating entry
 * (caller frees each and the array with XtFree); NULL with *success 0 for an
 * empty or missing text. Any other type: the value converted into to_size
 * bytes (1, 2, otherwise 4; 0 means the length of the text), zero-extended;
 * when the converter wants another size, the address of a new buffer of
 * that size holding the value (caller frees with XtFree). *success is the
 * toolkit's result; the result is NULL when it is 0. */
XtPointer MAIN_CONVERT(Widget w, const char *from_string, const char *to_type, int to_size,
                       Boolean *success);

#ifdef __cplusplus
}
#endif

#endif
