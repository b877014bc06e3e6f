// Utilities shared by the dialogs and the graphical side of the engine: the
// window title of the pages and the source browser that the installer child
// opens for a missing package file.
#include "TRinstUIUtils.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <Xm/FileSB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <Xm/DialogS.h>

#include <string>

#include "TRinst.h"
#include "TRinstFileUtils.h"
#include "strprint.h"
#include "uiut.h"

namespace {

// The browser's done flag; one browser at a time.
int g_iExitBrowseFlag = 0;

// Handed to the OK callback for the life of the browser.
struct BrowseRecord {
    char **pNewDir;
    const char *pFile;
    Widget text;
};

char *selectionText(Widget text)
{
    if (text == nullptr) return nullptr;
    if (XmIsTextField(text)) return XmTextFieldGetString(text);
    return XmTextGetString(text);
}

void setSelectionText(Widget text, const char *value)
{
    if (text == nullptr) return;
    if (XmIsTextField(text)) {
        XmTextFieldSetString(text, (char *)value);
    } else {
        XmTextSetString(text, (char *)value);
    }
}

}  // namespace

extern "C" {

void TR_instBrowseForSource(const char *file, char **newDir, const char *dir)
{
    if (newDir == nullptr) {
        printf("NULL pNewDir to TR_instBrowseForSource\n");
        fflush(stdout);
        return;
    }
    Widget tls = TR_instGetMainTopLevelShell();
    if (tls == nullptr || file == nullptr) return;
    // A directory that can't be resolved (already reported) leaves the
    // caller's choice unset, as a Cancel would.
    char *start = TR_instGetRealPath(dir);
    if (start == nullptr) return;
    std::string mask = std::string(start) + "/*";
    TR_instRemoveExtraSlash(&mask[0]);
    mask.resize(strlen(mask.c_str()));

    char title[TR_PATH_MAX + 1];
    snprintf(title, sizeof title, "Locate %s", file);
    Widget shell = XtVaCreatePopupShell(title, xmDialogShellWidgetClass, tls, XmNtitle, title,
                                        nullptr);
    XmString label = XmStringCreateLocalized((char *)"Source");
    XmString dirMask = XmStringCreateLocalized(&mask[0]);
    Widget fsb = XtVaCreateWidget("Browser Install Directory", xmFileSelectionBoxWidgetClass,
                                  shell, XmNfileListLabelString, label, XmNdirMask, dirMask,
                                  XmNfileTypeMask, XmFILE_DIRECTORY, XmNdialogStyle,
                                  XmDIALOG_FULL_APPLICATION_MODAL, XmNautoUnmanage, False,
                                  nullptr);
    XmStringFree(label);
    XmStringFree(dirMask);

    BrowseRecord record = {newDir, file, XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT)};
    setSelectionText(record.text, start);
    free(start);

    XtAddCallback(fsb, XmNcancelCallback, TR_BrowseSourceExitCB, &record);
    XtAddCallback(fsb, XmNokCallback, TR_BrowseSourceOkCB, &record);
    TR_instOnWindowClose(shell, TR_BrowseSourceExitCB, &record);
    XtUnmanageChild(XmFileSelectionBoxGetChild(fsb, XmDIALOG_HELP_BUTTON));

    g_iExitBrowseFlag = 0;
    XtManageChild(fsb);
    XtPopup(shell, XtGrabExclusive);
    TR_instMainLoop(tls, &g_iExitBrowseFlag);
}

void TR_BrowseSourceOkCB(Widget w, XtPointer clientData, XtPointer callData)
{
    (void)callData;
    BrowseRecord *record = (BrowseRecord *)clientData;
    if (record == nullptr) {
        printf("Invalid psbBrowse to TR_BrowseSourceOkCB\n");
        fflush(stdout);
        return;
    }
    if (record->pNewDir == nullptr) {
        printf("Invalid pNewSource to TR_BrowseSourceOkCB\n");
        fflush(stdout);
        return;
    }
    if (record->pFile == nullptr) {
        printf("Invalid pFile to TR_BrowseSourceOkCB\n");
        fflush(stdout);
        return;
    }
    char *typed = selectionText(record->text);
    std::string directory = typed ? typed : "";
    if (typed) XtFree(typed);

    std::string path = directory + "/" + record->pFile;
    struct stat st;
    Widget shell = TR_instGetShell(w);
    if (stat(path.c_str(), &st) != 0) {
        TR_instDisplayMessage(shell, "OK", nullptr, nullptr,
                              "File:\n     '%s'\nDoes not exist in directory:\n     '%s'.\nTry Again",
                              record->pFile, directory.c_str());
        return;
    }
    char *copy = strdup(directory.c_str());
    if (copy == nullptr) return;  // stays open: the user may try again
    *record->pNewDir = copy;
    XtDestroyWidget(shell);
    g_iExitBrowseFlag = 1;
}

void TR_BrowseSourceExitCB(Widget w, XtPointer clientData, XtPointer callData)
{
    (void)clientData;
    (void)callData;
    XtDestroyWidget(TR_instGetShell(w));
    g_iExitBrowseFlag = 1;
}

void TR_instSetWindowTitle(Widget w)
{
    if (w == nullptr) return;
    Widget shell = XtIsShell(w) ? w : TR_instGetShell(w);
    if (shell == nullptr) return;
    const char *product = TR_instGetProductName();
    char *title = TR_instStrPrint("%s setup", product ? product : "");
    XtVaSetValues(shell, XmNtitle, title ? title : "", nullptr);
    free(title);
}

}  // extern "C"
