/* The custom options dialog: the page on which the user chooses what is
 * installed, and in maintenance what is added and removed. */
#ifndef CUSTOMCR_H
#define CUSTOMCR_H

#include <X11/Intrinsic.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The widgets of the custom dialog that others reach; NULL while there is
 * none, cleared the moment their widget is destroyed. */
extern Widget mbCustom;
extern Widget foCustom;
extern Widget foCustomComponentCount;
extern Widget laCustomRequiredValue1;  /* beside "Components to Add:" */
extern Widget laCustomAvailableValue1; /* beside "Components to Remove:" */
extern Widget laCustomRequiredValue;   /* beside "Space required:" */
extern Widget laCustomAvailableValue;  /* beside "Space available:" */
extern Widget laCustomFolderPath;
extern Widget pbCustomChangeOption;
extern Widget laCustomDescriptionItem;
extern Widget swCustomOptions;
extern Widget rcCustomOptions;

/* Builds the dialog on parent (its dialog shell "dsCustomDlg") without
 * rows and returns mbCustom, unmanaged. */
Widget CreatembCustom(Widget parent);

/* One row of rcCustomOptions for entry (its callbacks carry the entry):
 * the check box, set when the entry is selected, the name (dimmed unless
 * nameSensitive) and the size text. Returned unmanaged, its children
 * managed, so that a page of rows is laid out once. */
Widget CreatefoCustomOptionsItem(Widget parent, TR_InstConfigList *entry, const char *name,
                                 const char *size, Boolean nameSensitive);

#ifdef __cplusplus
}
#endif

#endif
