// The custom options dialog's callbacks: check boxes and counters, focus
// and Change Option, Select All, Continue, Cancel and the way back.
#include "CustomCB.h"

#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Customcr.h"
#include "MaintenanceCB.h"
#include "Maintenancecr.h"
#include "TRinst.h"
#include "TRinstCommandLine.h"
#include "TRinstCustomFill.h"
#include "TRinstGraphicalRun.h"
#include "TRinstNavigation.h"
#include "TRinstSize.h"
#include "TRinstText.h"
#include "TRinstUICB.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

// The counters of components to add and to remove.
int iAdditions = 0;
int iRemovals = 0;

const char kVitalWarning[] =
    "This component is an essential part of the\napplication. If it is not installed, the "
    "application\nwill not run properly";

TR_InstConfigList *entryOf(XtPointer clientData)
{
    return static_cast<TR_InstConfigList *>(clientData);
}

bool isVitalSuite(const TR_InstConfigList *entry)
{
    if (entry->iType != TR_CONFIG_SUITE || entry->pKindData.pSuiteData == nullptr)
        return false;
    const TR_InstSuiteList *suite = entry->pKindData.pSuiteData->pSuite;
    return suite != nullptr && suite->iVital != 0;
}

// A suite below the walked configuration, against the reference: under a
// custom dialog the user has just cleared while it is installed, every
// installed suite goes; otherwise each suite whose choice differs from what
// is installed.
void countSuite(const TR_InstConfigList *suite, const TR_InstConfigList *reference)
{
    if (reference->iType == TR_CONFIG_CUSDLG && reference->trSelected != reference->trInstalled &&
        reference->trSelected != 1) {
        if (suite->trInstalled == 1)
            ++iRemovals;
        return;
    }
    if (suite->trSelected == suite->trInstalled)
        return;
    if (suite->trSelected == 0)
        ++iRemovals;
    else
        ++iAdditions;
}

void countBelow(TR_InstConfigList *config, const TR_InstConfigList *reference)
{
    if (config->iType == TR_CONFIG_SUITE) {
        countSuite(config, reference);
        return;
    }
    trinst::ForEachEntry(config, [reference](TR_InstConfigList *entry) {
        if (entry != nullptr)
            countBelow(entry, reference);
    });
}

void resetCounters()
{
    iAdditions = 0;
    iRemovals = 0;
}

void showCount(Widget label, int count)
{
    if (label != nullptr)
        TR_instUpdateLabelString(label, std::to_string(count).c_str());
}

// Continue and Cancel act on the page shown; without one there is nothing
// to go on with.
TR_InstConfigList *pageOrExit()
{
    TR_InstConfigList *page = TR_InstGetLastConfig();
    if (page == nullptr)
        std::exit(1);
    return page;
}

bool subPage(const TR_InstConfigList *page)
{
    return page->pPrevious != nullptr && page->pPrevious->iType == TR_CONFIG_CUSDLG;
}

// Leaving the maintenance page: the maintenance dialog as it was before
// Add/Remove..., the last config with it.
void backToMaintenance(Widget w)
{
    CreatembMaintenance(TR_instGetMainTopLevelShell());
    XtDestroyWidget(TR_instGetShell(w));
    XtManageChild(mbMaintenance);
    TR_instRestoreLastDlg();
}

// One "<name>.<resource> = <value>" line of BxSetValuesCB.
void setValueLine(Widget ref, const std::string &line)
{
    size_t equals = line.find('=');
    size_t dot = line.rfind('.', equals);
    if (equals == std::string::npos || dot == std::string::npos) {
        std::printf("Callback Error (BxSetValuesCB):\n\tBad assignment '%s'\n", line.c_str());
        std::fflush(stdout);
        return;
    }
    auto trimmed = [](std::string text) {
        size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
        return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    };
    std::string name = trimmed(line.substr(0, dot));
    std::string resource = trimmed(line.substr(dot + 1, equals - dot - 1));
    std::string value = trimmed(line.substr(equals + 1));
    Widget *widgets = BxWidgetIdsFromNames(ref, "BxSetValuesCB", name.c_str());
    for (Widget *w = widgets; w != nullptr && *w != nullptr; ++w)
        XtVaSetValues(*w, XtVaTypedArg, resource.c_str(), XmRString, value.c_str(),
                      static_cast<int>(value.size() + 1), NULL);
    XtFree(reinterpret_cast<char *>(widgets));
}

}  // namespace

