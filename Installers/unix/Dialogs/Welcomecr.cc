// Widget creation of the welcome page.
#include "Welcomecr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <initializer_list>

#include "TRinstUIUtils.h"
#include "WelcomeCB.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

using trinst::AttachSide;
using trinst::kLeftSide;
using trinst::kRightSide;
using trinst::kTopSide;
using trinst::kBottomSide;

// Shown until the welcome line replaces it, right after its creation.
const char kCreationWelcome[] = "::\"Welcome to the setup program.\"";

}  // namespace

extern "C" {

Widget laWelcomeTop = nullptr;
Widget laWelcomeMiddle = nullptr;

// Builds the dialog shell, the message box, a framed welcome line and the notice below it; the
// callbacks are attached before any child exists, and the caller manages the returned box.
Widget CreatembWelcome(Widget parent)
{
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    Widget shell = XtVaCreatePopupShell("xmDialogShell", xmDialogShellWidgetClass, parent,
                                        XmNtitle, "TREVALIS|Setup", XmNx, 7, XmNy, 31, XmNwidth,
                                        553, XmNheight, 368, NULL);
    // With autoUnmanage off, Continue and Exit Setup don't hide the box themselves: their
    // callbacks decide, so Resume Setup can keep the page.
    Widget box = XtVaCreateWidget("mbWelcome", xmMessageBoxWidgetClass, shell, XmNautoUnmanage,
                                  False, XmNnoResize, False, NULL);
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), "Continue");
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), "Exit Setup");
    XtAddCallback(box, XmNmapCallback, TR_instWelcomeMapCB, nullptr);
    XtAddCallback(box, XmNokCallback, TR_instWelcomeContinueCB, nullptr);
    XtAddCallback(box, XmNcancelCallback, TR_instWelcomeExitCB, nullptr);
    // The window manager's Close asks as Exit Setup does.
    TR_instOnWindowClose(shell, TR_instWelcomeExitCB, nullptr);

    Widget foWelcome = XtVaCreateManagedWidget("foWelcome", xmFormWidgetClass, box, NULL);
    Widget frWelcomeTop = XtVaCreateManagedWidget("frWelcomeTop", xmFrameWidgetClass, foWelcome,
                                                  NULL);
    // XmRESIZE_GROW lets this form only grow, so a welcome line longer than the creation text
    // widens the frame instead of being clipped.
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, frWelcomeTop,
                                          XmNresizePolicy, XmRESIZE_GROW, NULL);
    laWelcomeTop = trinst::CreateLabel("laWelcomeTop", form, kCreationWelcome);
    // Called directly, with no client or call data, so the product-naming line replaces
    // kCreationWelcome before the page is ever shown.
    TR_instWelcomeCreateLabelCB(laWelcomeTop, nullptr, nullptr);
    // The map sets the notice again each time the page is shown.
    laWelcomeMiddle = trinst::CreateLabel("laWelcomeMiddle", foWelcome, trinst::kWelcomeNotice);

    // The frame's bottom stays free: the notice below it takes the remaining height.
    for (trinst::FormSide side : {kTopSide, kLeftSide, kRightSide})
        AttachSide(frWelcomeTop, side, 10);
    // Attached on all four sides, the label fills the inner form with an offset of 10.
    for (trinst::FormSide side : {kTopSide, kBottomSide, kLeftSide, kRightSide})
        AttachSide(laWelcomeTop, side, 10);
    // Attached to the frame's bottom, the notice moves down whenever the frame grows.
    AttachSide(laWelcomeMiddle, kTopSide, 10, frWelcomeTop);
    AttachSide(laWelcomeMiddle, kLeftSide, 10);
    AttachSide(laWelcomeMiddle, kRightSide, 10);

    trinst::ClearWhenDestroyed(&laWelcomeTop);
    trinst::ClearWhenDestroyed(&laWelcomeMiddle);
    // Managing the box maps it, which runs TR_instWelcomeMapCB and sets the notice and window
    // title.
    return box;
}

}  // extern "C"
