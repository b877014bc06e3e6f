// The main top-level shell, nested modal loops, the blocking message box,
// the notice box and a few widget-tree helpers.
#include "uiut.h"

#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <X11/Shell.h>
#include <X11/Xutil.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "TRinstLasting.h"
#include "bxutils.h"
#include "strprint.h"

namespace {

Widget MainTopLevelShell = nullptr;
// The notice box currently shown, NULL when none.
Widget MessageBox = nullptr;

// A window manager's Close is input to its dialog, and while a modal loop
// runs, only the loop's own dialog and those shown after it take input: a
// Close of a dialog behind it would destroy the shell that holds the
// loop's box, or open a second question while the first one waits. So the
// shells that answer a Close are numbered in the order they are given it,
// and a running loop holds off the Close of every shell numbered before
// its own.
trinst::Lasting<std::unordered_map<Widget, unsigned long>> closeNumbersStore;
std::unordered_map<Widget, unsigned long> &closeNumbers = *closeNumbersStore;
unsigned long shellsNumbered = 0;
unsigned long closeHeldBelow = 0;

struct CloseAnswer {
    XtCallbackProc proc;
    XtPointer clientData;
    unsigned long number;
};

void windowClosedCB(Widget shell, XtPointer clientData, XtPointer callData)
{
    const CloseAnswer *answer = static_cast<const CloseAnswer *>(clientData);
    if (answer->number < closeHeldBelow)
        return;
    answer->proc(shell, answer->clientData, callData);
}

void closeAnswerGoneCB(Widget shell, XtPointer clientData, XtPointer)
{
    delete static_cast<CloseAnswer *>(clientData);
    closeNumbers.erase(shell);
}

// The number of w's shell, 0 for a shell that answers no Close.
unsigned long closeNumber(Widget w)
{
    auto found = closeNumbers.find(TR_instGetShell(w));
    return found != closeNumbers.end() ? found->second : 0;
}

void centreShell(Widget shell, Dimension width, Dimension height)
{
    Screen *screen = XtScreen(shell);
    Position x = static_cast<Position>(WidthOfScreen(screen) / 2 - width / 2);
    Position y = static_cast<Position>(HeightOfScreen(screen) / 2 - height / 2);
    XtVaSetValues(shell, XmNx, x, XmNy, y, NULL);
}

// The dialog shell and message box that both kinds of box are made of.
Widget createBox(Widget parent, const char *boxName)
{
    Widget shell = XtVaCreatePopupShell("Trevalis Message", xmDialogShellWidgetClass, parent,
                                        XmNmwmInputMode, MWM_INPUT_FULL_APPLICATION_MODAL, NULL);
    Widget box = XtVaCreateWidget(boxName, xmMessageBoxWidgetClass, shell,
                                  XmNmwmInputMode, MWM_INPUT_FULL_APPLICATION_MODAL,
                                  XmNautoUnmanage, False, XmNnoResize, True,
                                  XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                                  XmNdialogType, XmDIALOG_INFORMATION, NULL);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_SEPARATOR));
    return box;
}

void setBoxText(Widget box, unsigned char child, const char *text)
{
    Widget w = XmMessageBoxGetChild(box, child);
    TR_instUpdateLabelString(w, text);
    // The box leaves its message label out until it has a text.
    if (!XtIsManaged(w))
        XtManageChild(w);
}

// A box's button: labelled and answering, or left out when it has no label.
void setBoxButton(Widget box, unsigned char child, const char *reason, const char *label,
                  TR_instBoxAnswer *answer)
{
    Widget button = XmMessageBoxGetChild(box, child);
    if (!label) {
        XtUnmanageChild(button);
        return;
    }
    TR_instUpdateLabelString(button, label);
    XtAddCallback(box, reason, MessageBoxCB, answer);
}

void noticeDestroyedCB(Widget w, XtPointer, XtPointer)
{
    if (MessageBox == w)
        MessageBox = nullptr;
}

// A notice closed through the window manager is gone as if removed.
void noticeClosedCB(Widget shell, XtPointer, XtPointer)
{
    if (MessageBox && TR_instGetShell(MessageBox) == shell)
        TR_instRemoveMessageBox();
}

