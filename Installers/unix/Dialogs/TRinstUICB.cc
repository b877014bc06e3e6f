// The openers of the wizard's choice dialogs.
#include "TRinstUICB.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>

#include "Customcr.h"
#include "MainDlgcr.h"
#include "MaintenanceCB.h"
#include "TRinstCustomFill.h"
#include "TRinstMainFill.h"
#include "TRinstNavigation.h"
#include "uiut.h"

extern "C" {

void TR_instConfigureCustomDlgCB(Widget w, XtPointer clientData, XtPointer)
{
    TR_InstConfigList *config = static_cast<TR_InstConfigList *>(clientData);
    // Refused before anything goes, so the caller's dialog stays.
    if (config == nullptr || config->iType != TR_CONFIG_CUSDLG) {
        std::fputs("Error: bad configuration file\n", stderr);
        return;
    }
    // A null w destroys nothing; otherwise the whole dialog holding w goes before the custom
    // dialog is built.
    if (Widget shell = w != nullptr ? TR_instGetShell(w) : nullptr)
        XtDestroyWidget(shell);
    CreatembCustom(TR_instGetMainTopLevelShell());
    // The counts of components to add and to remove are for maintenance.
    if (TR_instInstallationMode != 1)
        XtUnmanageChild(foCustomComponentCount);
    // Read before the entry below replaces the last config, so pPrevious names the page being
    // left.
    config->pPrevious = TR_InstGetLastConfig();
    TR_instUISetCustomDlg(config);
    XtManageChild(mbCustom);
}

void TR_instConfigureMainDlgCB(Widget w, XtPointer clientData, XtPointer)
{
    TR_InstConfigList *config = static_cast<TR_InstConfigList *>(clientData);
    // Refused before anything goes, so the caller's dialog stays.
    if (config == nullptr || config->iType != TR_CONFIG_MAINDLG ||
        config->pKindData.pDlgData == nullptr) {
        std::fputs("Error: bad configuration file\n", stderr);
        return;
    }
    // A null w, or one with no top-level shell, falls back to the main top-level shell.
    Widget top = w != nullptr ? TR_instGetTLShell(w) : nullptr;
    if (top == nullptr)
        top = TR_instGetMainTopLevelShell();
    // The shown main dialog's shell is destroyed before CreatembMainDlg builds the new dialog into
    // mbMainDlg.
    if (mbMainDlg != nullptr)
        XtDestroyWidget(TR_instGetShell(mbMainDlg));
    CreatembMainDlg(top);
    // Only a provisional label: the filling relabels Cancel as "Exit Setup" when the last config
    // read below is null.
    TR_instUpdateLabelString(XmMessageBoxGetChild(mbMainDlg, XmDIALOG_CANCEL_BUTTON), "Cancel");
    config->pPrevious = TR_InstGetLastConfig();
    TR_instUISetMainDlg(mbMainDlg, config);
    XtManageChild(mbMainDlg);
}

// Unlike TR_instConfigureMainDlgCB, this destroys no old shell and makes no pPrevious link.
void TR_instRebuildMainDlg(Widget topLevel, TR_InstConfigList *config)
{
    CreatembMainDlg(topLevel != nullptr ? topLevel : TR_instGetMainTopLevelShell());
    TR_instFillMainDlg(mbMainDlg, config);
    XtManageChild(mbMainDlg);
}

}  // extern "C"
