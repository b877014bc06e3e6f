// Utilities shared by the dialogs and the graphical side of the engine: the
// window title of the pages, the disk-space texts and check, the icons of
// the configurations, the source browser that the installer child opens for
// a missing package file, and the migration page's default user folder.
#include "TRinstUIUtils.h"

#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <Xm/FileSB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <Xm/DialogS.h>
#include <Xm/Label.h>
#include <Xm/MwmUtil.h>

#include <string>

#include "TRinst.h"
#include "TRinstFileUtils.h"
#include "TRinstModule.h"
#include "TRinstSize.h"
#include "TRinstText.h"
#include "bxutils.h"
#include "strprint.h"
#include "uiut.h"

extern "C" {

// The browser's done flag; one browser at a time.
int g_iExitBrowseFlag = 0;

}  // extern "C"

namespace {

// Handed to the OK callback for the life of the browser.
struct BrowseRecord {
    // Where the OK callback stores a strdup'ed copy of the chosen directory; left unchanged on
    // Cancel or window close.
    char **pNewDir;
    // The file name that must exist in the chosen directory for OK to be accepted.
    const char *pFile;
    // The selection box's text field, read on OK.
    Widget text;
};

// Reads a text field or text widget; the caller frees the result with XtFree, and a null widget
// gives null.
char *selectionText(Widget text)
{
    if (text == nullptr) return nullptr;
    if (XmIsTextField(text)) return XmTextFieldGetString(text);
    return XmTextGetString(text);
}

// Writes the same kinds of widget; a null widget is ignored.
void setSelectionText(Widget text, const char *value)
{
    if (text == nullptr) return;
    if (XmIsTextField(text)) {
        XmTextFieldSetString(text, (char *)value);
    } else {
        XmTextSetString(text, (char *)value);
    }
}

// The default user folder of the migration page (XtMalloc'ed) and the
// buffers of the two composed answers.
char *g_UserHome = nullptr;
// Each composed answer overwrites its buffer, so a pointer returned from one call is only good
// until the next call of the same getter.
char NewPathHome[TR_PATH_MAX + 1];
char NewPathEnvVar[TR_PATH_MAX + 1];
// The literal answer of GetDefaultUserHomeWithEnvVar when the stored folder is the home; one
// shared array, not a copy.
char kHomeName[] = "$HOME";

// Exact text comparison with $HOME. With HOME unset nothing counts as home, and a trailing slash
// makes a different text.
bool isHome(const char *text)
{
    const char *home = getenv("HOME");
    return home != nullptr && strcmp(text, home) == 0;
}

// "<stored><suffix>" in buf, or the stored text alone when that would not
// fit: a cut path would name another folder.
char *storedWith(const char *suffix, char *buf)
{
    // snprintf reports the full length it wanted. For example, "/export" with "/build" gives 13,
    // which is at most TR_PATH_MAX, so buf is returned. An answer longer than TR_PATH_MAX returns
    // the stored text unchanged.
    int n = snprintf(buf, TR_PATH_MAX + 1, "%s%s", g_UserHome, suffix);
    return n >= 0 && n <= TR_PATH_MAX ? buf : g_UserHome;
}

}  // namespace