// Lets the window manager map the notice and its contents be drawn before
// the caller goes on working without returning to the event loop.
void showNow(Widget shell, Widget box)
{
    Display *dpy = XtDisplay(shell);
    XtAppContext app = XtWidgetToApplicationContext(shell);
    for (int tries = 0; tries < 200; ++tries) {
        XWindowAttributes attrs;
        if (XtIsRealized(shell) && XGetWindowAttributes(dpy, XtWindow(shell), &attrs) &&
            attrs.map_state == IsViewable)
            break;
        XSync(dpy, False);
        while (XtAppPending(app) & XtIMXEvent)
            XtAppProcessEvent(app, XtIMXEvent);
        struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    XmUpdateDisplay(shell);
    XmUpdateDisplay(box);
    XmUpdateDisplay(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL));
    XmUpdateDisplay(XmMessageBoxGetChild(box, XmDIALOG_SYMBOL_LABEL));
    XFlush(dpy);
}

// Escape in a box without Cancel: the box's OK answer, from the box or a
// widget inside it.
void boxEscape(Widget w, XEvent *event, String *, Cardinal *)
{
    while (w && !XmIsMessageBox(w))
        w = XtParent(w);
    if (!w)
        return;
    XmAnyCallbackStruct cbs = {XmCR_OK, event};
    XtCallCallbacks(w, XmNokCallback, &cbs);
}

// The toolkit's own language procedure, which sets the whole locale from
// the environment (or -xnllanguage).
XtLanguageProc toolkitLanguageProc = nullptr;

// The user's language for texts, input and fonts; numbers keep the C form
// (a '.' as decimal point, no grouping): sizes, percentages and the figures
// of the setup description and the history must read the same under every
// language, and be read back as written.
String languageProc(Display *dpy, String language, XtPointer closure)
{
    static trinst::Lasting<std::string> chosenStore;
    std::string &chosen = *chosenStore;
    String set = toolkitLanguageProc(dpy, language, closure);
    // The toolkit copies the answer at once; the library's own text would
    // change with the next setlocale.
    chosen = set != nullptr ? set : "";
    std::setlocale(LC_NUMERIC, "C");
    return const_cast<String>(chosen.c_str());
}

int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

// What ask() finds out about windows of another client, which may go at any
// moment: the errors about them are let pass.
template <typename Ask>
bool askingOthersWindows(Display *dpy, Ask ask)
{
    XSync(dpy, False);
    XErrorHandler old = XSetErrorHandler(ignoreXError);
    bool answer = ask();
    XSync(dpy, False);
    XSetErrorHandler(old);
    return answer;
}

bool viewable(Display *dpy, Window window)
{
    XWindowAttributes attrs;
    return XGetWindowAttributes(dpy, window, &attrs) && attrs.map_state == IsViewable;
}

// Whether the window exists but is not on screen yet.
bool hidden(Display *dpy, Window window)
{
    XWindowAttributes attrs;
    return XGetWindowAttributes(dpy, window, &attrs) && attrs.map_state != IsViewable;
}

// A dialog of the main shell as it is popped up, before it is mapped: the
// window manager reads its owner as it takes the dialog in, and only an
// owner that it already manages counts. The toolkit named the main shell,
// which is never mapped, as the owner when it made the window. An owner
// not shown yet comes on screen at once as a rule (the other client shows
// it when it has been told what happens); the wait for it is bounded, and
// an owner that is gone is not waited for.
void belongToOwnerCB(Widget shell, XtPointer owner, XtPointer)
{
    Display *dpy = XtDisplay(shell);
    Window ownerWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(owner));
    auto notShown = [dpy, ownerWindow] { return hidden(dpy, ownerWindow); };
    for (int tries = 0; tries < 300 && askingOthersWindows(dpy, notShown); ++tries) {
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    XtRealizeWidget(shell);
    XSetTransientForHint(dpy, XtWindow(shell), ownerWindow);
}

// A viewable window at most `depth` levels below w (w included) that is
// transient for owner and that no widget of this process owns. The window
// manager puts a client's window one or two levels below the root.
bool foreignTransientBelow(Display *dpy, Window w, Window owner, int depth)
{
    Window transientFor = 0;
    if (XGetTransientForHint(dpy, w, &transientFor) && transientFor == owner &&
        XtWindowToWidget(dpy, w) == nullptr && viewable(dpy, w))
        return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (depth == 0 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i)
        found = foreignTransientBelow(dpy, children[i], owner, depth - 1);
    if (children)
        XFree(children);
    return found;
}

