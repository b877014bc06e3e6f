// Widget creation of the progress dialog.
#include "Progresscr.h"

#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <string>

#include "ProgressCB.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

using namespace trinst;

// The dialog's widgets die with it: nothing may draw on them afterwards.
void ProgressDestroyedCB(Widget, XtPointer, XtPointer)
{
    // TR_instProgressUpdate returns at once while daProgress is null. Clearing the globals here
    // stops later updates from drawing on destroyed widgets. mbProgress is left for its owner to
    // clear.
    daProgress = nullptr;
    laProgressDestination = nullptr;
    laProgressAction = nullptr;
}

// A window manager's Close of the dialog is its Cancel.
void ProgressClosedCB(Widget, XtPointer box, XtPointer)
{
    // The box arrives as client data because the cancel callback reads the installer child's
    // process id from the box's userData, not from the shell's.
    TR_instProgressCancelCB(static_cast<Widget>(box), nullptr, nullptr);
}

}  // namespace

extern "C" {

Widget mbProgress = nullptr;
Widget daProgress = nullptr;
Widget laProgressDestination = nullptr;
Widget laProgressAction = nullptr;

Widget CreatembProgress(Widget parent)
{
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    // allowShellResize is False, so the shell keeps the width and height given here, whatever its
    // contents ask for.
    Widget dsProgress = XtVaCreatePopupShell(
        "dsProgress", xmDialogShellWidgetClass, parent, XmNtitle, "TREVALIS|Setup",
        XmNallowShellResize, False, XmNx, 347, XmNy, 91, XmNwidth, 662, XmNheight, 253, nullptr);
    // autoUnmanage is False, so Cancel does not take the dialog down by itself.
    // TR_instProgressCancelCB decides, and after "No" the dialog stays up.
    Widget box = XtVaCreateWidget("mbProgress", xmMessageBoxWidgetClass, dsProgress,
                                  XmNautoUnmanage, False, XmNnoResize, True, nullptr);
    XtAddCallback(box, XmNmapCallback, TR_instProgressMapCB, nullptr);
    XtAddCallback(box, XmNcancelCallback, TR_instProgressCancelCB, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, box, nullptr);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, form, nullptr);
    Widget form1 = XtVaCreateManagedWidget("form1", xmFormWidgetClass, frame, nullptr);
    Widget frame1 = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, form1, nullptr);
    // The bar's height is fixed at 28. The expose callback redraws the last percent each time the
    // area is exposed, including its first showing.
    daProgress = XtVaCreateManagedWidget("daProgress", xmDrawingAreaWidgetClass, frame1,
                                         XmNheight, 28, nullptr);
    XtAddCallback(daProgress, XmNexposeCallback, TR_instProgressExposeCB, nullptr);
    // 59 characters fix the width of the current-file line: the label takes
    // their size, then keeps it whatever it shows.
    laProgressDestination = XtVaCreateManagedWidget(
        "laProgressDestination", xmLabelWidgetClass, form1, XmNalignment,
        XmALIGNMENT_BEGINNING, nullptr);
    TR_instUpdateLabelString(laProgressDestination, std::string(59, 'R').c_str());
    XtVaSetValues(laProgressDestination, XmNrecomputeSize, False, nullptr);
    laProgressAction = XtVaCreateManagedWidget("laProgressAction", xmLabelWidgetClass, form1,
                                               XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    TR_instUpdateLabelString(laProgressAction, "Destination Files: ");

    // The outer frame fills the form with a 10-pixel margin on every side.
    for (FormSide side : {kTopSide, kBottomSide, kLeftSide, kRightSide})
        AttachSide(frame, side, 10);
    AttachSide(laProgressAction, kTopSide, 10);
    AttachSide(laProgressAction, kLeftSide, 10);
    // The current-file line hangs below the action line, and the bar's frame below that. Attached
    // at the bottom, the frame takes whatever height is left.
    AttachSide(laProgressDestination, kTopSide, 10, laProgressAction);
    AttachSide(laProgressDestination, kLeftSide, 10);
    AttachSide(laProgressDestination, kRightSide, 10);
    AttachSide(frame1, kTopSide, 10, laProgressDestination);
    AttachSide(frame1, kBottomSide, 10);
    AttachSide(frame1, kLeftSide, 10);
    AttachSide(frame1, kRightSide, 10);

    XtAddCallback(box, XmNdestroyCallback, ProgressDestroyedCB, nullptr);
    // Routing the window manager's Close through ProgressClosedCB makes it ask the same question
    // as Cancel.
    TR_instOnWindowClose(box, ProgressClosedCB, box);
    return box;
}

}  // extern "C"
