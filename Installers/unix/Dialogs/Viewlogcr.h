/* Widget creation of the view-log dialog. */
#ifndef VIEWLOGCR_H
#define VIEWLOGCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the dialog (dialog shell dsViewlog, message box mbViewlog with its
 * Done button and View Log) on parent, unmanaged: the message box. */
Widget CreatembViewlog(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
