// The main choice dialog's callbacks.
#include "MainDlgCB.h"

#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ChangeDestinationCB.h"
#include "ExitSetupCB.h"
#include "MainDlgcr.h"
#include "MaintenanceCB.h"
#include "Maintenancecr.h"
#include "TRinst.h"
#include "TRinstCommandLine.h"
#include "TRinstGraphicalRun.h"
#include "TRinstNavigation.h"
#include "TRinstText.h"
#include "TRinstUICB.h"
#include "TRinstUIUtils.h"
#include "uiut.h"

extern "C" {

// Runs on every map, so the destination and its free space are read again each time this dialog
// appears rather than only once at creation.
void TR_instMainDlgMapCB(Widget w, XtPointer, XtPointer)
{
    trinst::ShowDestination(laMainDlgAvailableSpace, txMainDlgFolder);
    TR_instSetWindowTitle(w);
}

// The filled main dialogs form a chain through pPrevious, and the last one is the one on screen; a
// dialog with no predecessor is the first, so Cancel there asks for confirmation instead of going
// back.
void TR_instMainDlgExitCB(Widget w, XtPointer, XtPointer)
{
    TR_InstConfigList *shown = TR_InstGetLastConfig();
    if (shown == nullptr)
        std::exit(1);
    if (shown->pPrevious == nullptr) {
        TR_exitSetupConfirmation(TR_instGetShell(w), "Setup has not yet modified any files", "");
        return;
    }
    // The previous entry is restored and the top-level shell is read before the shell is
    // destroyed, because w goes away with it.
    TR_InstConfigList *previous = TR_instRestoreLastDlg();
    Widget top = TR_instGetTLShell(w);
    XtDestroyWidget(TR_instGetShell(w));
    TR_instRebuildMainDlg(top, previous);
    // The entry just left drops its link back, so it no longer leads to the dialog now shown.
    shown->pPrevious = nullptr;
}

void TR_instMainDlgInstallationCB(Widget w, XtPointer clientData, XtPointer)
{
    TR_InstConfigList *config = static_cast<TR_InstConfigList *>(clientData);
    if (config == nullptr || config->iType != TR_CONFIG_SUITE) {
        std::fputs("Error: can only install suites\n", stderr);
        std::exit(1);
    }
    // The button asks for this suite, whatever its line declares; the
    // declared choice comes back when a check refuses the run.
    TR_instSuiteState declared = config->trSelected;
    // Marked as selected before it becomes the configuration to install, so the space and
    // pre-install checks judge this suite as chosen.
    config->trSelected = 1;
    SetConfigToInstall(config);
    if (!TR_instEnoughSpace(config) || !TR_instPreInstallCheck(CDInstPtr, config)) {
        config->trSelected = declared;
        return;
    }
    TR_instMoveFiles(w, GetConfigToInstall());
}

void TR_instMainDlgChangeFolderCB(Widget w, XtPointer, XtPointer)
{
    Widget shell = TR_instGetShell(w);
    TR_instChangeDestination(shell);
    // Mode 0 is a first installation: the dialog stays and only the destination display is
    // refreshed.
    if (TR_instInstallationMode == 0) {
        trinst::ShowDestination(laMainDlgAvailableSpace, txMainDlgFolder);
        return;
    }
    // Every dialog of the way is left at once.
    TR_instRestoreLastDlgChain();
    // Read before the shell is destroyed, since w is one of its descendants.
    Widget top = TR_instGetTLShell(w);
    XtDestroyWidget(shell);
    trinst::ShowMaintenance(top);
}

void TR_instExitCB(Widget, XtPointer, XtPointer) {}

}  // extern "C"
