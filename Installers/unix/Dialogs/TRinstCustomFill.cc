// Filling the custom options dialog for the page it shows.
#include "TRinstCustomFill.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "CustomCB.h"
#include "Customcr.h"
#include "TRinst.h"
#include "TRinstNavigation.h"
#include "TRinstSize.h"
#include "TRinstText.h"
#include "TRinstUIUtils.h"
#include "uiut.h"

namespace {

// The rows of the last filling go; a new page's rows are laid out once.
void destroyRows()
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(rcCustomOptions, XmNchildren, &children, XmNnumChildren, &count, NULL);
    if (count == 0)
        return;
    XtUnmanageChildren(children, count);
    // A copy: outside a dispatch each destruction completes at once and
    // takes the row out of the children.
    std::vector<Widget> rows;
    for (Cardinal i = 0; i < count; ++i)
        rows.push_back(children[i]);
    for (Widget row : rows)
        XtDestroyWidget(row);
}

// What the entry needs installed and selected whole, as text: the size
// query runs on a copy, so the choice itself stays.
std::string sizeText(const TR_InstConfigList *entry)
{
    TR_InstConfigList whole = *entry;
    whole.trInstalled = 1;
    whole.trSelected = 1;
    char text[TR_SPACE_TEXT_MAX] = "";
    diskSpace2String(static_cast<long long>(TR_instGetWriteSize(CDInstPtr, &whole, 0)), text);
    return text;
}

const TR_InstSuiteList *suiteOf(const TR_InstConfigList *entry)
{
    if (entry->iType != TR_CONFIG_SUITE || entry->pKindData.pSuiteData == nullptr)
        return nullptr;
    return entry->pKindData.pSuiteData->pSuite;
}

std::string nameOf(const TR_InstConfigList *entry)
{
    if (entry->iType == TR_CONFIG_SUITE) {
        const TR_InstSuiteList *suite = suiteOf(entry);
        return trinst::OrEmpty(suite != nullptr ? suite->pName : nullptr);
    }
    const TR_InstDlgData *data = entry->pKindData.pDlgData;
    return trinst::OrEmpty(data != nullptr ? data->pTitle : nullptr);
}

// A page is a top page when nothing or a main dialog leads to it.
bool topPage(const TR_InstConfigList *page)
{
    return page->pPrevious == nullptr || page->pPrevious->iType == TR_CONFIG_MAINDLG;
}

// One row for every entry but a hidden suite; the first entry takes the
// focus as if the user had given it. Whether any entry is a custom dialog.
bool buildRows(TR_InstConfigList *page)
{
    std::vector<Widget> rows;
    bool first = true, nested = false;
    trinst::ForEachEntry(page, [&](TR_InstConfigList *entry) {
        if (entry == nullptr)
            return;  // an id that names nothing gets no row
        nested = nested || entry->iType == TR_CONFIG_CUSDLG;
        const TR_InstSuiteList *suite = suiteOf(entry);
        if (suite == nullptr || !suite->iHidden) {
            Boolean sensitive = TR_instIsAllConfigSelected(entry, 0) == 1 ? True : False;
            rows.push_back(CreatefoCustomOptionsItem(rcCustomOptions, entry,
                                                     nameOf(entry).c_str(),
                                                     sizeText(entry).c_str(), sensitive));
        }
        if (first)
            TR_instCustomItemFocusCB(nullptr, entry, nullptr);
        first = false;
    });
    if (!rows.empty())
        XtManageChildren(rows.data(), static_cast<Cardinal>(rows.size()));
    return nested;
}

void build(TR_InstConfigList *page)
{
    if (mbCustom == nullptr || page == nullptr)
        return;
    destroyRows();
    TR_instUpdateLabelString(laCustomDescriptionItem, "");
    bool nested = buildRows(page);
    if (nested)
        XtManageChild(pbCustomChangeOption);
    else
        XtUnmanageChild(pbCustomChangeOption);
    XtUnmanageChild(XmMessageBoxGetChild(mbCustom, XmDIALOG_HELP_BUTTON));
    TR_instUpdateLabelString(XmMessageBoxGetChild(mbCustom, XmDIALOG_OK_BUTTON),
                             topPage(page) ? "Continue" : "OK");
    TR_instUpdateLabelString(laCustomFolderPath,
                             trinst::OrEmpty(TR_instGetRootDestinationDirectory()).c_str());
    TR_instCustomUpdateSpaceFields();
    TR_instCustomAddRemoveUpdate(page);
}

}  // namespace

extern "C" {

void TR_instUISetCustomDlg(TR_InstConfigList *page)
{
    TR_instSetLastDlg(page);
    build(page);
}

void TR_instRebuildCustomDlg(void)
{
    build(TR_InstGetLastConfig());
}

}  // extern "C"
