/* The licence-agreement page: the text of "eula.txt" beside the setup
 * description, accepted or declined. */
#ifndef EULACR_H
#define EULACR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The agreement's text; NULL while there is no such page. */
extern Widget txEULA;

/* Builds the page on parent (its dialog shell "dsEULA", titled "End User
 * License Agreement", full application modal) and returns the message box
 * mbEULA, unmanaged; the text is loaded when it is mapped. */
Widget CreatembEULA(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
