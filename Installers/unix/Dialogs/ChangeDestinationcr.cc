// Widget creation of the destination page.
#include "ChangeDestinationcr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <initializer_list>

#include "ChangeDestinationCB.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

using trinst::AttachSide;
using trinst::kBottomSide;
using trinst::kLeftSide;
using trinst::kRightSide;
using trinst::kTopSide;

// The instruction text at the top of the page, in the segmented form that trinst::CreateLabel
// takes for multi-line labels.
const char kInstructions[] =
    ":::t\"Setup will install the program in the following destination directory.\""
    ":t\"\""
    ":t\"To install to this directory, click OK.\""
    ":t\"\""
    ":t\"To install to a different directory, click the Change Destination button.\""
    ":t\"\""
    "\"You can choose not to install, or change the destination directory later during setup.\"";

// The hint that folderArea places above the destination field.
const char kNetwork[] =
    ":::t\"If this is a network installation,\""
    "\"please type the network path (/MountPoint/Trevalis)\"";

// A shorthand for one AttachSide(w, side, offset) per listed side, all with the same offset; the
// layout below calls AttachSide directly when it names a fourth widget to attach to.
void toForm(Widget w, std::initializer_list<trinst::FormSide> sides, int offset)
{
    for (trinst::FormSide side : sides)
        AttachSide(w, side, offset);
}

// The frame's form: the network hint, the folder with its button, and the
// free space below them.
void folderArea(Widget form)
{
    Widget label2 = trinst::CreateLabel("label2", form, kNetwork);
    Widget form1 = XtVaCreateManagedWidget("form1", xmFormWidgetClass, form, NULL);
    Widget button = XtVaCreateManagedWidget("pushButton", xmPushButtonWidgetClass, form1, NULL);
    TR_instUpdateLabelString(button, "Change Destination");
    XtAddCallback(button, XmNactivateCallback, TR_instChangeDestinationActivateCB, nullptr);
    // Not editable, so the destination changes only through the chooser that the Change
    // Destination button opens; the map and activate callbacks fill the field.
    tfChangeDestination = XtVaCreateManagedWidget("tfChangeDestination", xmTextFieldWidgetClass,
                                                  form1, XmNeditable, False, NULL);
    // "0K" stands only until the map callback shows the free space at the root destination.
    laChangeDestinationAvailableSpace = trinst::CreateLabel("laChangeDestinationAvailableSpace", form,
                                                       "0K");
    Widget label1 = trinst::CreateLabel("label1", form, "Available space: ");

    // Layout: the hint runs across the top, with form1 10 below it. Inside form1 the button sits
    // at the right edge and the field fills the rest up to 10 short of the button. The free-space
    // label sits right of label1, and both are 10 below form1.
    toForm(label2, {kTopSide, kLeftSide, kRightSide}, 10);
    AttachSide(form1, kTopSide, 10, label2);
    toForm(form1, {kLeftSide, kRightSide}, 10);
    toForm(button, {kTopSide, kBottomSide, kRightSide}, 0);
    toForm(tfChangeDestination, {kTopSide, kBottomSide, kLeftSide}, 0);
    AttachSide(tfChangeDestination, kRightSide, 10, button);
    AttachSide(laChangeDestinationAvailableSpace, kTopSide, 10, form1);
    AttachSide(laChangeDestinationAvailableSpace, kBottomSide, 10);
    AttachSide(laChangeDestinationAvailableSpace, kLeftSide, 11, label1);
    AttachSide(label1, kTopSide, 10, form1);
    toForm(label1, {kBottomSide, kLeftSide}, 10);
}

}  // namespace

extern "C" {

// The page's widgets are shared with the callbacks in ChangeDestinationCB.cc; ClearWhenDestroyed
// below resets them when the page goes.
Widget tfChangeDestination = nullptr;
Widget laChangeDestinationAvailableSpace = nullptr;

Widget CreatembChangeDestination(Widget parent)
{
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    Widget shell = XtVaCreatePopupShell("dsChangeDestination", xmDialogShellWidgetClass, parent,
                                        XmNtitle, "TREVALIS|Setup", XmNx, 651, XmNy, 370,
                                        XmNwidth, 561, XmNheight, 412, NULL);
    // With autoUnmanage off, OK and Exit Setup leave the box up. Their callbacks decide: OK
    // destroys the shell, and the exit confirmation's Resume keeps the page.
    Widget box = XtVaCreateWidget("mbChangeDestination", xmMessageBoxWidgetClass, shell,
                                  XmNautoUnmanage, False, XmNnoResize, True, XmNdialogStyle,
                                  XmDIALOG_PRIMARY_APPLICATION_MODAL, NULL);
    // The Cancel button serves as Exit Setup, wired to the exit callback below.
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), "Exit Setup");
    XtAddCallback(box, XmNmapCallback, TR_instChangeDestinationMapCB, nullptr);
    XtAddCallback(box, XmNokCallback, TR_instChangeDestinationOKCB, nullptr);
    XtAddCallback(box, XmNcancelCallback, TR_instChangeDestinationExitCB, nullptr);
    // The window manager's Close asks as Exit Setup does.
    TR_instOnWindowClose(shell, TR_instChangeDestinationExitCB, nullptr);

    Widget rowColumn = XtVaCreateManagedWidget("rowColumn", xmRowColumnWidgetClass, box,
                                               XmNspacing, 10, NULL);
    trinst::CreateLabel("label", rowColumn, kInstructions);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, rowColumn, NULL);
    folderArea(XtVaCreateManagedWidget("form", xmFormWidgetClass, frame, NULL));

    // Callbacks test these globals for NULL, so they must not keep pointing at destroyed widgets.
    trinst::ClearWhenDestroyed(&tfChangeDestination);
    trinst::ClearWhenDestroyed(&laChangeDestinationAvailableSpace);
    // Returned unmanaged; the caller manages it to show the page.
    return box;
}

}  // extern "C"
