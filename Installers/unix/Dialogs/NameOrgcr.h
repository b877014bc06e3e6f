/* The name and organization page and its confirmation. */
#ifndef NAMEORGCR_H
#define NAMEORGCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The page's fields; NULL while there is no page. */
extern Widget txNameOrgName;
extern Widget txNameOrgOrg;
/* The confirmation's entries; NULL while there is no confirmation. */
extern Widget laNameOrgConfirmName;
extern Widget laNameOrgConfirmOrg;

/* Builds the page on parent (the main top-level shell): dialog shell
 * "dsNameOrg" holding the message box mbNameOrg (OK, Cancel "Exit Setup"),
 * the instructions and the fields Name and Organization. The box,
 * unmanaged; the caller manages it. */
Widget CreatembNameOrg(Widget parent);

/* Builds the confirmation on the page's dialog shell: dsNameOrgConfirm
 * holding mbNameOrgConfirm (full application modal; OK, Cancel "Change")
 * with the entries' labels, empty until set. The box, unmanaged. */
Widget CreatembNameOrgConfirm(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
