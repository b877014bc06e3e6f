// The destination page's callbacks and the destination chooser.
#include "ChangeDestinationCB.h"

#include <sys/stat.h>
#include <unistd.h>

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ChangeDestinationcr.h"
#include "ExitSetupCB.h"
#include "MainDlgcr.h"
#include "MaintenanceCB.h"
#include "Maintenancecr.h"
#include "TRinst.h"
#include "TRinstFileOper.h"
#include "TRinstFileUtils.h"
#include "TRinstHistory.h"
#include "TRinstHistoryInternal.h"
#include "TRinstMainFill.h"
#include "TRinstText.h"
#include "TRinstUIUtils.h"
#include "uiut.h"

namespace {

// The chooser's done flag: 0 while it is open.
int ChangeDestinationDone = 0;

const char kInternalError[] = "Internal error:\n(TR_instChangeDestinationBrowseOkCB) ";

// What reading a history file may change in the setup description, as it
// stood before: put back when the user declines the installation found, so
// that its installed marks and its source do not follow the user into
// another folder.
class HistoryMarks {
  public:
    HistoryMarks()
    {
        for (TR_InstPackageNode *node = CDInstPtr->pPackageList; node; node = node->pNext)
            if (node->pPackage != nullptr)
                packages_.emplace_back(node->pPackage, node->pPackage->iInstalled);
        for (TR_InstSuiteList *suite = CDInstPtr->pSuiteList; suite; suite = suite->pNext)
            suites_.emplace_back(suite, suite->iInstalled);
        for (TR_InstConfigList *c = CDInstPtr->pConfigList; c; c = c->pNext)
            configs_.push_back({c, c->trInstalled, c->trSelected});
        source_ = trinst::OrEmpty(CDInstPtr->pSourceDirectory);
        root_ = trinst::OrEmpty(CDInstPtr->pInstallDirectory);
    }

    void restore() const
    {
        for (const auto &p : packages_)
            p.first->iInstalled = p.second;
        for (const auto &s : suites_)
            s.first->iInstalled = s.second;
        for (const ConfigState &c : configs_) {
            c.config->trInstalled = c.installed;
            c.config->trSelected = c.selected;
        }
        replace(&CDInstPtr->pSourceDirectory, source_);
        replace(&CDInstPtr->pInstallDirectory, root_);
    }

  private:
    struct ConfigState {
        TR_InstConfigList *config;
        TR_instSuiteState installed, selected;
    };

    static void replace(char **field, const std::string &value)
    {
        if (*field != nullptr && value == *field)
            return;
        if (char *copy = strdup(value.c_str())) {
            std::free(*field);
            *field = copy;
        }
    }

