// Help in an external browser: find the browser (or let the user locate
// one), compose the address, fork and execute it without waiting.
#include "HtmlHelp.h"

#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TRinstSettings.h"
#include "strprint.h"
#include "uiut.h"

// Set only by TR_instSetHelpDirectory, which keeps it at most TR_PATH_MAX characters; page names
// are joined onto it.
char helpDirectory[TR_PATH_MAX + 1] = "";

namespace {

// The browser program; NULL until the first request and after a cancelled
// search.
char *htmlBrowser = nullptr;
// The flag TR_instMainLoop watches: 0 while the browser search is open, 1 once OK has found an
// existing file or the search was cancelled.
int browserSelectionDone = 0;
// The open file selection box, and NULL otherwise, so an OK arriving with no search open does
// nothing.
Widget fsHtmlBrowser = nullptr;

// Any kind of file that stat reaches counts; a NULL path never does.
bool exists(const char *path)
{
    struct stat st;
    return path && stat(path, &st) == 0;
}

// Frees the previous copy before storing a new heap copy, or NULL.
void setBrowser(const char *path)
{
    std::free(htmlBrowser);
    htmlBrowser = path ? strdup(path) : nullptr;
}

}  // namespace

extern "C" {

void TR_instSetHelpDirectory(const char *directory)
{
    if (!directory)
        directory = "";
    // A directory that is too long leaves the stored one unchanged.
    if (std::strlen(directory) > TR_PATH_MAX) {
        std::fputs("Error: (TR_instSetHelpDirectory) help directory too long\n", stderr);
        return;
    }
    std::snprintf(helpDirectory, sizeof helpDirectory, "%s", directory);
}

void TR_instHtmlHelpCB(Widget w, XtPointer client_data, XtPointer call_data)
{
    const char *page = static_cast<const char *>(client_data);
    const char *address = static_cast<const char *>(call_data);
    Widget shell = TR_instGetShell(w);
    if (!htmlBrowser)
        setBrowser(TR_INST_DEFAULT_HTML_BROWSER);
    if (!exists(htmlBrowser)) {
        int answer = TR_instDisplayMessage(
            shell, "Find...", "Cancel", nullptr,
            "The HTML Browser (%s) was not found.\nA browser is required to open help "
            "files.\nSelect Find to locate the browser yourself.",
            htmlBrowser ? htmlBrowser : "");
        // 0 is the first button, "Find...".
        if (answer != 0)
            return;
        // Modal: returns once OK or Cancel has ended the search. A cancel leaves htmlBrowser NULL,
        // so the next request starts again from the default browser.
        createAndPopupBrowserSelection(TR_instGetTLShell(w));
        if (!htmlBrowser)
            return;
    }

    char url[TR_PATH_MAX + 1];
    int n;
    if (page)
        n = std::snprintf(url, sizeof url, "%s/%s", helpDirectory, page);
    else
        n = std::snprintf(url, sizeof url, "%s", address ? address : TR_INST_FALLBACK_HELP_ADDRESS);
    // snprintf returns the length it wanted. A value of 4097 or more means the 4097-byte buffer
    // cut the address short.
    if (n < 0 || static_cast<size_t>(n) >= sizeof url) {
        TR_instDisplayMessage(shell, "OK", nullptr, nullptr, "Error: help address too long");
        return;
    }
    // Only joined addresses are tidied: "dir/" plus "/" plus "a.html" gives "dir//a.html", which
    // becomes "dir/a.html".
    if (page)
        TR_instRemoveExtraSlash(url);

    pid_t pid = fork();
    // The child runs the browser with the address as its only argument. _exit ends a child whose
    // exec failed without running the parent's exit handlers.
    if (pid == 0) {
        execl(htmlBrowser, htmlBrowser, url, static_cast<char *>(nullptr));
        _exit(1);
    }
    // Only a failed fork is reported here. An exec failure happens in the child and is never seen.
    if (pid < 0)
        TR_instDisplayMessage(shell, "OK", nullptr, nullptr, "Error launching: %s %s", htmlBrowser,
                              url);
}

void createAndPopupBrowserSelection(Widget parent)
{
    browserSelectionDone = 0;
    if (!parent)
        return;
    Widget shell = XtVaCreatePopupShell("Find HTML Browser", xmDialogShellWidgetClass, parent, NULL);
    XmString mask = XmStringCreateLocalized(const_cast<char *>("/usr/bin/*"));
    fsHtmlBrowser = XtVaCreateWidget("fsbHtmlBrowser", xmFileSelectionBoxWidgetClass, shell,
                                     XmNdirMask, mask, XmNwidth, 400, XmNheight, 500,
                                     XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                                     XmNautoUnmanage, False, NULL);
    XmStringFree(mask);
    XtUnmanageChild(XmFileSelectionBoxGetChild(fsHtmlBrowser, XmDIALOG_HELP_BUTTON));
    XtAddCallback(XmFileSelectionBoxGetChild(fsHtmlBrowser, XmDIALOG_OK_BUTTON),
                  XmNactivateCallback, htmlHelpOKCB, nullptr);
    XtAddCallback(XmFileSelectionBoxGetChild(fsHtmlBrowser, XmDIALOG_CANCEL_BUTTON),
                  XmNactivateCallback, htmlHelpCancelCB, nullptr);
    // Closing the window counts as a cancel.
    TR_instOnWindowClose(shell, htmlHelpCancelCB, nullptr);
    XtManageChild(fsHtmlBrowser);
    TR_instMainLoop(shell, &browserSelectionDone);
    // Cleared before the widgets go, so no later OK reads a destroyed box.
    fsHtmlBrowser = nullptr;
    XtDestroyWidget(shell);
}

void htmlHelpOKCB(Widget w, XtPointer, XtPointer)
{
    if (!fsHtmlBrowser)
        return;
    char *chosen = XmTextGetString(XmFileSelectionBoxGetChild(fsHtmlBrowser, XmDIALOG_TEXT));
    // Empty or NULL text counts as missing, and the search stays open.
    if (!exists(chosen)) {
        TR_instDisplayMessage(TR_instGetShell(w), "OK", nullptr, nullptr,
                              "The file '%s' does not exist", chosen ? chosen : "");
    } else {
        setBrowser(chosen);
        browserSelectionDone = 1;
    }
    XtFree(chosen);
}

void htmlHelpCancelCB(Widget, XtPointer, XtPointer)
{
    setBrowser(nullptr);
    browserSelectionDone = 1;
}

}  // extern "C"
