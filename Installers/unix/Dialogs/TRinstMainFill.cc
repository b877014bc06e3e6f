// Filling the main choice dialog for the configuration it shows.
#include "TRinstMainFill.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "MainDlgCB.h"
#include "MainDlgcr.h"
#include "TRinst.h"
#include "TRinstNavigation.h"
#include "TRinstText.h"
#include "TRinstUICB.h"
#include "TRinstUIUtils.h"
#include "uiut.h"

namespace {

// Never returns: the message goes to standard error and the process exits with status 1, so
// callers need no value after calling it.
[[noreturn]] void badConfiguration()
{
    std::fputs("Error: bad configuration file\n", stderr);
    std::exit(1);
}

// What a row shows and does for the configuration behind it.
struct RowContent {
    std::string product, description;
    XtCallbackProc activate;
};

// Picks a row's texts and callback by kind. A suite with suite data shows its suite's name and
// gets the installation callback. A main or custom dialog with dialog data shows its title and
// gets the matching configure callback. A null configuration, missing kind data or any other kind
// ends the process.
RowContent contentOf(const TR_InstConfigList *config)
{
    if (config != nullptr && config->iType == TR_CONFIG_SUITE &&
        config->pKindData.pSuiteData != nullptr) {
        const TR_InstSuiteData *data = config->pKindData.pSuiteData;
        // A suite row is named after its suite, not after the configuration.
        return {trinst::OrEmpty(data->pSuite != nullptr ? data->pSuite->pName : nullptr),
                trinst::OrEmpty(data->pDescription), TR_instMainDlgInstallationCB};
    }
    if (config != nullptr && config->pKindData.pDlgData != nullptr &&
        (config->iType == TR_CONFIG_MAINDLG || config->iType == TR_CONFIG_CUSDLG)) {
        const TR_InstDlgData *data = config->pKindData.pDlgData;
        return {trinst::OrEmpty(data->pTitle), trinst::OrEmpty(data->pDescription),
                config->iType == TR_CONFIG_MAINDLG ? TR_instConfigureMainDlgCB
                                                   : TR_instConfigureCustomDlgCB};
    }
    badConfiguration();
}

// Finds the descendant of w named by format with n filled in, e.g. "*.pbMainDlg%d" and 3 give
// "*.pbMainDlg3"; a longer name is cut to 63 characters.
Widget rowWidget(Widget w, const char *format, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return XtNameToWidget(w, name);
}

// Row n is hidden when id is zero or negative. Otherwise the configuration with that id becomes
// the button's client data, so its callback receives it when the button is pressed.
void fillRow(Widget w, int n, int id)
{
    if (id <= 0) {
        XtUnmanageChild(rowWidget(w, "*.rcMainDlg%d", n));
        // Only the first row is left: a single button to press.
        if (n == 2 && laMainDlg != nullptr)
            TR_instUpdateLabelString(laMainDlg, "To start intallation, click the large button");
        return;
    }
    // A null config is caught by contentOf, which ends the process, so the uses below never see
    // it.
    TR_InstConfigList *config = TR_instGetConfigFromId(CDInstPtr, id);
    RowContent content = contentOf(config);
    Widget button = rowWidget(w, "*.pbMainDlg%d", n);
    XtAddCallback(button, XmNactivateCallback, content.activate, config);
    TR_instSetPixmapOnWidget(button, config->pIcon);
    TR_instUpdateLabelString(rowWidget(w, "*.laMainDlg%dProduct", n), content.product.c_str());
    TR_instUpdateLabelString(rowWidget(w, "*.laMainDlg%dDescription", n),
                             content.description.c_str());
}

void fill(Widget w, TR_InstConfigList *config, bool save)
{
    if (w == nullptr || !trinst::ShowsAsMainDlg(config))
        badConfiguration();
    // The buttons are taken from mbMainDlg, not from w; the shown callers pass mbMainDlg as w.
    XtUnmanageChild(XmMessageBoxGetChild(mbMainDlg, XmDIALOG_OK_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(mbMainDlg, XmDIALOG_HELP_BUTTON));
    if (save)
        TR_instSetLastDlg(config);
    // The first dialog, which has no pPrevious, offers "Exit Setup"; a nested one offers "Cancel".
    TR_instUpdateLabelString(XmMessageBoxGetChild(mbMainDlg, XmDIALOG_CANCEL_BUTTON),
                             config->pPrevious != nullptr ? "Cancel" : "Exit Setup");
    // The parser keeps the ids without gaps: the rows after the last id are
    // the hidden ones.
    const int *ids = config->pKindData.pDlgData->iChildIds;
    // Example: ids {4, 0, ...} fills row 1 and hides the others, and hiding row 2 sets laMainDlg's
    // single-button hint. A null list hides every row.
    for (int n = 1; n <= TR_MAINDLG_MAX_CHILDREN; ++n)
        fillRow(w, n, ids != nullptr ? ids[n - 1] : 0);
}

}  // namespace

namespace trinst {

bool ShowsAsMainDlg(const TR_InstConfigList *config)
{
    return config != nullptr &&
           (config->iType == TR_CONFIG_MAINDLG || config->iType == TR_CONFIG_CUSDLG) &&
           config->pKindData.pDlgData != nullptr;
}

}  // namespace trinst

extern "C" {

void TR_instUISetMainDlg(Widget w, TR_InstConfigList *config)
{
    fill(w, config, true);
}

void TR_instFillMainDlg(Widget w, TR_InstConfigList *config)
{
    fill(w, config, false);
}

}  // extern "C"
