/*
 * The user-account update: a modal dialog that copies the product's user
 * environment file "LUM_FILE" from the installation's directory into the
 * homes of chosen users, each copy belonging to its user. Nothing inside the
 * installer calls it; custom-action modules do, with their pTls and pDest.
 */
#ifndef UPDATEUSERCB_H
#define UPDATEUSERCB_H

#include <X11/Intrinsic.h>
#include <sys/types.h>

#include "TRinstFileUtils.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The modal loop's flag: 0 while the dialog runs, 1 once it is to end. */
extern int UpdateUserExit;
/* The directory that holds "LUM_FILE", as TR_instUpdateUser was given it. */
extern char destinationDirectory[TR_PATH_MAX + 1];

/* Shows the dialog on parent for the file destination/LUM_FILE and returns
 * when it ends (Continue, Escape or the window manager's Close). Without a
 * parent, or with a destination longer than TR_PATH_MAX, it says so on
 * standard error and returns at once. */
void TR_instUpdateUser(Widget parent, const char *destination);

/* Select User: the sorted list of the local and NIS user names in a window
 * of its own that holds the input until a name is chosen; a box when there
 * are none. Ends the program with status 1 when the list can't be built on
 * disk. */
void UpdateUserSelectUserCB(Widget w, XtPointer client_data, XtPointer call_data);
/* The list's single selection: the name into the field, the list window
 * destroyed. */
void user_sel_name_ok(Widget w, XtPointer client_data, XtPointer call_data);
/* Update: copies the file for the named user and says how it went. */
void UpdateUserUpdateCB(Widget w, XtPointer client_data, XtPointer call_data);
/* Continue: ends the modal loop. */
void UpdateUserContinueCB(Widget w, XtPointer client_data, XtPointer call_data);

/* 1 when "/usr/bin/ypwhich" names a NIS server, else 0. */
int check_if_yp(void);

/* Copies trLocation/LUM_FILE into the directory account as the user uid of
 * group gid would (root takes on that identity for it), never through a
 * link, and gives the copy to uid and gid. 0 when done; -1 after the cause on
 * standard error. */
int copy_trevalis_file(const char *account, const char *trLocation, uid_t uid, gid_t gid);

/* The "value" of a text widget. get_value copies at most TR_PATH_MAX bytes
 * of it and a NUL into buf. */
void set_value(Widget w, const char *pt);
void get_value(Widget w, char *buf);

/* Help: the online help address in the browser. UpdateUserCopyTrevalisCB
 * returns call_data and does nothing else. Nothing attaches either. */
void UpdateUserHelpCB(Widget w, XtPointer client_data, XtPointer call_data);
XtPointer UpdateUserCopyTrevalisCB(Widget w, XtPointer client_data, XtPointer call_data);

#ifdef __cplusplus
}
#endif

#endif
