// Widget creation of the exit confirmation, the interrupted and completion
// boxes and the older exit form.
#include "ExitSetupcr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <string>

#include "ExitSetupCB.h"
#include "TRinst.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

// The older form's picture: an open door and an arrow leading out.
const char *const kExitPicture[] = {
    "64 64 2 1",
    ". c white",
    "# c black",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "........##########################..............................",
    "........##########################..............................",
    "........##......................##..............................",
    "........##......................##..............................",
    "........##..###.................##..............................",
    "........##..##.###..............##..............................",
    "........##..##....###...........##..............................",
    "........##..##.......###........##..............................",
    "........##..##..........##......##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##............###...............",
    "........##..##...........##.....##.............###..............",
    "........##..##...........##.....##..............###.............",
    "........##..##...........##.....##...............###............",
    "........##..##...........##.....##................###...........",
    "........##..##...........##.....##.................###..........",
    "........##..##...........##.....##..................###.........",
    "........##..##........##.##.....##..####################........",
    "........##..##........##.##.....##..#####################.......",
    "........##..##........##.##.....##..####################........",
    "........##..##...........##.....##..................###.........",
    "........##..##...........##.....##.................###..........",
    "........##..##...........##.....##................###...........",
    "........##..##...........##.....##...............###............",
    "........##..##...........##.....##..............###.............",
    "........##..##...........##.....##.............###..............",
    "........##..##...........##.....##............###...............",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##...........##.....##..............................",
    "........##..##..........##......##..............................",
    "........##..##.......###........##..............................",
    "........##..##....###...........##..............................",
    "........##..##.###..............##..............................",
    "........##..###.................##..............................",
    "........##......................##..............................",
    "........##########################..............................",
    "........##########################..............................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
    "................................................................",
};

// A full-application-modal information box in a shell named (and so
// titled) "<product> setup".
Widget createBox(Widget parent, const char *name, Position x, Position y, Dimension width,
                 Dimension height, bool noResize)
{
    // The converters are registered before the shell is made.
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    std::string shellName = std::string(TR_instGetProductName()) + " setup";
    // Both the shell's window manager input mode and the box's dialog style are full application
    // modal, so the rest of the application takes no input while the box is up.
    Widget shell = XtVaCreatePopupShell(shellName.c_str(), xmDialogShellWidgetClass, parent,
                                        XmNmwmInputMode, MWM_INPUT_FULL_APPLICATION_MODAL,
                                        XmNx, x, XmNy, y, XmNwidth, width, XmNheight, height,
                                        NULL);
    // The box is returned unmanaged. With XmNautoUnmanage off its buttons do not take it down;
    // ExitSetupResumeCB and ExitSetupFinishCB destroy its shell themselves.
    return XtVaCreateWidget(name, xmMessageBoxWidgetClass, shell,
                            XmNdialogType, XmDIALOG_INFORMATION,
                            XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                            XmNautoUnmanage, False, XmNnoResize, noResize ? True : False, NULL);
}

// A managed label with no text given, so Motif shows the widget's name; CreatefoExit replaces that
// for the status and message labels.
Widget createLabel(const char *name, Widget parent)
{
    return XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, NULL);
}

}  // namespace

extern "C" {

// Set by CreatefoExit and reset to NULL by the destroy callbacks it adds, so they are non-NULL
// only while that form's labels exist.
Widget laExitStatus = nullptr;
Widget laExitMessage = nullptr;
Widget laExitPicture = nullptr;

// The confirmation box, 391 by 121: OK becomes Resume Setup and runs ExitSetupResumeCB, and Cancel
// becomes Exit Setup and runs ExitSetupExitCB. TR_exitSetupConfirmation fills in the message,
// removes Help and the separator, and then waits on it.
Widget CreatembExitSetup(Widget parent)
{
    Widget box = createBox(parent, "mbExitSetup", 12, 216, 391, 121, true);
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), "Resume Setup");
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), "Exit Setup");
    XtAddCallback(box, XmNokCallback, ExitSetupResumeCB, nullptr);
    XtAddCallback(box, XmNcancelCallback, ExitSetupExitCB, nullptr);
    return box;
}

// The interrupted box wires only OK, to ExitSetupFinishCB, which destroys its shell and ends the
// process with status 10; ExitSetupExitCB removes its Help, Cancel and separator and sets its
// text.
Widget CreatembExitSetupFinish(Widget parent)
{
    Widget box = createBox(parent, "mbExitSetupFinish", 26, 389, 244, 121, true);
    XtAddCallback(box, XmNokCallback, ExitSetupFinishCB, nullptr);
    return box;
}

