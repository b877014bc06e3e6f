/* The reseller page and its confirmation. */
#ifndef RESELLERCR_H
#define RESELLERCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The page's fields; NULL while there is no page. */
extern Widget txResellerName;
extern Widget txResellerPhone;
extern Widget txResellerEmail;
/* The confirmation's entries; NULL while there is no confirmation. */
extern Widget laResellerConfirmName;
extern Widget laResellerConfirmPhone;
extern Widget laResellerConfirmEmail;

/* Builds the page on parent (the main top-level shell): dialog shell
 * "dsReseller", titled "Trevalis|LUM setup" for good, holding the message
 * box mbReseller (OK, Cancel "Exit Setup"), its text and the fields Name,
 * Phone and Email. The box, unmanaged; the caller manages it. */
Widget CreatembReseller(Widget parent);

/* Builds the confirmation on the page's dialog shell: dsResellerConfirm
 * holding mbResellerConfirm (full application modal; OK, Cancel "Change")
 * with the entries' labels, empty until set. The box, unmanaged. */
Widget CreatembResellerConfirm(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
