// The installation log. Only the path is kept: every write opens the file in
// append mode, writes and closes it, which is what lets the parent and the
// installer child (two processes that share no stream) append to one log.
#include "TRinstLogfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/MainW.h>
#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <X11/Shell.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "HtmlHelp.h"
#include "TRinstFileUtils.h"
#include "TRinstSettings.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

char g_caLogName[TR_PATH_MAX + 1];

// Done flag of the log viewer's modal loop.
int MessageBox = 0;

// The file that the live viewer's child shows.
char *viewerFile = nullptr;
const unsigned long viewerIntervalMs = 1500;

}  // namespace

// The viewer's own Done callback; uiut has the message boxes' one of the
// same name, so this one stays inside the file.
namespace logviewer {

static void MessageBoxCB(Widget w, XtPointer client_data, XtPointer)
{
    XtDestroyWidget(TR_instGetShell(w));
    MessageBox = static_cast<int>(reinterpret_cast<intptr_t>(client_data));
}

}  // namespace logviewer

namespace {

// The whole file as the viewer shows it; false when it can't be opened or
// is no regular file: a FIFO or a device planted in its place would hold the
// viewer for ever. The log itself is never read through a link, as it is
// never written through one.
bool readLog(const char *path, std::string &text, bool followLink)
{
    FILE *fp = TR_instFopenForRead(path, followLink);
    if (!fp)
        return false;
    char piece[512];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece - 1, fp)) > 0)
        text.append(piece, n);
    std::fclose(fp);
    return true;
}

// The log lies in the destination: a link planted in its place, or a file
// with a second name there, is replaced by a log of the installer's own
// (appending to it would reach someone else's file); a file of another
// owner with one name reaches nobody else's and is appended to, so the
// banners of earlier runs stay; a FIFO or device there is refused, never
// waited on. Only
// the installer writes it (the run is root's): group and others lose the
// write bits that the umask or an earlier file left them, and the rest of
// its mode stays as the umask or an administrator made it. A change that is
// refused (some file systems refuse any) leaves the log as it is, in use.
// A new log is made so from the start, whatever becomes of a change.
const mode_t kOthersWrite = S_IWGRP | S_IWOTH;
const mode_t kNewLogMode = 0644;

FILE *openForAppending()
{
    int fd = TR_instOpenForWrite(g_caLogName, O_WRONLY | O_CREAT | O_APPEND, kNewLogMode,
                                 TR_INST_REPLACE_SECOND_NAME);
    if (fd < 0)
        return nullptr;
    (void)TR_instSetOwnFileMode(fd, kOthersWrite, 0);
    FILE *fp = fdopen(fd, "a");
    if (!fp)
        close(fd);
    return fp;
}

// Closes every descriptor from first on.
void closeFrom(int first)
{
    if (close_range(first, ~0U, 0) == 0)
        return;
    for (long fd = first, end = sysconf(_SC_OPEN_MAX); fd < end; ++fd)
        close(static_cast<int>(fd));
}

// Standard input, output and error of the viewer become /dev/null: a
// caller reading the installer's output through a pipe sees its end
// without waiting for the viewer. Closed instead, they would be taken by
// the next descriptor the viewer opens, and a toolkit warning meant for
// standard error would be written into that file or connection.
bool toDevNull()
{
    int null = open("/dev/null", O_RDWR);
    if (null < 0)
        return false;
    for (int fd = 0; fd <= 2; ++fd)
        if (null != fd && dup2(null, fd) != fd)
            return false;
    if (null > 2)
        close(null);
    return true;
}

}  // namespace

extern "C" {

int TR_instInitLogfile(const char *path)
{
    // A path the buffer can't hold is refused like a missing one, rather than
    // cut into the name of some other file.
    if (!path || !*path || std::strlen(path) > TR_PATH_MAX)
        return -1;
    std::strcpy(g_caLogName, path);
    FILE *fp = openForAppending();
    if (!fp)
        return -1;
    std::fclose(fp);
    return 0;
}

int TR_instInitLogfileAndTimeStamp(const char *path)
{
    if (TR_instInitLogfile(path) != 0)
        return -1;
    char banner[255];
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    if (std::strftime(banner, sizeof banner, "\n>>>>>>> SETUP Log File created on %Y-%m-%d-%Hh%M <<<<<<<\n",
                      &local) == 0)
        banner[0] = '\0';
    TR_instUpdateLogfile("%s", banner);
    TR_instUpdateLogfile("Starting Installation\n");
    return 0;
}

int TR_instUpdateLogfile(const char *format, ...)
{
    if (!format)
        return -1;
    FILE *fp = TR_instOpenLogfile();
    if (!fp)
        return 0;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(fp, format, ap);
    va_end(ap);
    std::fclose(fp);
    return 0;
}

FILE *TR_instOpenLogfile(void)
{
    if (!g_caLogName[0])
        return nullptr;
    FILE *fp = openForAppending();
    if (!fp)
        std::fprintf(stderr, "Error: (TR_instUpdateLogfile) can't open '%s'\n", g_caLogName);
    return fp;
}

}  // extern "C"

