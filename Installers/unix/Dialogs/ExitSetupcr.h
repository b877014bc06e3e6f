/* Widget creation of the exit confirmation, its interrupted and completion
 * boxes and the older exit form. Each returns its top widget unmanaged. */
#ifndef EXITSETUPCR_H
#define EXITSETUPCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The confirmation: "Resume Setup" (OK) and "Exit Setup" (Cancel). */
Widget CreatembExitSetup(Widget parent);
/* The box saying that setup was interrupted; its OK ends the program. */
Widget CreatembExitSetupFinish(Widget parent);
/* A completion box that nothing creates. */
Widget CreatembExitSetupComplete(Widget parent);
/* An older exit form that nothing creates, with its labels below. */
Widget CreatefoExit(Widget parent);

extern Widget laExitStatus;
extern Widget laExitMessage;
extern Widget laExitPicture;

#ifdef __cplusplus
}
#endif

#endif
