// A graphical installation run without a user: the toolkit and the main
// shell as setup starts them, the setup description read, configuration 3
// selected whole and installed with TR_instCommandLineInstall, whose
// graphical parent follows the child in the progress dialog. The closing
// dialogs are answered as soon as they show (Done, then OK), so the process
// ends in the run itself: status 0 for a clean run.
//
//   bench_graphical_run SETUP_DESCRIPTION ROOT_DESTINATION
//
// Needs a display (bench/graphical.sh runs it under Xvfb).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/IntrinsicP.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include "TRcfunc.h"
#include "TRinst.h"
#include "TRinstCommandLine.h"
#include "TRinstParse.h"
#include "TRinstSize.h"
#include "ViewlogCB.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

// The button of a box on screen that ends it, pressed as a user would.
void pressIfShown(const char *path, unsigned char which, XtCallbackProc done)
{
    Widget box = XtNameToWidget(TR_instGetMainTopLevelShell(), path);
    if (box == nullptr || box->core.being_destroyed || !XtIsManaged(box))
        return;
    if (done != nullptr) {
        done(box, nullptr, nullptr);
        return;
    }
    XmPushButtonCallbackStruct cbs;
    std::memset(&cbs, 0, sizeof cbs);
    cbs.reason = XmCR_ACTIVATE;
    XtCallCallbacks(XmMessageBoxGetChild(box, which), XmNactivateCallback, &cbs);
}

// Looks for the closing dialogs every 20 ms.
void answerClosingDialogs(XtPointer app, XtIntervalId *)
{
    pressIfShown("*mbViewlog", XmDIALOG_OK_BUTTON, TR_instViewlogDoneCB);
    pressIfShown("*mbOkCancel", XmDIALOG_OK_BUTTON, nullptr);
    XtAppAddTimeOut(static_cast<XtAppContext>(app), 20, answerClosingDialogs, app);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: bench_graphical_run SETUP_DESCRIPTION ROOT_DESTINATION\n", stderr);
        return 2;
    }
    char program[] = "setup", noroot[] = "-noroot", from[] = "-from", dest[] = "-dest";
    char *args[] = {program, noroot, from, argv[1], dest, argv[2], nullptr};
    char *setupPath = nullptr, *destination = nullptr;
    TR_instProcessArgs(6, args, &setupPath, &destination);

    XtAppContext app = nullptr;
    Widget top = TR_instInitToolkit(&app, 1, args);
    RegisterBxConverters(app);
    TR_instCreateMainTopLevelShell(top);

    CDInstPtr = TR_instReadCDinst(setupPath, nullptr);
    if (CDInstPtr == nullptr)
        return 1;
    std::free(CDInstPtr->pInstallDirectory);
    CDInstPtr->pInstallDirectory = destination;
    TR_instSetSizes(CDInstPtr);
    TR_InstConfigList *config = TR_instGetConfigFromId(CDInstPtr, 3);
    TR_instMarkAllConfig(config, 1);
    if (TR_instCommandLineInstall(CDInstPtr, config, 0) != 0)
        return 1;
    XtAppAddTimeOut(app, 20, answerClosingDialogs, app);
    XtAppMainLoop(app);
    return 1;  // the run ends the process
}