// The log viewer and the live file viewer.
extern "C" {

void ViewLogfile(Widget parent)
{
    MessageBox = 0;
    Widget shell = XtVaCreatePopupShell(g_caLogName, xmDialogShellWidgetClass, parent,
                                        XmNmwmInputMode, MWM_INPUT_FULL_APPLICATION_MODAL, NULL);
    Widget box = XtVaCreateWidget("Interactive Message", xmMessageBoxWidgetClass, shell,
                                  XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                                  XmNautoUnmanage, False, XmNnoResize, True, XmNwidth, 600,
                                  XmNheight, 600, NULL);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_SEPARATOR));
    Widget message = XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL);
    TR_instUpdateLabelString(message, g_caLogName);
    XtManageChild(message);
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), "Done");
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON), "Help");
    XtAddCallback(box, XmNokCallback, logviewer::MessageBoxCB, reinterpret_cast<XtPointer>(1));
    XtAddCallback(box, XmNhelpCallback, HelpCB, nullptr);
    TR_instOnWindowClose(shell, logviewer::MessageBoxCB, reinterpret_cast<XtPointer>(1));

    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, box, NULL);
    Arg args[8];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNsensitive, True), ++n;
    Widget text = XmCreateScrolledText(form, const_cast<char *>("text"), args, n);
    XtManageChild(text);
    trinst::EscapeAnswersOK(box);
    trinst::EscapeAnswersOK(text);
    XtManageChild(box);

    // Read once as a whole and shown unchanged, long lines included.
    std::string content;
    if (!readLog(g_caLogName, content, false)) {
        std::printf("Unable to open %s\n", g_caLogName);
        std::fflush(stdout);
    }
    XmTextInsert(text, XmTextGetLastPosition(text), const_cast<char *>(content.c_str()));

    TR_instMainLoop(box, &MessageBox);
}

void HelpCB(Widget w, XtPointer, XtPointer)
{
    TR_instHtmlHelpCB(w, nullptr, const_cast<char *>(TR_INST_ONLINE_HELP_ADDRESS));
}

pid_t ViewFile(Widget parentShell, const char *fileName)
{
    if (!parentShell || !fileName)
        return -1;
    std::string displayName = DisplayString(XtDisplay(parentShell));
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0)
        return pid;

    // The child: a connection of its own; the parent's is never touched.
    // It holds nothing else of its caller's either: a lock, the update pipe
    // or a caller's pipe held open would outlive the run with the viewer.
    close(ConnectionNumber(XtDisplay(parentShell)));
    closeFrom(3);
    viewerFile = strdup(fileName);
    static char name[] = "viewer";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    TR_instSetLanguageProc();
    XtAppContext app = XtCreateApplicationContext();
    Display *dpy = XtOpenDisplay(app, displayName.c_str(), name, "TREVALIS Setup", nullptr, 0,
                                 &argc, argv);
    if (!dpy || !viewerFile) {
        std::fprintf(stderr, "Error: (ViewFile) can't open display '%s'\n", displayName.c_str());
        _exit(1);
    }
    if (!toDevNull())
        _exit(1);
    RegisterBxConverters(app);
    Widget shell = XtVaAppCreateShell(name, "TREVALIS Setup", applicationShellWidgetClass, dpy,
                                      XmNtitle, viewerFile, XmNiconName, viewerFile,
                                      XmNwidth, 400, XmNheight, 400, NULL);
    TR_instSetLocaleFonts(shell);
    Widget window = XtVaCreateManagedWidget("mainWindow", xmMainWindowWidgetClass, shell, NULL);
    Widget menuBar = XmCreateMenuBar(window, const_cast<char *>("menuBar"), nullptr, 0);
    Widget fileMenu = XmCreatePulldownMenu(menuBar, const_cast<char *>("fileMenu"), nullptr, 0);
    Widget quit = XtVaCreateManagedWidget("Quit", xmPushButtonWidgetClass, fileMenu,
                                          XmNmnemonic, 'Q', NULL);
    XtAddCallback(quit, XmNactivateCallback, menuCB, nullptr);
    XtVaCreateManagedWidget("File", xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, fileMenu,
                            XmNmnemonic, 'F', NULL);
    XtManageChild(menuBar);

    Arg args[3];
    Cardinal n = 0;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    Widget text = XmCreateScrolledText(window, const_cast<char *>("text"), args, n);
    XtManageChild(text);
    XmMainWindowSetAreas(window, menuBar, nullptr, nullptr, nullptr, XtParent(text));
    // Closed through the window manager, the viewer quits as from its menu
    // instead of living on without a window.
    TR_instOnWindowClose(shell, menuCB, nullptr);

    XtAppAddTimeOut(app, viewerIntervalMs, TR_instCheckLogfile, text);
    XtRealizeWidget(shell);
    XtAppMainLoop(app);
    _exit(0);
}

void menuCB(Widget, XtPointer, XtPointer)
{
    KillViewer();
}

// The viewer ends without the exit handlers it inherited: they are its
// caller's (the modules' unload code among them) and ran or will run there.
void KillViewer(void)
{
    _exit(0);
}

void TR_instCheckLogfile(XtPointer client_data, XtIntervalId *)
{
    Widget text = static_cast<Widget>(client_data);
    std::string content;
    if (viewerFile && readLog(viewerFile, content, true)) {
        char *shown = XmTextGetString(text);
        if (!shown || content != shown) {
            XmTextSetString(text, const_cast<char *>(content.c_str()));
            XmTextShowPosition(text, XmTextGetLastPosition(text));
        }
        XtFree(shown);
    }
    XtAppAddTimeOut(XtWidgetToApplicationContext(text), viewerIntervalMs, TR_instCheckLogfile,
                    text);
}

}  // extern "C"
