/* The preferences migration dialog, which custom-action modules open once
 * the configuration to install has been chosen; nothing inside the
 * installer creates it. */
#ifndef MIGRATIONDLGCR_H
#define MIGRATIONDLGCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The widgets the callbacks reach; NULL once destroyed. */
extern Widget textFieldUserRoot;
extern Widget toggleButtonMigrate;
extern Widget labelDescription2;
extern Widget migrationList;
extern Widget textFieldPath;
extern Widget pushButtonBrowse;

/* Builds the dialog on parent: the form "migrationDlg" in its dialog shell
 * "migrationShell", unmanaged (the caller manages it), its list filled with
 * the folders below $HOME/Trevalis that hold preferences. Its Ok starts the
 * installation of GetConfigToInstall(); Exit Setup, Escape and the window
 * manager's Close ask the exit confirmation. */
Widget CreatemigrationDlg(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
