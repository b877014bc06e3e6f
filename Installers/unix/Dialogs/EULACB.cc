// The licence-agreement page's callbacks.
#include "EULACB.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <string>

#include "ChangeDestinationcr.h"
#include "EULAcr.h"
#include "NameOrgcr.h"
#include "TRcfunc.h"
#include "TRinst.h"
#include "TRinstFileUtils.h"
#include "TRinstText.h"
#include "uiut.h"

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

void TR_instEULADeclineCB(Widget, XtPointer, XtPointer)
{
    std::exit(0);
}

void TR_instEULADestroyCB(Widget, XtPointer, XtPointer) {}

}  // extern "C"
