/* The main choice dialog: up to four rows of a big button with a product
 * text and a description, and the destination with its free space and
 * Change Destination. */
#ifndef MAINDLGCR_H
#define MAINDLGCR_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The newest main dialog's widgets (rows 2 to 4 are found by name); NULL
 * once it is destroyed. */
extern Widget mbMainDlg;
extern Widget laMainDlg;
extern Widget pbMainDlg1;
extern Widget laMainDlg1Product;
extern Widget laMainDlg1Description;
extern Widget laMainDlgAvailableSpace;
extern Widget txMainDlgFolder;

/* Builds the dialog on parent (its dialog shell "dsMainDlg"), every button
 * with the built-in placeholder picture, stores it in mbMainDlg and returns
 * it unmanaged, not yet filled (TR_instUISetMainDlg). */
Widget CreatembMainDlg(Widget parent);

#ifdef __cplusplus
}
#endif

#endif