// Unlike the other two boxes, the completion box stays resizable; its OK runs ExitSetupCompleteCB.
Widget CreatembExitSetupComplete(Widget parent)
{
    Widget box = createBox(parent, "mbExitSetupComplete", 7, 31, 244, 121, false);
    XtAddCallback(box, XmNokCallback, ExitSetupCompleteCB, nullptr);
    return box;
}

// Unlike the boxes, this is a plain form created unmanaged on parent with no shell of its own: the
// buttons form lies along the bottom and the labels form fills the space above it.
Widget CreatefoExit(Widget parent)
{
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    Widget form = XtVaCreateWidget("foExit", xmFormWidgetClass, parent, XmNresizePolicy,
                                   XmRESIZE_NONE, XmNnoResize, True, NULL);
    // XmRESIZE_GROW lets this form grow to fit its buttons but never shrink.
    Widget buttons = XtVaCreateManagedWidget(
        "foExitButtons", xmFormWidgetClass, form, XmNresizePolicy, XmRESIZE_GROW,
        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, NULL);
    // Exit Setup sits at the left and Resume Setup at the right, each 10 pixels from its edge and
    // from the top and bottom, so the buttons set the form's height; they run TR_instExitExitCB
    // and TR_instExitResumeCB.
    Widget exitButton = XtVaCreateManagedWidget(
        "pbExitExit", xmPushButtonWidgetClass, buttons, XmNleftAttachment, XmATTACH_FORM,
        XmNleftOffset, 10, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10,
        XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, NULL);
    TR_instUpdateLabelString(exitButton, "Exit Setup");
    XtAddCallback(exitButton, XmNactivateCallback, TR_instExitExitCB, nullptr);
    Widget resume = XtVaCreateManagedWidget(
        "pbExitResume", xmPushButtonWidgetClass, buttons, XmNrightAttachment, XmATTACH_FORM,
        XmNrightOffset, 10, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10,
        XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, NULL);
    TR_instUpdateLabelString(resume, "Resume Setup");
    XtAddCallback(resume, XmNactivateCallback, TR_instExitResumeCB, nullptr);

    // Its bottom is attached to the buttons form, so the labels take whatever height the buttons
    // leave.
    Widget labels = XtVaCreateManagedWidget(
        "foExitLabels", xmFormWidgetClass, form, XmNresizePolicy, XmRESIZE_GROW,
        XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
        XmNbottomWidget, buttons, NULL);
    // Made in the order they are named; the picture heads the texts, so
    // the attachments follow once all three stand.
    laExitStatus = createLabel("laExitStatus", labels);
    TR_instUpdateLabelString(laExitStatus, "Setup status");
    laExitMessage = createLabel("laExitMessage", labels);
    TR_instUpdateLabelString(laExitMessage, "Are you sure you want to Exit?");
    laExitPicture = createLabel("laExitPicture", labels);
    // The label shows kExitPicture through XPM_PIXMAP, which takes a char ** (hence the cast).
    // Pinned 10 pixels from the top, left and bottom, the picture spans the labels form's height
    // at its left.
    XtVaSetValues(laExitPicture, XmNlabelType, XmPIXMAP, XmNlabelPixmap,
                  XPM_PIXMAP(labels, const_cast<char **>(kExitPicture)), XmNtopAttachment,
                  XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  NULL);
    // The status label starts 10 pixels right of the picture at the top and runs to the right
    // edge, with its text at the start.
    XtVaSetValues(laExitStatus, XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment,
                  XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_WIDGET,
                  XmNleftWidget, laExitPicture, XmNleftOffset, 10, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 10, NULL);
    // The message label lies 10 pixels under the status label, with the same left and right
    // attachments.
    XtVaSetValues(laExitMessage, XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment,
                  XmATTACH_WIDGET, XmNtopWidget, laExitStatus, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, laExitPicture,
                  XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                  NULL);
    // Cleared with their widgets: nothing keeps them after the form goes.
    for (Widget *global : {&laExitStatus, &laExitMessage, &laExitPicture})
        XtAddCallback(*global, XmNdestroyCallback,
                      [](Widget, XtPointer slot, XtPointer) { *static_cast<Widget *>(slot) = nullptr; },
                      global);
    // The form is returned unmanaged, with its children managed.
    return form;
}

}  // extern "C"
