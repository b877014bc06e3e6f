// The licence-agreement page's callbacks.
#include "EULACB.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/VirtKeys.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <string>

#include "ChangeDestinationcr.h"
#include "EULAcr.h"
#include "ExitSetupCB.h"
#include "NameOrgcr.h"
#include "TRcfunc.h"
#include "TRinst.h"
#include "TRinstFileUtils.h"
#include "TRinstText.h"
#include "uiut.h"

namespace {

// The box's Cancel key (Escape, or whatever the user's virtual bindings
// make osfCancel) activates I DECLINE like a click does; only the event
// tells them apart.
bool byCancelKey(const XEvent *event)
{
    if (event == nullptr || event->type != KeyPress)
        return false;
    Modifiers consumed = 0;
    KeySym key = NoSymbol;
    XmTranslateKey(event->xkey.display, event->xkey.keycode, event->xkey.state, &consumed, &key);
    return key == osfXK_Cancel;
}

void askBeforeLeaving(Widget w)
{
    TR_exitSetupConfirmation(TR_instGetShell(w), "Setup has not yet modified any files.", "");
}

}  // namespace

namespace trinst {

void EULACloseCB(Widget w, XtPointer, XtPointer)
{
    askBeforeLeaving(w);
}

}  // namespace trinst

extern "C" {

void TR_instEULAMapCB(Widget w, XtPointer, XtPointer)
{
    std::string cdinst = trinst::OrEmpty(TR_instGetCdinstDirectory());
    trinst::CText path(TR_instBuildPath(cdinst.c_str(), "SetupFiles", "eula.txt", nullptr));
    trinst::CText text(path != nullptr ? TR_instReadFileContent(path.get()) : nullptr);
    if (text == nullptr) {
        TR_instDisplayMessage(TR_instGetShell(w), "Exit setup", nullptr, nullptr,
                              "Error: could not read <%s>",
                              path != nullptr ? path.get() : "eula.txt");
        std::exit(1);
    }
    if (txEULA != nullptr)
        XmTextSetString(txEULA, text.get());
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_HELP_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_SEPARATOR));
}

void TR_instEULAAcceptCB(Widget w, XtPointer, XtPointer)
{
    Widget top = TR_instGetTLShell(w);
    XtDestroyWidget(TR_instGetShell(w));
    // A setup description that asks for user information takes the road
    // through the name and reseller pages, which lead to the destination.
    bool userInformation = CDInstPtr != nullptr && CDInstPtr->bUserOrgRes != 0;
    XtManageChild(userInformation ? CreatembNameOrg(top) : CreatembChangeDestination(top));
}

void TR_instEULADeclineCB(Widget w, XtPointer, XtPointer callData)
{
    const XmAnyCallbackStruct *cbs = static_cast<const XmAnyCallbackStruct *>(callData);
    if (cbs != nullptr && byCancelKey(cbs->event)) {
        askBeforeLeaving(w);
        return;
    }
    std::exit(0);
}

void TR_instEULADestroyCB(Widget, XtPointer, XtPointer) {}

}  // extern "C"