void shellCreatedCB(Widget, XtPointer owner, XtPointer callData)
{
    Widget w = static_cast<XtCreateHookDataRec *>(callData)->widget;
    if (XtIsShell(w) && XtParent(w) == MainTopLevelShell)
        XtAddCallback(w, XtNpopupCallback, belongToOwnerCB, owner);
}

}  // namespace

namespace trinst {

void DialogsBelongTo(Window owner)
{
    if (MainTopLevelShell == nullptr || owner == 0)
        return;
    XtAddCallback(XtHooksOfDisplay(XtDisplay(MainTopLevelShell)), XtNcreateHook, shellCreatedCB,
                  reinterpret_cast<XtPointer>(static_cast<uintptr_t>(owner)));
}

bool ForeignDialogOver(Widget w)
{
    Widget shell = TR_instGetShell(w);
    if (shell == nullptr || !XtIsRealized(shell))
        return false;
    Display *dpy = XtDisplay(shell);
    Window root = RootWindowOfScreen(XtScreen(shell)), owner = XtWindow(shell);
    return askingOthersWindows(dpy, [dpy, root, owner] {
        return foreignTransientBelow(dpy, root, owner, 3);
    });
}

void EscapeAnswersOK(Widget w)
{
    static XtActionsRec escape = {const_cast<char *>("TRinstBoxEscape"), boxEscape};
    XtAppAddActions(XtWidgetToApplicationContext(w), &escape, 1);
    XtOverrideTranslations(w, XtParseTranslationTable("<Key>osfCancel: TRinstBoxEscape()"));
}

}  // namespace trinst

extern "C" {

void TR_instSetLanguageProc(void)
{
    // Installing the toolkit's procedure first makes the next call hand it
    // back, also when this runs twice.
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    toolkitLanguageProc = XtSetLanguageProc(nullptr, languageProc, nullptr);
}

void TR_instSetLocaleFonts(Widget w)
{
    if (!w || MB_CUR_MAX <= 1)
        return;
    // Base names of one font set are separated by ';', and the ':' at the
    // end makes the entry a font set. Motif measures a text field's columns
    // by the widest glyph of its font set: with the double-width faces of
    // the CJK languages in the set, every field and the licence text would
    // be twice as wide as designed. So those faces join the set only where
    // the language needs them; elsewhere one cell-wide face serves every
    // text of the language (the set's other charsets in faces of the same
    // cell, so that none is missing).
    static char wide[] =
        "fontList: -misc-fixed-medium-r-normal--14-*-*-*-*-*-*-*;"
        "-*-*-medium-r-normal--14-*-*-*-*-*-*-*;fixed:";
    static char narrow[] =
        "fontList: -misc-fixed-medium-r-normal--14-*-*-*-c-70-iso10646-1;"
        "-*-*-medium-r-normal--14-*-*-*-c-70-*-*;fixed:";
    const char *language = std::setlocale(LC_CTYPE, nullptr);
    bool doubleWidth = false;
    for (const char *cjk : {"ja", "ko", "zh"})
        doubleWidth = doubleWidth || (language && std::strncmp(language, cjk, 2) == 0);
    char *lines[] = {doubleWidth ? wide : narrow, nullptr};
    setDefaultResources("", w, lines);
}

Widget TR_instInitToolkit(XtAppContext *app, int argc, char **argv)
{
    TR_instSetLanguageProc();
    char **args = TR_instNewArgv(&argc, argv);
    // The toolkit takes the options it knows (the scheme's "-xrm" pairs) out
    // of the vector it is handed, and its application shell keeps copies of
    // the texts: it parses a copy of the vector, and ours goes whole.
    int count = argc;
    std::vector<char *> parsed(args, args + count + 1);
    Widget top =
        XtVaAppInitialize(app, "TREVALIS Setup", nullptr, 0, &argc, parsed.data(), nullptr, NULL);
    TR_instFreeArgv(count, args);
    TR_instSetLocaleFonts(top);
    return top;
}

void TR_instOnWindowClose(Widget w, XtCallbackProc proc, XtPointer clientData)
{
    Widget shell = TR_instGetShell(w);
    if (!shell || !proc)
        return;
    XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, NULL);
    unsigned long &number = closeNumbers[shell];
    if (number == 0)
        number = ++shellsNumbered;
    CloseAnswer *answer = new CloseAnswer{proc, clientData, number};
    XtAddCallback(shell, XmNdestroyCallback, closeAnswerGoneCB, answer);
    Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell, deleteWindow, windowClosedCB, answer);
}