    std::vector<std::pair<TR_InstPackage *, int>> packages_;
    std::vector<std::pair<TR_InstSuiteList *, int>> suites_;
    std::vector<ConfigState> configs_;
    std::string source_, root_;
};

void tell(Widget over, const std::string &message)
{
    TR_instOkCancelMessageBox(over, message.c_str(), "OK", nullptr, nullptr);
}

std::string workingDirectory()
{
    char cwd[TR_PATH_MAX + 1];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// The chooser's entry as an absolute path (a relative one below the working
// directory); empty after the box that says why there is none.
std::string absoluteEntry(Widget shell, const std::string &entry)
{
    if (!entry.empty() && entry[0] == '/')
        return entry;
    std::string cwd = workingDirectory();
    if (cwd.empty()) {
        tell(shell, std::string(kInternalError) + "can't get current working directory");
        return "";
    }
    trinst::CText path(TR_instBuildPath(cwd.c_str(), entry.c_str(), nullptr));
    if (path == nullptr) {
        tell(shell, std::string(kInternalError) + "can't build destination path");
        return "";
    }
    return path.get();
}

// A folder that does not exist is made, with every missing parent, once the
// user agrees. Whether the path exists now.
bool existsOrMade(Widget shell, const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return true;
    if (TR_instDisplayMessage(shell, "Yes", "No", nullptr,
                              "The destination folder:\n'%s'\ndoes not exist. Do you want to "
                              "create it?",
                              path.c_str()) != 0)
        return false;
    if (TR_instMkdir(path.c_str(), 0755, nullptr) != 0) {
        TR_instDisplayMessage(shell, "OK", nullptr, nullptr,
                              "Unable to create install directory:\n%s", path.c_str());
        return false;
    }
    return true;
}

// The history of the root destination, read against the head of the
// configuration list: 1 for an earlier installation there (or found by the
// history's search).
int readHistory()
{
    std::string destination = trinst::OrEmpty(TR_instGetDestinationDirectory());
    return TR_UpdateSuiteHistory(CDInstPtr, CDInstPtr->pConfigList, CDInstPtr->pSuiteList,
                                 destination.c_str(), CDInstPtr->pProductName,
                                 CDInstPtr->pProductVersion);
}


}  // namespace

extern "C" {

void TR_instChangeDestination(Widget shell)
{
    std::string root = trinst::OrEmpty(TR_instGetRootDestinationDirectory());
    struct stat st;
    std::string start = !root.empty() && stat(root.c_str(), &st) == 0 ? root : workingDirectory();
    std::string mask = start + "/*";
    TR_instRemoveExtraSlash(&mask[0]);
    mask.resize(std::strlen(mask.c_str()));

    // Only the callbacks close it, so that a refused choice leaves it open
    // for another; the selection is the root destination itself.
    Widget fsb = trinst::CreateFolderChooser(shell, mask, root.c_str(),
                                             TR_instChangeDestinationBrowseOkCB,
                                             TR_instChangeDestinationBrowseCancelCB);
    XtManageChild(fsb);

    ChangeDestinationDone = 0;
    TR_instMainLoop(fsb, &ChangeDestinationDone);
    XtDestroyWidget(XtParent(fsb));
}

void TR_instChangeDestinationBrowseCancelCB(Widget, XtPointer, XtPointer)
{
    ChangeDestinationDone = 1;
}

void TR_instChangeDestinationBrowseOkCB(Widget w, XtPointer, XtPointer)
{
    Widget shell = TR_instGetShell(w);
    char *typed = XmTextFieldGetString(XmFileSelectionBoxGetChild(w, XmDIALOG_TEXT));
    std::string entry = trinst::OrEmpty(typed);
    XtFree(typed);

    std::string path = absoluteEntry(shell, entry);
    if (path.empty())
        return;
    // Every update line and the history and toolchest lines carry the
    // destination: a folder whose name holds a newline is refused.
    if (TR_instPathHoldsNewline(path.c_str(), 0)) {
        tell(shell, "Error: the destination holds a newline");
        return;
    }
    if (!existsOrMade(shell, path))
        return;
    char *copy = strdup(path.c_str());
    if (copy == nullptr) {
        tell(shell, std::string(kInternalError) + "can't duplicate destination path");
        return;
    }
    HistoryMarks unchosen;
    std::free(CDInstPtr->pInstallDirectory);
    CDInstPtr->pInstallDirectory = copy;

    HistoryMarks before;
    int found = readHistory();
    if (!trinst::HistoryRefusal().empty()) {
        // Another user's file where the installation's record belongs: the
        // run ends before anything is installed or removed.
        tell(shell, "Error: " + trinst::HistoryRefusal());
        std::exit(1);
    }
    if (found == 0 && trinst::HistorySourceHeldNewline()) {
        // The installation there came from a folder that can't be used:
        // the folder is refused, and the destination stays as it was.
        unchosen.restore();
        tell(shell, "Error: the source directory holds a newline");
        return;
    }
    if (found == 0) {
        // The search beyond the folder may have moved the root to a history
        // it then found unusable: the folder chosen stays the destination.
        before.restore();
        ChangeDestinationDone = 1;
        return;
    }
    if (TR_instOkCancelMessageBox(shell,
                                  "Previous installation found.\nDo you want to run setup in "
                                  "maintenance mode ?",
                                  "Yes", "No", nullptr) == 0) {
        ChangeDestinationDone = 1;
        TR_instInstallationMode = 1;
        return;
    }
    // Declined: the installation found leaves no marks, and the chooser
    // stays open on the folder just accepted.
    before.restore();
}

void TR_instChangeDestinationMapCB(Widget w, XtPointer, XtPointer)
{
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_HELP_BUTTON));
    trinst::ShowDestination(laChangeDestinationAvailableSpace, tfChangeDestination);
    TR_instSetWindowTitle(w);
}

void TR_instChangeDestinationActivateCB(Widget w, XtPointer, XtPointer)
{
    Widget shell = TR_instGetShell(w);
    TR_instChangeDestination(shell);
    if (TR_instInstallationMode == 0) {
        trinst::ShowDestination(laChangeDestinationAvailableSpace, tfChangeDestination);
        return;
    }
    Widget top = TR_instGetTLShell(w);
    XtDestroyWidget(shell);
    trinst::ShowMaintenance(top);
}

void TR_instChangeDestinationOKCB(Widget w, XtPointer, XtPointer)
{
    Widget top = TR_instGetTLShell(w);
    CreatembMainDlg(top);
    XtDestroyWidget(TR_instGetShell(w));
    TR_InstConfigList *first = TR_instGetConfigFromId(CDInstPtr, 1);
    if (!trinst::ShowsAsMainDlg(first)) {
        TR_instOkCancelMessageBox(top, "Error: invalid or incomplete setup configuration file",
                                  "Exit Setup", nullptr, nullptr);
        std::exit(1);
    }
    // The first main dialog offers no way back, only Exit Setup.
    first->pPrevious = nullptr;
    TR_instUISetMainDlg(mbMainDlg, first);
    XtManageChild(mbMainDlg);
}

void TR_instChangeDestinationExitCB(Widget w, XtPointer, XtPointer)
{
    TR_exitSetupConfirmation(TR_instGetShell(w), "Setup has not yet modified any files.", "");
}

}  // extern "C"