extern "C" {

// Chooses the largest unit whose magnitude is at least 1 (gigabytes, then megabytes, else
// kilobytes) and prints it with two decimals. The sign is dropped, and the text is cut to
// TR_SPACE_TEXT_MAX bytes. A null buf writes nothing.
void diskSpace2String(long long bytes, char *buf)
{
    if (buf == nullptr) return;
    // The magnitude in extended precision, so that the most negative count
    // prints too.
    long double gigs = fabsl(TR_instTranslateBytes2Gigs(bytes));
    long double megs = fabsl(TR_instTranslateBytes2Megs(bytes));
    if (gigs >= 1.0L) {
        snprintf(buf, TR_SPACE_TEXT_MAX, "%5.2f GB", (double)gigs);
    } else if (megs >= 1.0L) {
        snprintf(buf, TR_SPACE_TEXT_MAX, "%5.2f MB", (double)megs);
    } else {
        snprintf(buf, TR_SPACE_TEXT_MAX, "%5.2f KB", (double)fabsl(TR_instTranslateBytes2Ks(bytes)));
    }
}

// Prints the space available on the partition holding path; a null buf writes nothing.
void TR_instGetFreeSpaceString(const char *path, char *buf)
{
    if (buf == nullptr) return;
    trinst::CText dir(TR_instGetPartitionDirectory(path));
    // A label must never show what the buffer held before.
    if (dir == nullptr) {
        buf[0] = '\0';
        return;
    }
    diskSpace2String((long long)TR_instGetAvailableSpace(dir.get()), buf);
}

// guard is only tested against null; the size itself comes from CDInstPtr and config.
void TR_instGetRequiredSpaceString(const void *guard, TR_InstConfigList *config, char *buf)
{
    if (guard == nullptr || config == nullptr || buf == nullptr) return;
    diskSpace2String((long long)TR_instGetWriteSize(CDInstPtr, config, 0), buf);
}

// Returns 1 when space suffices or cannot be judged (null config, no partition found), and 0 after
// showing the shortage message. The test is strict: needed 500 with available 500 counts as too
// little.
int TR_instEnoughSpace(TR_InstConfigList *config)
{
    if (config == nullptr) return 1;
    // The whole tree counted as wanted, without touching the user's choice.
    TR_InstConfigList whole = *config;
    // Setting the copy's flags leaves config's own flags alone; the struct copy still shares every
    // pointer member with config.
    whole.trInstalled = 1;
    whole.trSelected = 1;
    long long needed = (long long)TR_instGetWriteSize(CDInstPtr, &whole, 0);
    std::string destination = trinst::OrEmpty(TR_instGetDestinationDirectory());
    trinst::CText dir(TR_instGetPartitionDirectory(destination.c_str()));
    if (dir == nullptr) return 1;
    long long available = (long long)TR_instGetAvailableSpace(dir.get());
    if (needed < available) return 1;

    char neededText[TR_SPACE_TEXT_MAX] = "", availableText[TR_SPACE_TEXT_MAX] = "";
    TR_instGetFreeSpaceString(destination.c_str(), availableText);
    // The text is measured on the same whole copy as the check. With CDInstPtr null the guard is
    // null and neededText stays empty.
    TR_instGetRequiredSpaceString(CDInstPtr ? CDInstPtr->pPackageList : nullptr, &whole,
                                  neededText);
    TR_instDisplayMessage(TR_instGetMainTopLevelShell(), "OK", nullptr, nullptr,
                          "Not Enough Disk Space\n%s Needed, Only %s Available", neededText,
                          availableText);
    return 0;
}

// Loads the icon's library from the SetupFiles folder of the cdinst directory, looks up pSymbol as
// XPM data and shows it as w's label pixmap. A null widget, icon, library or symbol name does
// nothing. A failed path allocation exits with status 1; a missing library or symbol is only
// reported.
void TR_instSetPixmapOnWidget(Widget w, TR_InstIcon *icon)
{
    if (w == nullptr || icon == nullptr || icon->pLibrary == nullptr || icon->pSymbol == nullptr)
        return;
    std::string cdinstDirectory = trinst::OrEmpty(TR_instGetCdinstDirectory());
    trinst::CText path(TR_instBuildPath(cdinstDirectory.c_str(), "SetupFiles", icon->pLibrary,
                                        nullptr));
    if (path == nullptr) {
        fputs("Error: TR_instSetPixmapOnWidget, memory allocation error\n", stderr);
        exit(1);
    }
    void *library = TR_instLoadModule(path.get());
    if (library == nullptr) {
        fprintf(stderr, "Error: TR_instSetPixmapOnWidget, can't locate '%s'\n", path.get());
        return;
    }
    void *data = dlsym(library, icon->pSymbol);
    if (data == nullptr) {
        fprintf(stderr, "Error: TR_instSetPixmapOnWidget, '%s' not in '%s'\n", icon->pSymbol,
                path.get());
    } else {
        // The pixmap is made for w's parent widget, and w switches to a pixmap label.
        Pixmap pixmap = XPM_PIXMAP(XtParent(w), (char **)data);
        XtVaSetValues(w, XmNlabelType, XmPIXMAP, XmNlabelPixmap, pixmap, nullptr);
    }
    // The pixmap holds its own copy of the picture.
    dlclose(library);
}

// Stores an XtMalloc'ed copy of text; null clears it. Passing the stored pointer itself returns at
// once, because freeing first would destroy the text to be copied.
char *SetDefaultUserHome(const char *text)
{
    if (text == g_UserHome) return g_UserHome;
    XtFree(g_UserHome);
    g_UserHome = text != nullptr ? XtNewString(text) : nullptr;
    return g_UserHome;
}

// With nothing stored, stores and returns $HOME (null when unset). A stored home is returned as
// is. Any other stored folder, with USER set, gives "<stored>/<USER>" in NewPathHome, e.g.
// "/export" and "build" give "/export/build".
char *GetDefaultUserHome(void)
{
    if (g_UserHome != nullptr) {
        if (isHome(g_UserHome)) return g_UserHome;
        const char *user = getenv("USER");
        if (user == nullptr) return g_UserHome;
        return storedWith((std::string("/") + user).c_str(), NewPathHome);
    }
    const char *home = getenv("HOME");
    return home != nullptr ? SetDefaultUserHome(home) : nullptr;
}

// A stored folder other than home gives the text "<stored>/$USER", with $USER kept literally.
// Otherwise the stored folder becomes a fresh copy of $HOME (kept as is when HOME is unset) and
// the literal "$HOME" is returned.
char *GetDefaultUserHomeWithEnvVar(void)
{
    if (g_UserHome != nullptr && !isHome(g_UserHome))
        return storedWith("/$USER", NewPathEnvVar);
    const char *home = getenv("HOME");
    if (home != nullptr) {
        char *fresh = XtNewString(home);
        XtFree(g_UserHome);
        g_UserHome = fresh;
    }
    return kHomeName;
}


// Builds a modal directory browser under the main top-level shell, starting at the real path of
// dir, then runs TR_instMainLoop on g_iExitBrowseFlag, which the OK and exit callbacks set. Only
// an accepted OK sets *newDir. A null file or shell, or an unresolvable dir, returns before any
// dialog is made.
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
    // TR_instRemoveExtraSlash edits the characters in place; the resize then drops what follows
    // the new terminating null, so the length matches the text.
    std::string mask = std::string(start) + "/*";
    TR_instRemoveExtraSlash(&mask[0]);
    mask.resize(strlen(mask.c_str()));

    char title[TR_PATH_MAX + 1];
    // A file name too long for the title buffer is cut.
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

    // record lives in this stack frame; the callbacks may use it only while TR_instMainLoop below
    // still runs.
    BrowseRecord record = {newDir, file, XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT)};
    setSelectionText(record.text, start);
    free(start);

    XtAddCallback(fsb, XmNcancelCallback, TR_BrowseSourceExitCB, &record);
    XtAddCallback(fsb, XmNokCallback, TR_BrowseSourceOkCB, &record);
    TR_instOnWindowClose(shell, TR_BrowseSourceExitCB, &record);
    XtUnmanageChild(XmFileSelectionBoxGetChild(fsb, XmDIALOG_HELP_BUTTON));

    // Cleared before showing, so a flag left set by an earlier browser cannot end the loop at
    // once.
    g_iExitBrowseFlag = 0;
    XtManageChild(fsb);
    XtPopup(shell, XtGrabExclusive);
    TR_instMainLoop(shell, &g_iExitBrowseFlag);
}

