// The installer's entry point: prepares the environment and hands the
// command line over (with -cmdline the engine installs and ends the
// process); otherwise starts the toolkit, reads the setup description and
// shows the first page. From there on the dialogs end the process.
#include <Xm/RepType.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "HtmlHelp.h"
#include "MaintenanceCB.h"
#include "TRcfunc.h"
#include "TRinst.h"
#include "TRinstGlobals.h"
#include "TRinstHistory.h"
#include "TRinstHistoryInternal.h"
#include "TRinstParse.h"
#include "TRinstSize.h"
#include "TRinstText.h"
#include "Welcomecr.h"
#include "bxutils.h"
#include "strprint.h"
#include "uiut.h"

namespace {

using trinst::CText;

// Children started through the shell (tar, bunzip2, ...) must find the
// system's tools and libraries, not whatever the caller's environment
// points at.
void prepareEnvironment()
{
    setenv("LD_LIBRARY_PATH", "", 1);
    setenv("PATH",
           "/usr/local/sbin:/usr/sbin:/sbin:/bin:/sbin:/usr/bin:/usr/sbin:/usr/local/bin:"
           "/usr/local/sbin:/usr/bin/X11:/usr/X11R6/bin:/root/bin",
           1);
    if (std::getenv("TRINST_DEBUG_MODE"))
        TR_instDebug = 1;
    if (const char *redirect = std::getenv("TRINST_REDIRECT"))
        TR_instRedirect = redirect;
}

// A start-up failure: the reason in a box over the main shell, status 1.
[[noreturn]] void failWith(Widget shell, const char *message)
{
    TR_instOkCancelMessageBox(shell, message, "OK", nullptr, nullptr);
    std::exit(1);
}

void readSetupDescription(Widget shell, char *setupPath)
{
    CDInstPtr = TR_instReadCDinst(setupPath, nullptr);
    if (CDInstPtr == nullptr) {
        CText message(TR_instStrPrint("Error reading setup configuration file\n<%s>\nPlease make "
                                      "sure to run the setup directly from the CDROM",
                                      setupPath));
        std::free(setupPath);
        failWith(shell, message != nullptr ? message.get() : "Internal error at startup");
    }
    std::free(setupPath);
}

void setHelpDirectory(Widget shell)
{
    CText help(TR_instBuildPath(CDInstPtr->pSourceDirectory, "Setup/Help/", nullptr));
    if (help == nullptr)
        failWith(shell, "Error during help initilization");
    TR_instSetHelpDirectory(help.get());
}

// Configuration 2 is the root against which an earlier installation's
// history is read.
bool earlierInstallation()
{
    TR_InstConfigList *config = TR_instGetConfigFromId(CDInstPtr, 2);
    std::string destination = trinst::OrEmpty(TR_instGetDestinationDirectory());
    return TR_UpdateSuiteHistory(CDInstPtr, config, CDInstPtr->pSuiteList, destination.c_str(),
                                 CDInstPtr->pProductName, CDInstPtr->pProductVersion) == 1;
}

}  // namespace

int main(int argc, char **argv)
{
    prepareEnvironment();
    char *setupPath = nullptr;
    char *destination = nullptr;
    TR_instProcessArgs(argc, argv, &setupPath, &destination);

    XtAppContext app = nullptr;
    Widget top = TR_instInitToolkit(&app, argc, argv);
    RegisterBxConverters(app);
    XmRepTypeInstallTearOffModelConverter();
    Widget shell = TR_instCreateMainTopLevelShell(top);

    readSetupDescription(shell, setupPath);
    // In graphical mode an InstallDirectory line wins over -dest.
    if (CDInstPtr->pInstallDirectory == nullptr)
        CDInstPtr->pInstallDirectory = destination;
    else
        std::free(destination);
    if (TR_instSetSizes(CDInstPtr) == -1)
        failWith(shell, "Error during initialization of size calculation");
    setHelpDirectory(shell);

    // The first page decides the road: maintenance of the installation
    // found, or a first installation from the welcome page.
    if (earlierInstallation())
        trinst::ShowMaintenance(shell);
    else if (!trinst::HistoryRefusal().empty())
        failWith(shell, ("Error: " + trinst::HistoryRefusal()).c_str());
    else if (trinst::HistorySourceHeldNewline())
        failWith(shell, "Error: the source directory holds a newline");
    else
        XtManageChild(CreatembWelcome(shell));
    XtAppMainLoop(app);
    return 1;
}
