// Widget creation of the view-log dialog.
#include "Viewlogcr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "TRinstUIUtils.h"
#include "ViewlogCB.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

// Escape in the dialog: a box without its Cancel button ignores it, and
// the only way out is Done.
void ViewlogEscape(Widget w, XEvent *, String *, Cardinal *)
{
    // The arguments are ignored by the callback, so nulls are enough here.
    TR_instViewlogDoneCB(w, nullptr, nullptr);
}

void DoneOnEscape(Widget w)
{
    // The table is static so that it outlives the call that registers it.
    static XtActionsRec action = {(String) "TR_instViewlogEscape", ViewlogEscape};
    XtAppAddActions(XtWidgetToApplicationContext(w), &action, 1);
    // Overriding adds only the osfCancel binding and keeps the widget's other translations.
    XtOverrideTranslations(w, XtParseTranslationTable("<Key>osfCancel: TR_instViewlogEscape()"));
}

}  // namespace

extern "C" {

Widget CreatembViewlog(Widget parent)
{
    using namespace trinst;
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    Widget dsViewlog = XtVaCreatePopupShell("dsViewlog", xmDialogShellWidgetClass, parent,
                                            XmNtitle, "TREVALIS|Setup", XmNx, 7, XmNy, 31,
                                            XmNwidth, 425, XmNheight, 248, nullptr);
    // With autoUnmanage off, Done leaves the box managed, and TR_instPopupViewlog destroys the
    // shell once its wait ends.
    Widget box = XtVaCreateWidget("mbViewlog", xmMessageBoxWidgetClass, dsViewlog,
                                  XmNautoUnmanage, False, XmNnoResize, True, nullptr);
    Widget done = XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON);
    // The OK button is relabelled and serves as Done.
    TR_instUpdateLabelString(done, "Done");
    // Cancel, Help and the separator are hidden on each map, not at creation.
    XtAddCallback(box, XmNmapCallback, TR_instViewlogMapCB, nullptr);
    XtAddCallback(box, XmNokCallback, TR_instViewlogDoneCB, nullptr);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, box, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, frame, nullptr);
    Widget form1 = XtVaCreateManagedWidget("form1", xmFormWidgetClass, form, nullptr);
    Widget pushButton = XtVaCreateManagedWidget("pushButton", xmPushButtonWidgetClass, form1,
                                                XmNmarginWidth, 10, nullptr);
    TR_instUpdateLabelString(pushButton, "View Log");
    XtAddCallback(pushButton, XmNactivateCallback, TR_instViewlogCB, nullptr);
    Widget label1 = XtVaCreateManagedWidget("label1", xmLabelWidgetClass, form1, XmNalignment,
                                            XmALIGNMENT_BEGINNING, nullptr);
    // The text is passed to TR_instUpdateLabelString as it stands, in that function's own format.
    TR_instUpdateLabelString(label1,
                             ":::t\"View information about events that occur\"\"during setup.\"");
    Widget label = XtVaCreateManagedWidget("label", xmLabelWidgetClass, form, XmNalignment,
                                           XmALIGNMENT_BEGINNING, nullptr);
    TR_instUpdateLabelString(label, "Installation Setup Log");

    // The header label sits 10 from the top left, and form1 sits 30 below it and fills the rest
    // with margins.
    AttachSide(label, kTopSide, 10);
    AttachSide(label, kLeftSide, 10);
    AttachSide(form1, kTopSide, 30, label);
    AttachSide(form1, kLeftSide, 30);
    AttachSide(form1, kRightSide, 10);
    AttachSide(form1, kBottomSide, 30);
    // The View Log button spans form1's full height at its left, and label1 fills the space to its
    // right, 10 away.
    AttachSide(pushButton, kTopSide, 0);
    AttachSide(pushButton, kBottomSide, 0);
    AttachSide(pushButton, kLeftSide, 0);
    AttachSide(label1, kLeftSide, 10, pushButton);
    AttachSide(label1, kTopSide, 0);
    AttachSide(label1, kBottomSide, 0);
    AttachSide(label1, kRightSide, 0);

    // Done is the only way out: Escape and the window manager's Close too.
    DoneOnEscape(box);
    // The View Log button gets the binding too, since Escape goes to whichever widget holds the
    // keyboard focus.
    DoneOnEscape(pushButton);
    TR_instOnWindowClose(box, TR_instViewlogDoneCB, nullptr);
    return box;
}

}  // extern "C"