// Each refusal (a newline in the directory, or no pFile inside it) shows a message and leaves the
// browser open for another try. On success *pNewDir gets a strdup'ed copy, the browser's shell is
// destroyed and the flag ends the loop.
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

    // E.g. directory "/mnt/cd" and pFile "pkg.tar" give "/mnt/cd/pkg.tar"; an empty text checks
    // "/pkg.tar".
    std::string path = directory + "/" + record->pFile;
    struct stat st;
    Widget shell = TR_instGetShell(w);
    // The source goes into every copy line of the pipe and into the history.
    if (TR_instPathHoldsNewline(directory.c_str(), 1)) {
        TR_instOkCancelMessageBox(shell, "Error: the source directory holds a newline", "OK",
                                  nullptr, nullptr);
        return;
    }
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

// Cancel and window close: destroys the browser and ends the loop, leaving *pNewDir as it was.
void TR_BrowseSourceExitCB(Widget w, XtPointer clientData, XtPointer callData)
{
    (void)clientData;
    (void)callData;
    XtDestroyWidget(TR_instGetShell(w));
    g_iExitBrowseFlag = 1;
}

// Sets "<product> setup" on w itself when w is a shell, else on its shell. With no product name
// the title is " setup".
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

namespace trinst {

// side indexes the three tables in the order top, bottom, left, right. A null to attaches that
// side to the form; otherwise it attaches to the widget to. Either way offset is applied.
void AttachSide(Widget w, FormSide side, int offset, Widget to)
{
    static const char *const attachment[] = {XmNtopAttachment, XmNbottomAttachment,
                                             XmNleftAttachment, XmNrightAttachment};
    static const char *const offsets[] = {XmNtopOffset, XmNbottomOffset, XmNleftOffset,
                                          XmNrightOffset};
    static const char *const widgets[] = {XmNtopWidget, XmNbottomWidget, XmNleftWidget,
                                          XmNrightWidget};
    if (to == nullptr) {
        XtVaSetValues(w, attachment[side], XmATTACH_FORM, offsets[side], offset, nullptr);
    } else {
        XtVaSetValues(w, attachment[side], XmATTACH_WIDGET, offsets[side], offset, widgets[side],
                      to, nullptr);
    }
}

// A null text keeps the label's default string.
Widget CreateLabel(const char *name, Widget parent, const char *text, unsigned char alignment)
{
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNalignment, alignment,
                                       nullptr);
    if (text != nullptr)
        TR_instUpdateLabelString(w, text);
    return w;
}