Widget TR_instCreateMainTopLevelShell(Widget appShell)
{
    Screen *screen = XtScreen(appShell);
    int screenWidth = WidthOfScreen(screen), screenHeight = HeightOfScreen(screen);
    // A shell of no size can't be realized, and this one has no child yet.
    MainTopLevelShell = XtVaCreatePopupShell(
        "TopLevelShell", topLevelShellWidgetClass, appShell, XmNtitle, "", XmNiconName, "",
        XmNx, screenWidth / 2, XmNy, screenHeight / 2, XmNwidth, 1, XmNheight, 1, NULL);
    XtManageChild(MainTopLevelShell);
    XtRealizeWidget(MainTopLevelShell);
    Dimension width = 0, height = 0;
    XtVaGetValues(MainTopLevelShell, XmNwidth, &width, XmNheight, &height, NULL);
    centreShell(MainTopLevelShell, width, height);
    return MainTopLevelShell;
}

Widget TR_instGetMainTopLevelShell(void)
{
    return MainTopLevelShell;
}

void TR_instMainLoop(Widget w, int *done)
{
    if (!done || *done)
        return;
    XtAppContext app = XtWidgetToApplicationContext(w);
    unsigned long outer = closeHeldBelow;
    unsigned long own = closeNumber(w);
    if (own > closeHeldBelow)
        closeHeldBelow = own;
    // Timers and inputs count as events too: a flag that a timer or the
    // update pipe's input callback sets ends the loop at once.
    while (!*done)
        XtAppProcessEvent(app, XtIMAll);
    closeHeldBelow = outer;
}

void MessageBoxCB(Widget w, XtPointer client_data, XtPointer)
{
    XtDestroyWidget(TR_instGetShell(w));
    const TR_instBoxAnswer *answer = static_cast<const TR_instBoxAnswer *>(client_data);
    if (answer && answer->slot)
        *answer->slot = answer->value;
}


int TR_instOkCancelMessageBox(Widget parent, const char *message, const char *ok,
                              const char *cancel, const char *help)
{
    if (!message)
        message = "";
    if (!ok)
        ok = "";
    if (!parent) {
        std::printf("%sReturning %s\n", message, ok);
        std::fflush(stdout);
        return 0;
    }
    // This call's own answer: a box opened while this one waits (from a
    // timer or the update pipe's input callback) answers into its own.
    int answer = 0;
    TR_instBoxAnswer answers[] = {{&answer, 1}, {&answer, 2}, {&answer, 3}};
    Widget box = createBox(parent, "mbOkCancel");
    setBoxText(box, XmDIALOG_MESSAGE_LABEL, message);
    setBoxButton(box, XmDIALOG_OK_BUTTON, XmNokCallback, ok, &answers[0]);
    setBoxButton(box, XmDIALOG_CANCEL_BUTTON, XmNcancelCallback, cancel, &answers[1]);
    setBoxButton(box, XmDIALOG_HELP_BUTTON, XmNhelpCallback, help, &answers[2]);
    TR_instOnWindowClose(box, MessageBoxCB, cancel ? &answers[1] : &answers[0]);
    // Escape goes to the box's Cancel; without one it would leave the loop
    // waiting, so it answers OK, as a Close does.
    if (!cancel)
        trinst::EscapeAnswersOK(box);
    XtManageChild(box);
    TR_instMainLoop(box, &answer);
    return answer - 1;
}

