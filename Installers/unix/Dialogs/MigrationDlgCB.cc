// Callbacks of the preferences migration dialog: the list of earlier
// preferences, the toggle, both folder choosers, Ok and Exit Setup, and the
// migration that runs after the installation.
#include "MigrationDlgCB.h"

#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MwmUtil.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "ExitSetupCB.h"
#include "MigrationDlgcr.h"
#include "MigrationTools.h"
#include "TRinst.h"
#include "TRinstCommandLine.h"
#include "TRinstFileOper.h"
#include "TRinstFileUtils.h"
#include "TRinstGraphicalRun.h"
#include "TRinstText.h"
#include "TRinstUIUtils.h"
#include "strprint.h"
#include "uiut.h"

namespace {

// Set by Ok when its toggle asks for a migration. The folder to migrate,
// without a trailing '/' (malloc'ed): the list's first folder, then a chosen
// one, then the path field's at Ok; released once migrated.
int g_iDoMigrate = 0;
char *g_pPrefPath = nullptr;
// The done flag of the folder chooser's loop, and whether one is open.
int s_iBrowseDone = 0;
bool s_browsing = false;

const char *kInternalError =
    "Internal error:\n(TR_instChangeDestinationBrowseOkCB) can't build destination path";

void setPrefPath(char *owned)
{
    free(g_pPrefPath);
    g_pPrefPath = owned;
}

// A copy with one trailing '/' removed ("/" stays itself).
char *withoutTrailingSlash(const char *path)
{
    char *copy = strdup(path);
    size_t length = copy != nullptr ? strlen(copy) : 0;
    if (length > 1 && copy[length - 1] == '/')
        copy[length - 1] = '\0';
    return copy;
}

std::string fieldText(Widget field)
{
    if (field == nullptr)
        return "";
    char *value = XmTextFieldGetString(field);
    std::string text = value != nullptr ? value : "";
    XtFree(value);
    return text;
}

void setFieldText(Widget field, const char *text)
{
    if (field != nullptr)
        XmTextFieldSetString(field, const_cast<char *>(text != nullptr ? text : ""));
}

// Paths are shown as they are: no compound-string syntax in a list item.
std::string itemText(XmString item)
{
    char *text = static_cast<char *>(
        XmStringUnparse(item, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string value = text != nullptr ? text : "";
    XtFree(text);
    return value;
}

struct Item {
    XmString s;
    explicit Item(const char *text) : s(XmStringCreateLocalized(const_cast<char *>(text))) {}
    ~Item() { XmStringFree(s); }
    Item(const Item &) = delete;
    Item &operator=(const Item &) = delete;
};

void tell(Widget over, const char *message)
{
    TR_instOkCancelMessageBox(over, message, "OK", nullptr, nullptr);
}

// The chooser's text, as typed or selected.
std::string chooserText(Widget w)
{
    Widget fsb = w;
    while (fsb != nullptr && !XmIsFileSelectionBox(fsb))
        fsb = XtParent(fsb);
    return fsb != nullptr ? fieldText(XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT)) : "";
}

// The chooser's text made absolute; the internal-error box when it can't be.
trinst::CText chosenFolder(Widget w)
{
    trinst::CText path(_GetAbsolutPath(chooserText(w).c_str()));
    if (path == nullptr)
        tell(TR_instGetShell(w), kInternalError);
    return path;
}

void setPreferencesSensitive(Boolean on)
{
    for (Widget w : {labelDescription2, migrationList, textFieldPath, pushButtonBrowse})
        if (w != nullptr)
            XtSetSensitive(w, on);
}

}  // namespace

extern "C" {

void OnListCreate(Widget w, XtPointer, XtPointer)
{
    trinst::CText home(GetHomeDirectory());
    if (home == nullptr)
        return;
    std::string folder = std::string(home.get()) + "/Trevalis";
    StringList *found = FindPreferencesDirs(FindAllDirs(folder.c_str()));
    for (StringList *node = found; node != nullptr && node->pString != nullptr; node = node->pNext) {
        Item item(node->pString);
        XmListAddItemUnselected(w, item.s, 0);
    }
    if (found == nullptr || found->pString == nullptr)
        return;
    XmListSelectPos(w, 1, False);
    setPrefPath(withoutTrailingSlash(found->pString));
}

void OnCreateTextFieldPathCreate(Widget w, XtPointer, XtPointer)
{
    if (migrationList == nullptr)
        return;
    XmStringTable selected = nullptr;
    int count = 0;
    XtVaGetValues(migrationList, XmNselectedItems, &selected, XmNselectedItemCount, &count,
                  nullptr);
    if (count > 0)
        setFieldText(w, itemText(selected[0]).c_str());
}

void OnTextFieldUserRootCreate(Widget w, XtPointer, XtPointer)
{
    setFieldText(w, GetDefaultUserHome());
}

void OnMigrationDlgMap(Widget w, XtPointer, XtPointer)
{
    // The toggle starts unset; a dialog mapped again keeps its state.
    setPreferencesSensitive(toggleButtonMigrate != nullptr &&
                            XmToggleButtonGetState(toggleButtonMigrate));
    if (g_pPrefPath != nullptr)
        setFieldText(textFieldPath, g_pPrefPath);
    TR_instSetWindowTitle(w);
}

void OnToggleMigrateValueChanged(Widget w, XtPointer, XtPointer)
{
    setPreferencesSensitive(XmToggleButtonGetState(w));
}

void OnListBrowseSelect(Widget, XtPointer, XtPointer callData)
{
    XmListCallbackStruct *cbs = static_cast<XmListCallbackStruct *>(callData);
    if (cbs != nullptr && cbs->item != nullptr)
        setFieldText(textFieldPath, itemText(cbs->item).c_str());
}

void _BrowseDialog(Widget parent, const char *start, XtCallbackProc ok)
{
    if (s_browsing || parent == nullptr || ok == nullptr)
        return;
    std::string startText = trinst::OrEmpty(start);
    std::string directory = startText;
    if (!IsDirExist(directory.c_str())) {
        char cwd[TR_PATH_MAX + 1];
        directory = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/var/tmp";
    }
    std::string mask = directory + "/*";

    // Only the callbacks close the chooser: a refused choice leaves it open.
    Widget fsb = trinst::CreateFolderChooser(parent, mask, startText.c_str(), ok,
                                             _OnBrowseDialogCancel);
    s_iBrowseDone = 0;
    s_browsing = true;
    XtManageChild(fsb);
    TR_instMainLoop(fsb, &s_iBrowseDone);
    s_browsing = false;
    XtDestroyWidget(XtParent(fsb));
}

void _OnBrowseDialogCancel(Widget, XtPointer, XtPointer)
{
    s_iBrowseDone = 1;
}

void _OnBrowseDialogPrefPathOk(Widget w, XtPointer, XtPointer)
{
    trinst::CText folder = chosenFolder(w);
    if (folder == nullptr) {
        setPrefPath(nullptr);
        return;
    }
    std::string marker = std::string(folder.get()) + "/" TR_MIGRATION_MARKER;
    if (!IsFileExist(marker.c_str()) || access(marker.c_str(), R_OK) != 0) {
        tell(TR_instGetShell(w), "The selected directory does not seem to contain any valid "
                                 "preferences.\nPlease, choose another one.");
        return;
    }
    setPrefPath(withoutTrailingSlash(folder.get()));
    s_iBrowseDone = 1;
}

void OnBrowseButton(Widget w, XtPointer, XtPointer)
{
    std::string current = fieldText(textFieldPath);
    setPrefPath(strdup(current.c_str()));
    _BrowseDialog(TR_instGetShell(w), current.c_str(), _OnBrowseDialogPrefPathOk);
    // A folder the list lacks (after Cancel, the one the field held) joins
    // it as its selection and the field's text; a listed one changes
    // neither.
    if (g_pPrefPath != nullptr && migrationList != nullptr) {
        Item item(g_pPrefPath);
        if (!XmListItemExists(migrationList, item.s)) {
            XmListAddItemUnselected(migrationList, item.s, 0);
            XmListSelectItem(migrationList, item.s, False);
            setFieldText(textFieldPath, g_pPrefPath);
        }
    }
    setPrefPath(nullptr);
}

void _OnBrowseDialogUserRootOk(Widget w, XtPointer, XtPointer)
{
    trinst::CText folder = chosenFolder(w);
    if (folder == nullptr)
        return;
    Widget shell = TR_instGetShell(w);
    if (!IsDirExist(folder.get())) {
        if (TR_instDisplayMessage(shell, "Yes", "No", nullptr,
                                  "The folder:\n'%s'\ndoes not exist. Do you want to create it?",
                                  folder.get()) != 0)
            return;
        if (TR_instMkdir(folder.get(), 0755, nullptr) != 0) {
            TR_instDisplayMessage(shell, "OK", nullptr, nullptr, "Unable to create directory:\n%s",
                                  folder.get());
            return;
        }
    }
    // Without a trailing '/', so that the home folder chosen is known as
    // $HOME.
    trinst::CText stored(withoutTrailingSlash(folder.get()));
    SetDefaultUserHome(stored != nullptr ? stored.get() : folder.get());
    s_iBrowseDone = 1;
}

void OnUserRootBrowseButton(Widget w, XtPointer, XtPointer)
{
    std::string start = trinst::OrEmpty(GetDefaultUserHome());
    _BrowseDialog(TR_instGetShell(w), start.c_str(), _OnBrowseDialogUserRootOk);
    setFieldText(textFieldUserRoot, GetDefaultUserHome());
}

void OnOkButton(Widget w, XtPointer, XtPointer)
{
    // The toggle as it stands at this Ok: after a refused Ok the user may
    // have changed it.
    bool migrate = toggleButtonMigrate != nullptr && XmToggleButtonGetState(toggleButtonMigrate);
    if (migrate)
        setPrefPath(strdup(fieldText(textFieldPath).c_str()));
    g_iDoMigrate = migrate ? 1 : 0;
    TR_instMoveFiles(w, GetConfigToInstall());
}

void OnExitSetupButton(Widget w, XtPointer, XtPointer)
{
    TR_exitSetupConfirmation(TR_instGetShell(w), "Setup has not yet modified any files.", "");
}

int DoMigrate(Widget w)
{
    if (g_iDoMigrate != 1 || g_pPrefPath == nullptr)
        return 1;
    Widget shell = TR_instGetShell(w);
    // The tool is run only inside the destination: a failed change of
    // directory runs nothing. Every path is one word for the shell, and the
    // destination an absolute one, which cd can't take for an option.
    const char *destination = TR_instGetDestinationDirectory();
    bool migrated = false;
    if (destination != nullptr && *destination != '\0') {
        std::string inside = trinst::CommandPath(destination);
        trinst::CText command(TR_instStrPrint("(cd %s && Application/bin/lum -migrate %s)",
                                              trinst::ShellQuote(inside.c_str()).c_str(),
                                              trinst::ShellQuote(g_pPrefPath).c_str()));
        if (command != nullptr) {
            puts(command.get());
            fflush(stdout);
            int status = system(command.get());
            migrated = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    if (!migrated) {
        tell(shell, "Unable to migrate preferences.\n");
        return 0;
    }
    tell(shell, "Preferences migrated successfully.\n");
    setPrefPath(nullptr);
    return 1;
}

void OnToggleMigrateCreate(Widget, XtPointer, XtPointer)
{
}

void OnToggleMigrate(Widget, XtPointer, XtPointer)
{
}

void OnMigrationShellCreate(Widget, XtPointer, XtPointer)
{
}

void OnMigrateButton(Widget, XtPointer, XtPointer)
{
}

void OnSkipButton(Widget, XtPointer, XtPointer)
{
}

}  // extern "C"
