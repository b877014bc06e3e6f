/* The custom options dialog's callbacks: the check boxes and their
 * counters, the description and Change Option, Select All, Continue and
 * Cancel, and the way back to the page a page came from. */
#ifndef CUSTOMCB_H
#define CUSTOMCB_H

#include <X11/Intrinsic.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Titles the window "<product> setup". */
void TR_instCustomMapCB(Widget w, XtPointer clientData, XtPointer callData);

/* Continue (OK on a sub-page): a sub-page goes back to the page above it;
 * a top page checks the space and that something changes (the dialog stays
 * after the box that says why not) and starts the installation run of the
 * page. Without a page shown the process ends with 1. */
void TR_instCustomOKCB(Widget w, XtPointer clientData, XtPointer callData);

/* Cancel, also Escape and the window manager's Close. In maintenance the
 * choices below the page are undone first (every configuration of its tree
 * selected as it is installed). A page with a previous configuration goes
 * back to it; the maintenance page, which has none, gives way to a new
 * maintenance dialog. Without a page shown the process ends with 1. */
void TR_instCustomCancelCB(Widget w, XtPointer clientData, XtPointer callData);

/* Selects the page and everything below it and builds the page again. */
void TR_instCustomSelectAllCB(Widget w, XtPointer clientData, XtPointer callData);

/* Change Option for the custom dialog entry clientData: it becomes a
 * sub-page of the page shown. Nothing for an entry of another kind. */
void TR_instCustomPBChangeOptionsCB(Widget w, XtPointer clientData, XtPointer callData);

/* A row took the focus (also called for the page's first entry when it is
 * built): shows the entry's description and binds Change Option to it,
 * sensitive for a custom dialog entry. Nothing for NULL. */
void TR_instCustomItemFocusCB(Widget w, XtPointer clientData, XtPointer callData);

/* The check box of the entry clientData changed (callData: its
 * XmToggleButtonCallbackStruct): the entry's choice follows it; clearing a
 * Vital suite shows its warning; counters and space fields are refreshed. */
void TR_instCustomTBChangeCB(Widget w, XtPointer clientData, XtPointer callData);

/* Counts the additions and removals below config against reference (adding
 * to the counters) and, for a custom dialog, shows them beside "Components
 * to Add:" and "Components to Remove:". */
void TR_instCustomUpdate(TR_InstConfigList *config, TR_InstConfigList *reference);
/* Counters to 0, then TR_instCustomUpdate(config, config). */
void TR_instCustomAddRemoveUpdate(TR_InstConfigList *config);
/* Counters to 0. Nothing in the setup calls it. */
void TR_instCustomUpdateReset(void);
/* "Space available:" of the destination and "Space required:" of the page
 * shown, as if it were installed and selected whole. */
void TR_instCustomUpdateSpaceFields(void);

/* Goes back from the page shown to its previous configuration: one restore
 * of the last config, then a custom dialog's page is built again in this
 * dialog, or a main dialog replaces this dialog (TR_instRebuildMainDlg). */
void _DisplayPreviousDlg(Widget w);

/* Part of the dialog's callback set; they do nothing and nothing attaches
 * them. */
void TR_instCustomContinueCB(Widget w, XtPointer clientData, XtPointer callData);
void TR_instCustomOptionsChangeCB(Widget w, XtPointer clientData, XtPointer callData);

/* The builder's value-setting callback: clientData holds lines
 * "<widget name>.<resource> = <value>"; each value, converted from its
 * text, is set on the widget of that name nearest to w (searched from w
 * upwards). A line without "." or "=" is reported and left out. Nothing
 * attaches it. */
void BxSetValuesCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
