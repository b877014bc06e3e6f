// The welcome page's callbacks.
#include "WelcomeCB.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include "EULAcr.h"
#include "ExitSetupCB.h"
#include "TRinst.h"
#include "TRinstText.h"
#include "TRinstUIUtils.h"
#include "Welcomecr.h"
#include "strprint.h"
#include "uiut.h"

namespace trinst {

// The welcome page's middle label, set on every map and passed to TR_instUpdateLabelString in that
// function's own format.
const char kWelcomeNotice[] =
    ":::t\"Warning: This program is protected by copyright law and international treaties.\""
    ":t\"\""
    ":t\"\""
    ":t\"Some Marbrook products are provided with additional rights, which are stated\""
    ":t\"in the End User License Agreement included with your software\""
    ":t\"\""
    ":t\"Please take a moment to read the End User License Agreement now. It contains\""
    ":t\"all of the terms and conditions that pertain to this software product. By choosing\""
    "\"to continue, you indicate acceptance of these terms.\"";

}  // namespace trinst

extern "C" {

void TR_instWelcomeCreateLabelCB(Widget, XtPointer, XtPointer)
{
    // CText owns the formatted string; when formatting fails, the test below leaves the label as
    // it was.
    trinst::CText line(TR_instStrPrint("Welcome to the \"%s\" setup program.",
                                       TR_instGetProductName()));
    // The label global may be unset, so it is checked before use.
    if (line != nullptr && laWelcomeTop != nullptr)
        TR_instUpdateLabelString(laWelcomeTop, line.get());
}

void TR_instWelcomeMapCB(Widget w, XtPointer, XtPointer)
{
    if (laWelcomeMiddle != nullptr)
        TR_instUpdateLabelString(laWelcomeMiddle, trinst::kWelcomeNotice);
    TR_instSetWindowTitle(w);
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_HELP_BUTTON));
}

void TR_instWelcomeContinueCB(Widget w, XtPointer, XtPointer)
{
    // The top-level shell is fetched first because w is destroyed along with its own shell.
    Widget top = TR_instGetTLShell(w);
    XtDestroyWidget(TR_instGetShell(w));
    // The EULA page is built on the top-level shell, since the welcome shell is already gone.
    XtManageChild(CreatembEULA(top));
}

void TR_instWelcomeExitCB(Widget w, XtPointer, XtPointer)
{
    // Exiting only asks for confirmation on the welcome shell, and the message says that no files
    // have been changed yet.
    TR_exitSetupConfirmation(TR_instGetShell(w), "Setup has not yet modified any files.", "");
}

}  // extern "C"
