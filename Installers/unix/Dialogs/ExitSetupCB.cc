// The exit confirmation: a box over the calling page that waits in a modal
// loop of its own, and the interrupted box whose OK ends the program.
#include "ExitSetupCB.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <string>

#include "ExitSetupcr.h"
#include "TRinstText.h"
#include "strprint.h"
#include "uiut.h"

namespace {

// The done flag of the confirmation's loop: 0 while it asks, 1 once it has
// been resumed.
int ExitConfirmationDone = 0;
// The product text given to the open confirmation, for the interrupted box.
const char *Sproduct = "";
// The open confirmation's box, and whether the interrupted box stands over
// it (there is no way back from that one).
Widget openConfirmation = nullptr;
bool interrupted = false;

// Destroyed under its loop (with the page below it): the loop ends. A box
// whose destruction completes after its call returned changes nothing.
void confirmationGoneCB(Widget w, XtPointer, XtPointer)
{
    if (w != openConfirmation)
        return;
    openConfirmation = nullptr;
    ExitConfirmationDone = 1;
}

// A Close of the confirmation is its Resume Setup, never its Exit Setup;
// behind the interrupted box it does nothing.
void confirmationClosedCB(Widget w, XtPointer clientData, XtPointer callData)
{
    if (!interrupted)
        ExitSetupResumeCB(w, clientData, callData);
}

void resumeAction(Widget w, XEvent *, String *, Cardinal *)
{
    ExitSetupResumeCB(w, nullptr, nullptr);
}

}  // namespace

extern "C" {

int TR_exitSetupConfirmation(Widget shell, const char *message, const char *product)
{
    if (openConfirmation != nullptr)
        return 1;
    Widget box = CreatembExitSetup(shell);
    std::string text = "Are you sure you want to Exit?";
    if (message != nullptr && *message != '\0')
        text += std::string("\n") + message;
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_SEPARATOR));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL), text.c_str());
    // Escape, like a Close, takes the user back to the page: leaving the
    // setup takes the button that says so.
    static XtActionsRec resume[] = {{const_cast<char *>("ExitSetupResume"), resumeAction}};
    XtAppAddActions(XtWidgetToApplicationContext(box), resume, 1);
    XtOverrideTranslations(box, XtParseTranslationTable("<Key>osfCancel: ExitSetupResume()"));
    TR_instOnWindowClose(box, confirmationClosedCB, nullptr);
    XtAddCallback(box, XmNdestroyCallback, confirmationGoneCB, nullptr);

    ExitConfirmationDone = 0;
    Sproduct = product != nullptr ? product : "";
    openConfirmation = box;
    interrupted = false;
    XtManageChild(box);
    TR_instMainLoop(box, &ExitConfirmationDone);
    openConfirmation = nullptr;
    return ExitConfirmationDone;
}

void ExitSetupResumeCB(Widget w, XtPointer, XtPointer)
{
    XtDestroyWidget(TR_instGetShell(w));
    ExitConfirmationDone = 1;
}

void ExitSetupExitCB(Widget w, XtPointer, XtPointer)
{
    Widget box = CreatembExitSetupFinish(TR_instGetShell(w));
    trinst::CText text(TR_instStrPrint(
        "%s Setup was interrupted before your\nnew software was fully installed", Sproduct));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_SEPARATOR));
    if (text != nullptr)
        TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL), text.get());
    // Its only answer is OK, and a Close gives that answer.
    TR_instOnWindowClose(box, ExitSetupFinishCB, nullptr);
    interrupted = true;
    XtManageChild(box);
}

void ExitSetupFinishCB(Widget w, XtPointer, XtPointer)
{
    XtDestroyWidget(TR_instGetShell(w));
    std::exit(10);
}

void ExitSetupCompleteCB(Widget, XtPointer, XtPointer) {}

void TR_instExitExitCB(Widget, XtPointer, XtPointer) {}

void TR_instExitResumeCB(Widget, XtPointer, XtPointer) {}

}  // extern "C"