// Returns the unmanaged selection box, not its shell, so the caller must manage it to show the
// chooser. ok is called from the box's OK; cancel is called from the Cancel button and from
// closing the window. Both get null client data.
Widget CreateFolderChooser(Widget parent, const std::string &mask, const char *text,
                           XtCallbackProc ok, XtCallbackProc cancel)
{
    Widget shell = XtVaCreatePopupShell("dsChangeDestinationSelection", xmDialogShellWidgetClass,
                                        parent, XmNmwmInputMode, MWM_INPUT_FULL_APPLICATION_MODAL,
                                        nullptr);
    TR_instSetWindowTitle(shell);
    XmString label = XmStringCreateLocalized((char *)"Destination");
    XmString dirMask = XmStringCreateLocalized((char *)mask.c_str());
    Widget fsb = XtVaCreateWidget("fsbChangeDestinationSelection", xmFileSelectionBoxWidgetClass,
                                  shell, XmNfileListLabelString, label, XmNdirMask, dirMask,
                                  XmNfileTypeMask, XmFILE_DIRECTORY, XmNdialogStyle,
                                  XmDIALOG_FULL_APPLICATION_MODAL, XmNwidth, 500, XmNheight, 450,
                                  XmNautoUnmanage, False, nullptr);
    XmStringFree(label);
    XmStringFree(dirMask);
    setSelectionText(XmFileSelectionBoxGetChild(fsb, XmDIALOG_TEXT), text != nullptr ? text : "");
    XtUnmanageChild(XmFileSelectionBoxGetChild(fsb, XmDIALOG_HELP_BUTTON));
    XtAddCallback(fsb, XmNokCallback, ok, nullptr);
    // On the Cancel button itself, which Escape presses too.
    XtAddCallback(XmFileSelectionBoxGetChild(fsb, XmDIALOG_CANCEL_BUTTON), XmNactivateCallback,
                  cancel, nullptr);
    TR_instOnWindowClose(shell, cancel, nullptr);
    return fsb;
}

// The space text is computed even when spaceLabel is null; either widget may be null and is then
// skipped.
void ShowDestination(Widget spaceLabel, Widget folderField)
{
    char space[TR_SPACE_TEXT_MAX] = "";
    TR_instGetFreeSpaceString(OrEmpty(TR_instGetDestinationDirectory()).c_str(), space);
    if (spaceLabel != nullptr)
        TR_instUpdateLabelString(spaceLabel, space);
    std::string root = OrEmpty(TR_instGetRootDestinationDirectory());
    // &root[0] hands Motif a writable buffer of the local copy.
    if (folderField != nullptr)
        XmTextFieldSetString(folderField, &root[0]);
}

// *global must name a widget at the call. When that widget is destroyed, the callback nulls
// *global only if it still names it, so a global already moved to a newer widget keeps it. global
// must outlive the widget.
void ClearWhenDestroyed(Widget *global)
{
    XtAddCallback(*global, XmNdestroyCallback,
                  [](Widget w, XtPointer slot, XtPointer) {
                      Widget *g = static_cast<Widget *>(slot);
                      if (*g == w)
                          *g = nullptr;
                  },
                  global);
}

}  // namespace trinst
