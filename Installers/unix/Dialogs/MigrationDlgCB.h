/* Callbacks of the preferences migration dialog, its folder chooser, and
 * the migration that runs after the installation. */
#ifndef MIGRATIONDLGCB_H
#define MIGRATIONDLGCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* After an installation: when the dialog's Ok asked for it, runs the
 * installed "Application/bin/lum -migrate <folder>" in the destination
 * directory and tells the outcome in a box under w's shell. 1 when there was
 * nothing to do or the migration succeeded (a later call does nothing), 0
 * when it failed (the folder is kept). */
int DoMigrate(Widget w);

/* Creation: fills the list with the folders of the scan (the first one
 * selected and kept as the folder to migrate); puts the list's selected item
 * into the path field; puts the default user folder into its field. */
void OnListCreate(Widget w, XtPointer clientData, XtPointer callData);
void OnCreateTextFieldPathCreate(Widget w, XtPointer clientData, XtPointer callData);
void OnTextFieldUserRootCreate(Widget w, XtPointer clientData, XtPointer callData);

/* Map: the preferences part follows the toggle (unset at first), the path
 * field shows the folder to migrate, the window is titled "<product> setup". */
void OnMigrationDlgMap(Widget w, XtPointer clientData, XtPointer callData);
/* The toggle: the description, list, path field and Browse follow it. */
void OnToggleMigrateValueChanged(Widget w, XtPointer clientData, XtPointer callData);
/* A list item chosen: into the path field. */
void OnListBrowseSelect(Widget w, XtPointer clientData, XtPointer callData);

/* Browse beside the path field: the chooser takes only a folder that holds
 * preferences; a chosen folder that the list lacks (after Cancel, the path
 * field's) is added, selected and shown in the path field; a listed one
 * leaves the list and the field as they are. */
void OnBrowseButton(Widget w, XtPointer clientData, XtPointer callData);
/* Browse beside the user folder: the chooser takes an existing folder or
 * one it may create; it becomes the default user folder. */
void OnUserRootBrowseButton(Widget w, XtPointer clientData, XtPointer callData);
/* Ok: remembers whether (and which folder) to migrate, then starts the
 * installation of GetConfigToInstall() (the dialog stays when a check
 * refuses). */
void OnOkButton(Widget w, XtPointer clientData, XtPointer callData);
/* Exit Setup (also Escape and the window manager's Close): the exit
 * confirmation. */
void OnExitSetupButton(Widget w, XtPointer clientData, XtPointer callData);

/* The modal folder chooser below parent (a shell), started in start when
 * that is a folder (else the working directory, else "/var/tmp"), its text
 * preset to start. Cancel (Escape, the window manager's Close) ends it; its
 * OK runs ok, which ends it only when it accepts the choice. Returns once it
 * is gone. One chooser at a time. */
void _BrowseDialog(Widget parent, const char *start, XtCallbackProc ok);
void _OnBrowseDialogCancel(Widget w, XtPointer clientData, XtPointer callData);
void _OnBrowseDialogPrefPathOk(Widget w, XtPointer clientData, XtPointer callData);
void _OnBrowseDialogUserRootOk(Widget w, XtPointer clientData, XtPointer callData);

/* Attached to nothing; they do nothing. */
void OnToggleMigrateCreate(Widget w, XtPointer clientData, XtPointer callData);
void OnToggleMigrate(Widget w, XtPointer clientData, XtPointer callData);
void OnMigrationShellCreate(Widget w, XtPointer clientData, XtPointer callData);
void OnMigrateButton(Widget w, XtPointer clientData, XtPointer callData);
void OnSkipButton(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
