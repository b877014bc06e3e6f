/* The destination page: the root destination with the free space there,
 * the chooser that changes it, and OK on to the main choice dialog. */
#ifndef CHANGEDESTINATIONCR_H
#define CHANGEDESTINATIONCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The field that shows the root destination and the label of the free
 * space; NULL while there is no destination page. */
extern Widget tfChangeDestination;
extern Widget laChangeDestinationAvailableSpace;

/* Builds the page on parent (the main top-level shell; its dialog shell
 * "dsChangeDestination", primary application modal) and returns the
 * message box mbChangeDestination, unmanaged. */
Widget CreatembChangeDestination(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
