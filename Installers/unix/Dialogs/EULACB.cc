// The licence-agreement page's callbacks.
#include "EULACB.h"

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <string>

#include "ChangeDestinationcr.h"
#include "EULAcr.h"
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
    if (CDInstPtr != nullptr && CDInstPtr->bUserOrgRes != 0) {
        // The name and organization page opens here once it exists; until
        // then the road goes on to the destination page without asking.
    }
    XtManageChild(CreatembChangeDestination(top));
}

void TR_instEULADeclineCB(Widget, XtPointer, XtPointer)
{
    std::exit(0);
}

void TR_instEULADestroyCB(Widget, XtPointer, XtPointer) {}

}  // extern "C"
