// Widget creation of the maintenance dialog.
#include "Maintenancecr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <initializer_list>

#include "MaintenanceCB.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

// Creates the widget managed and left-aligned, then sets its text through
// TR_instUpdateLabelString; only label1 is built this way.
Widget labelled(const char *name, WidgetClass cls, Widget parent, const char *text)
{
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNalignment, XmALIGNMENT_BEGINNING,
                                       NULL);
    TR_instUpdateLabelString(w, text);
    return w;
}

// One action row: its button, and beside it the lines that explain it.
Widget actionRow(const char *rowName, Widget parent, const char *buttonName,
                 const char *buttonText, XtCallbackProc activate, const char *textRowName,
                 const char *labelName, const char *text, Widget *row)
{
    *row = XtVaCreateManagedWidget(rowName, xmRowColumnWidgetClass, parent, XmNorientation,
                                   XmHORIZONTAL, XmNspacing, 15, XmNentryAlignment,
                                   XmALIGNMENT_CENTER, NULL);
    // The button is centred in its row; its text is set separately, right after creation.
    Widget button = XtVaCreateManagedWidget(buttonName, xmPushButtonWidgetClass, *row,
                                            XmNalignment, XmALIGNMENT_CENTER, NULL);
    TR_instUpdateLabelString(button, buttonText);
    // No clientData: each action callback finds its configuration and shell on its own.
    XtAddCallback(button, XmNactivateCallback, activate, nullptr);
    // A column beside the button holds the explaining text as a single label, whose embedded
    // newlines break the lines.
    Widget textRow = XtVaCreateManagedWidget(textRowName, xmRowColumnWidgetClass, *row, NULL);
    TR_instUpdateLabelString(XtVaCreateManagedWidget(labelName, xmLabelWidgetClass, textRow, NULL),
                             text);
    return button;
}

}  // namespace

extern "C" {

// The newest maintenance dialog's widgets; another creation overwrites them.
Widget mbMaintenance = nullptr;
Widget laMaintenanceWelcome = nullptr;
Widget rcMaintenanceAddRemove = nullptr;
Widget pbMaintenanceAddRemove = nullptr;
Widget pbMaintenanceRemoveall = nullptr;

Widget CreatembMaintenance(Widget parent)
{
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    // The title given here lasts only until the map callback sets the window title.
    Widget shell = XtVaCreatePopupShell("dsMaintenance", xmDialogShellWidgetClass, parent,
                                        XmNtitle, "TREVALIS|Setup", XmNx, 4, XmNy, 28,
                                        XmNwidth, 516, XmNheight, 340, NULL);
    // autoUnmanage off, so Exit Setup leaves the box up while the exit confirmation decides what
    // happens.
    mbMaintenance = XtVaCreateWidget("mbMaintenance", xmMessageBoxWidgetClass, shell,
                                     XmNautoUnmanage, False, XmNnoResize, True, NULL);
    // The Cancel button becomes Exit Setup; OK and Help stay in the box until the map callback
    // unmanages them.
    TR_instUpdateLabelString(XmMessageBoxGetChild(mbMaintenance, XmDIALOG_CANCEL_BUTTON),
                             "Exit Setup");
    XtAddCallback(mbMaintenance, XmNmapCallback, TR_instMaintenanceMapCB, nullptr);
    XtAddCallback(mbMaintenance, XmNcancelCallback, TR_instMaintenaceExitCB, nullptr);
    // The window manager's Close runs the same callback as Exit Setup and Escape.
    TR_instOnWindowClose(shell, TR_instMaintenaceExitCB, nullptr);

    Widget rowColumn = XtVaCreateManagedWidget("rowColumn", xmRowColumnWidgetClass,
                                               mbMaintenance, XmNspacing, 10, NULL);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, rowColumn, NULL);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, frame, NULL);
    Widget label1 = labelled("label1", xmLabelWidgetClass, form,
                             "This program lets you make changes to the current installation. "
                             "Click one\nof the following options:");
    // Created after label1 yet attached to the form's top: label1 is attached beneath it
    // afterwards, because it could not name this widget when it was made.
    laMaintenanceWelcome = XtVaCreateManagedWidget(
        "laMaintenanceWelcome", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
        XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, NULL);
    // The create callback is run by hand, once, to put the product's name into the welcome text.
    TR_instMaintenanceWelcomeCreateCB(laMaintenanceWelcome, nullptr, nullptr);
    // label1 is attached under the welcome label and to the bottom, so the frame's height holds
    // both texts.
    XtVaSetValues(label1, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, laMaintenanceWelcome,
                  XmNtopOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 10, NULL);

    // The Add/Remove row is stored in rcMaintenanceAddRemove; its button is kept so that
    // TR_DisableAddButtonIfNecessary can make it insensitive.
    pbMaintenanceAddRemove = actionRow(
        "rcMaintenanceAddRemove", rowColumn, "pbMaintenanceAddRemove", "Add/Remove...",
        TR_instMaintenanceAddRemoveCB, "rowColumn4", "label",
        "Add new components or remove installed \ncomponents from the current installation.",
        &rcMaintenanceAddRemove);
    // The Remove all row is not kept anywhere; this local only gives actionRow somewhere to store
    // it.
    Widget rowColumn3 = nullptr;
    pbMaintenanceRemoveall = actionRow(
        "rowColumn3", rowColumn, "pbMaintenanceRemoveall", "Remove all",
        TR_instMaintenanceRemoveallCB, "rowColumn6", "label3",
        "Remove all previous installed components\n", &rowColumn3);

    // The globals of the newest dialog go with their widgets (mbMaintenance
    // stays: it marks the run as a maintenance run).
    for (Widget *global : {&laMaintenanceWelcome, &rcMaintenanceAddRemove,
                           &pbMaintenanceAddRemove, &pbMaintenanceRemoveall})
        trinst::ClearWhenDestroyed(global);
    // Returned unmanaged; ShowMaintenance disables Add/Remove... where needed and manages the box
    // only after that.
    return mbMaintenance;
}

}  // extern "C"
