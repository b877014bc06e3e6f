/* The welcome page: the first page of a first installation. */
#ifndef WELCOMECR_H
#define WELCOMECR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The welcome line in its frame and the notice below it; NULL while there
 * is no welcome page, cleared the moment their widget is destroyed. */
extern Widget laWelcomeTop;
extern Widget laWelcomeMiddle;

/* Builds the page on parent (its dialog shell keeps the toolkit's name
 * "xmDialogShell") with the welcome line naming the product, and returns
 * the message box mbWelcome, unmanaged. */
Widget CreatembWelcome(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