// The name in parentheses: the header's checking macro of the same name
// must not expand here.
int (TR_instDisplayMessage)(Widget parent, const char *ok, const char *cancel, const char *help,
                          const char *format, ...)
{
    if (!format)
        return 0;
    va_list ap;
    va_start(ap, format);
    char *message = TR_instVStrprint(format, ap);
    va_end(ap);
    if (!message) {
        std::fputs("Error: (TR_instError) can't build error message\n", stderr);
        std::exit(1);
    }
    int answer = 0;
    if (parent)
        answer = TR_instOkCancelMessageBox(parent, message, ok, cancel, help);
    else
        std::fputs(message, stderr);
    std::free(message);
    return answer;
}

void TR_instDisplayMessageBox(Widget parent, const char *message)
{
    TR_instRemoveMessageBox();
    if (!parent)
        return;
    Widget box = createBox(parent, "mbMessage");
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    setBoxText(box, XmDIALOG_MESSAGE_LABEL, message ? message : "");
    XtAddCallback(box, XmNdestroyCallback, noticeDestroyedCB, nullptr);
    TR_instOnWindowClose(box, noticeClosedCB, nullptr);
    MessageBox = box;
    XtManageChild(box);
    showNow(XtParent(box), box);
}

void TR_instRemoveMessageBox(void)
{
    if (!MessageBox)
        return;
    Widget shell = TR_instGetShell(MessageBox);
    MessageBox = nullptr;
    XtDestroyWidget(shell);
}

void TR_instUpdateLabelString(Widget w, const char *text)
{
    if (!w || !text)
        return;
    Boolean ok = False;
    XmString label = reinterpret_cast<XmString>(CONVERT(w, text, XmRXmString, 0, &ok));
    if (!ok)
        return;
    XtVaSetValues(w, XmNlabelString, label, NULL);
    XmStringFree(label);
}

Widget TR_instGetShell(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

Widget TR_instGetTLShell(Widget w)
{
    while (w && !XtIsTopLevelShell(w))
        w = XtParent(w);
    return w;
}

void TR_makeAllWidgetSameMaxWidth(Widget first, ...)
{
    Dimension widest = 0;
    va_list ap;
    va_start(ap, first);
    for (Widget w = first; w; w = va_arg(ap, Widget)) {
        Dimension width = 0;
        XtVaGetValues(w, XmNwidth, &width, NULL);
        if (width > widest)
            widest = width;
    }
    va_end(ap);
    va_start(ap, first);
    for (Widget w = first; w; w = va_arg(ap, Widget))
        XtVaSetValues(w, XmNwidth, widest, NULL);
    va_end(ap);
}

Widget TR_instGetTopManager(Widget w)
{
    if (!w || XtIsShell(w))
        return w;
    while (XtParent(w) && !XtIsShell(XtParent(w)))
        w = XtParent(w);
    return XtParent(w) ? w : nullptr;
}

void TR_instPopup(Widget w, const char *title, const char *iconName)
{
    Widget shell = TR_instGetShell(w);
    if (!shell)
        return;
    XtVaSetValues(shell, XmNtitle, title ? title : "", XmNiconName, iconName ? iconName : "",
                  NULL);
    if (w != shell && !XtIsManaged(w))
        XtManageChild(w);
    if (!XtIsRealized(shell))
        XtRealizeWidget(shell);
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, NULL);
    centreShell(shell, width, height);
    XtPopup(shell, XtGrabNone);
}

void TR_instCreateAndPopup(Widget (*create)(Widget))
{
    if (!create || !MainTopLevelShell)
        return;
    Widget w = create(MainTopLevelShell);
    if (!w)
        return;
    XtManageChild(w);
    XtRealizeWidget(MainTopLevelShell);
    Widget shell = TR_instGetShell(w);
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, NULL);
    centreShell(shell, width, height);
    XtPopup(shell, XtGrabNone);
}

void TR_instPopdown(Widget w)
{
    Widget shell = TR_instGetShell(w);
    if (shell)
        XtPopdown(shell);
}

int TR_instOutputCmdInTextWidget(Widget text, const char *command)
{
    if (!text || !command)
        return -1;
    FILE *fp = popen(command, "r");
    if (!fp)
        return -1;
    char line[10240];
    while (std::fgets(line, sizeof line, fp))
        XmTextInsert(text, XmTextGetLastPosition(text), line);
    return pclose(fp);
}

}  // extern "C"
