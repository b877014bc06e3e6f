/* The maintenance dialog's widgets that other functions reach. */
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

#ifdef __cplusplus
}
#endif

#endif
