/* The maintenance dialog: the first page of a run against a destination
 * that holds an installation of the product. */
#ifndef MAINTENANCECR_H
#define MAINTENANCECR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The maintenance dialog's message box: NULL until the dialog is first
 * created, never cleared afterwards. The installation run and its readers
 * take it as the mark of a maintenance run. */
extern Widget mbMaintenance;

/* The widgets of the newest maintenance dialog; NULL once it is destroyed. */
extern Widget laMaintenanceWelcome;
extern Widget rcMaintenanceAddRemove;
extern Widget pbMaintenanceAddRemove;
extern Widget pbMaintenanceRemoveall;

/* Builds the dialog on parent (its dialog shell "dsMaintenance", titled
 * "<product> setup" once mapped) and returns mbMaintenance, unmanaged. */
Widget CreatembMaintenance(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