extern "C" {

void TR_instCustomMapCB(Widget w, XtPointer, XtPointer)
{
    TR_instSetWindowTitle(w);
}

void TR_instCustomOKCB(Widget w, XtPointer, XtPointer)
{
    TR_InstConfigList *page = pageOrExit();
    if (subPage(page)) {
        _DisplayPreviousDlg(w);
        page->pPrevious = nullptr;
        return;
    }
    SetConfigToInstall(page);
    if (!TR_instEnoughSpace(page) || !TR_instPreInstallCheck(CDInstPtr, page))
        return;
    // The run destroys the dialog's shell once its own checks pass; should
    // one of them refuse after all, the dialog stays for another choice.
    TR_instMoveFiles(w, GetConfigToInstall());
}

void TR_instCustomCancelCB(Widget w, XtPointer, XtPointer)
{
    TR_InstConfigList *page = pageOrExit();
    // Every choice below the page is undone, those of its sub-pages too, so
    // that nothing chosen there is carried out by a later Continue.
    if (mbMaintenance != nullptr)
        TR_instRestoreSelectedFlags(page);
    if (page->pPrevious != nullptr) {
        _DisplayPreviousDlg(w);
        page->pPrevious = nullptr;
        return;
    }
    backToMaintenance(w);
}

void TR_instCustomSelectAllCB(Widget, XtPointer, XtPointer)
{
    TR_InstConfigList *page = TR_InstGetLastConfig();
    if (page == nullptr)
        return;
    TR_instMarkAllConfig(page, 1);
    TR_instRebuildCustomDlg();
}

void TR_instCustomPBChangeOptionsCB(Widget, XtPointer clientData, XtPointer)
{
    TR_InstConfigList *entry = entryOf(clientData);
    if (entry == nullptr || entry->iType != TR_CONFIG_CUSDLG)
        return;
    entry->pPrevious = TR_InstGetLastConfig();
    TR_instUISetCustomDlg(entry);
}

void TR_instCustomItemFocusCB(Widget, XtPointer clientData, XtPointer)
{
    TR_InstConfigList *entry = entryOf(clientData);
    if (entry == nullptr || laCustomDescriptionItem == nullptr || pbCustomChangeOption == nullptr)
        return;
    const char *description = entry->iType == TR_CONFIG_SUITE
                                  ? (entry->pKindData.pSuiteData != nullptr
                                         ? entry->pKindData.pSuiteData->pDescription
                                         : nullptr)
                                  : (entry->pKindData.pDlgData != nullptr
                                         ? entry->pKindData.pDlgData->pDescription
                                         : nullptr);
    TR_instUpdateLabelString(laCustomDescriptionItem, description != nullptr ? description : "");
    XtSetSensitive(pbCustomChangeOption, entry->iType == TR_CONFIG_SUITE ? False : True);
    // The button acts on the entry that had the focus last.
    XtRemoveAllCallbacks(pbCustomChangeOption, XmNactivateCallback);
    XtAddCallback(pbCustomChangeOption, XmNactivateCallback, TR_instCustomPBChangeOptionsCB,
                  entry);
}

void TR_instCustomTBChangeCB(Widget w, XtPointer clientData, XtPointer callData)
{
    TR_InstConfigList *entry = entryOf(clientData);
    const XmToggleButtonCallbackStruct *state =
        static_cast<const XmToggleButtonCallbackStruct *>(callData);
    if (entry == nullptr || state == nullptr)
        return;
    entry->trSelected = state->set == XmSET ? 1 : 0;
    if (entry->trSelected == 0 && isVitalSuite(entry))
        TR_instOkCancelMessageBox(TR_instGetShell(w), kVitalWarning, "OK", nullptr, nullptr);
    resetCounters();
    TR_instCustomUpdate(TR_InstGetLastConfig(), entry);
    TR_instCustomUpdateSpaceFields();
}

void TR_instCustomUpdate(TR_InstConfigList *config, TR_InstConfigList *reference)
{
    if (config == nullptr || reference == nullptr)
        return;
    countBelow(config, reference);
    // Every custom dialog of the walk would show its count and the
    // outermost would stay: that is the count of the whole walk.
    if (config->iType == TR_CONFIG_CUSDLG) {
        showCount(laCustomRequiredValue1, iAdditions);
        showCount(laCustomAvailableValue1, iRemovals);
    }
}

void TR_instCustomAddRemoveUpdate(TR_InstConfigList *config)
{
    resetCounters();
    TR_instCustomUpdate(config, config);
}

void TR_instCustomUpdateReset(void)
{
    resetCounters();
}

void TR_instCustomUpdateSpaceFields(void)
{
    if (laCustomAvailableValue == nullptr || laCustomRequiredValue == nullptr)
        return;
    char available[TR_SPACE_TEXT_MAX] = "", required[TR_SPACE_TEXT_MAX] = "";
    TR_instGetFreeSpaceString(trinst::OrEmpty(TR_instGetDestinationDirectory()).c_str(), available);
    TR_InstConfigList *page = TR_InstGetLastConfig();
    if (page != nullptr) {
        TR_InstConfigList whole = *page;
        whole.trInstalled = 1;
        whole.trSelected = 1;
        TR_instGetRequiredSpaceString(CDInstPtr != nullptr ? CDInstPtr->pPackageList : nullptr,
                                      &whole, required);
    }
    TR_instUpdateLabelString(laCustomAvailableValue, available);
    TR_instUpdateLabelString(laCustomRequiredValue, required);
}

void _DisplayPreviousDlg(Widget w)
{
    TR_InstConfigList *page = TR_InstGetLastConfig();
    if (page == nullptr || page->pPrevious == nullptr)
        return;
    TR_InstConfigList *previous = TR_instRestoreLastDlg();
    if (previous == nullptr)
        return;
    if (previous->iType == TR_CONFIG_MAINDLG) {
        Widget topLevel = TR_instGetTLShell(w);
        XtDestroyWidget(TR_instGetShell(w));
        TR_instRebuildMainDlg(topLevel, previous);
    } else if (previous->iType == TR_CONFIG_CUSDLG) {
        TR_instRebuildCustomDlg();
    }
}

void TR_instCustomContinueCB(Widget, XtPointer, XtPointer) {}

void TR_instCustomOptionsChangeCB(Widget, XtPointer, XtPointer) {}

void BxSetValuesCB(Widget w, XtPointer clientData, XtPointer)
{
    const char *text = static_cast<const char *>(clientData);
    if (w == nullptr || text == nullptr)
        return;
    std::string lines = text;
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string::npos)
            setValueLine(w, line);
        start = end + 1;
    }
}

}  // extern "C"
