// The maintenance dialog's callbacks: Exit Setup, Add/Remove..., Remove
// all, and the marks they put on the tree of configuration 2.
#include "MaintenanceCB.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>

#include "ExitSetupCB.h"
#include "Maintenancecr.h"
#include "Progresscr.h"
#include "TRinst.h"
#include "TRinstCommandLine.h"
#include "TRinstText.h"
#include "TRinstUICB.h"
#include "TRinstUIUtils.h"
#include "strprint.h"
#include "uiut.h"

namespace {

const int kMaintenanceConfig = 2;

TR_InstConfigList *maintenanceConfig()
{
    return TR_instGetConfigFromId(CDInstPtr, kMaintenanceConfig);
}

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

void tell(Widget over, const char *message)
{
    TR_instOkCancelMessageBox(over, message, "OK", nullptr, nullptr);
}

// After the maintenance dialog has gone for a run: a graphical run that has
// started is followed by its progress dialog, whose reader ends the process;
// one that could not start, or that was followed to its end on the
// terminal, leaves no window, and the process ends with its outcome.
void followRun(int result)
{
    if (result == 0 && mbProgress != nullptr)
        return;
    std::exit(result == 0 ? 0 : 1);
}

}  // namespace

extern "C" {

int TR_instInstallationMode = 0;

void TR_instMaintenanceWelcomeCreateCB(Widget w, XtPointer, XtPointer)
{
    trinst::CText text(TR_instStrPrint("Welcome to the %s installation maintenance program.",
                                       TR_instGetProductName()));
    if (text != nullptr)
        TR_instUpdateLabelString(w, text.get());
}

void TR_instMaintenanceMapCB(Widget w, XtPointer, XtPointer)
{
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_OK_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_HELP_BUTTON));
    if (pbMaintenanceAddRemove != nullptr && pbMaintenanceRemoveall != nullptr)
        TR_makeAllWidgetSameMaxWidth(pbMaintenanceAddRemove, pbMaintenanceRemoveall, NULL);
    TR_instSetWindowTitle(w);
}

void TR_instMaintenaceExitCB(Widget w, XtPointer, XtPointer)
{
    TR_exitSetupConfirmation(TR_instGetShell(w), "Setup has not yet modified any files", "");
}

void TR_instMaintenanceAddRemoveCB(Widget w, XtPointer, XtPointer)
{
    TR_InstConfigList *config = maintenanceConfig();
    Widget shell = TR_instGetShell(w);
    if (config == nullptr || config->iType != TR_CONFIG_CUSDLG) {
        tell(shell, "This setup offers no components to add or remove.");
        return;
    }
    XtDestroyWidget(shell);
    TR_instInstallationMode = 1;
    // Choices made on an earlier visit, also on its sub-pages, are gone.
    TR_instRestoreSelectedFlags(config);
    TR_instConfigureCustomDlgCB(nullptr, config, nullptr);
}

void TR_instMaintenanceRemoveallCB(Widget w, XtPointer, XtPointer)
{
    // Over the dialog itself, so that raising the dialog raises it too.
    if (TR_instOkCancelMessageBox(TR_instGetShell(w), "Remove all files - are you sure ?", "Yes",
                                  "No", nullptr) != 0)
        return;
    // Only a suite or a custom list of suites can be removed: a run of
    // anything else fails in every pass and still deletes the history file.
    // Nothing has changed yet, so the dialog stays for Exit Setup. Without
    // configuration 2 the marks and the run refuse it themselves, and the
    // run's refusal ends the process.
    TR_InstConfigList *config = maintenanceConfig();
    if (config != nullptr && config->iType != TR_CONFIG_CUSDLG && config->iType != TR_CONFIG_SUITE) {
        tell(TR_instGetShell(w), "Setup can't remove the installation:\n"
                                 "its setup description names no components to remove.");
        return;
    }
    XtDestroyWidget(TR_instGetShell(w));
    SetSelectedFlags(config, 0);
    followRun(TR_instCommandLineInstall(CDInstPtr, config, 1));
}

void TR_instMaintenanceReinstallCB(Widget w, XtPointer, XtPointer)
{
    TR_InstConfigList *config = maintenanceConfig();
    if (config == nullptr) {
        say("Error in SetInstalledFlags");
        return;
    }
    if (w != nullptr)
        XtDestroyWidget(TR_instGetShell(w));
    SetInstalledFlags(config, 0);
    followRun(TR_instCommandLineInstall(CDInstPtr, config, 0));
}

void TR_DisableAddButtonIfNecessary(void)
{
    TR_InstConfigList *config = maintenanceConfig();
    if (config == nullptr || config->iType != TR_CONFIG_CUSDLG || pbMaintenanceAddRemove == nullptr)
        return;
    TR_InstDlgData *data = config->pKindData.pDlgData;
    const int *ids = data != nullptr ? data->iChildIds : nullptr;
    if (ids == nullptr || ids[0] == 0 || ids[1] != 0)
        return;
    TR_InstConfigList *only = TR_instGetConfigFromId(CDInstPtr, ids[0]);
    if (only != nullptr && only->iType == TR_CONFIG_SUITE)
        XtSetSensitive(pbMaintenanceAddRemove, False);
}

void SetSelectedFlags(TR_InstConfigList *config, TR_instSuiteState value)
{
    if (config == nullptr) {
        say("Error in SetSelectedFlafs");
        return;
    }
    config->trSelected = value;
    if (config->iType != TR_CONFIG_CUSDLG)
        return;
    config->trInstalled = 1;
    trinst::ForEachEntry(config, [value](TR_InstConfigList *entry) { SetSelectedFlags(entry, value); });
}

void TR_instRestoreSelectedFlags(TR_InstConfigList *config)
{
    trinst::ForEachEntry(config, [](TR_InstConfigList *entry) {
        if (entry == nullptr)
            return;
        entry->trSelected = entry->trInstalled;
        TR_instRestoreSelectedFlags(entry);
    });
}

void SetInstalledFlags(TR_InstConfigList *config, TR_instSuiteState value)
{
    if (config == nullptr) {
        say("Error in SetInstalledFlags");
        return;
    }
    if (config->iType == TR_CONFIG_CUSDLG) {
        trinst::ForEachEntry(config, [value](TR_InstConfigList *entry) { SetInstalledFlags(entry, value); });
        return;
    }
    if (config->iType != TR_CONFIG_SUITE)
        return;
    config->trInstalled = value;
    TR_InstSuiteList *suite = config->pKindData.pSuiteData != nullptr
                                  ? config->pKindData.pSuiteData->pSuite : nullptr;
    if (suite == nullptr)
        return;
    // The packages too: the run installs exactly the packages not marked.
    suite->iInstalled = value;
    for (TR_InstPackageNode *node = suite->pPackageList; node != nullptr; node = node->pNext)
        if (node->pPackage != nullptr)
            node->pPackage->iInstalled = value;
}

}  // extern "C"

namespace trinst {

void ShowMaintenance(Widget parent)
{
    CreatembMaintenance(parent);
    TR_DisableAddButtonIfNecessary();
    XtManageChild(mbMaintenance);
}

}  // namespace trinst
