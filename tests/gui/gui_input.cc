// Acting on widgets as a user does, reading them back and scripted steps
// (see gui_input.h).
#include "gui_input.h"

#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "xmstring_components.h"

namespace gui {

namespace {

// Descriptors for `say` and for the `check`/`fail` messages. They start as standard output and
// standard error until `setOutput` replaces them.
int sayFd = 1, errFd = 2;
// Set by any failed check and never cleared, so a run can carry on through every step and still
// report failure through `failedChecks` at the end.
bool anyCheckFailed = false;
// Set before `fail` exits, so anything that runs during exit (destructors, exit handlers) can
// learn through `failedHard` that the run is being aborted.
bool failing = false;
// Shells registered with `addRoot`, searched in registration order. The first one also supplies
// the display and the toolkit context for everything else here.
std::vector<Widget> rootList;
// Folder for screenshots; `runShot` fails when it is empty.
std::string shotDir;

// Milliseconds on the monotonic clock, so step timing ignores wall-clock changes. Example: 3 s and
// 250,000,000 ns give 3000 + 250 = 3250.
long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Whole lines with one write each, after anything stdio still holds, so
// that the order of the process's own output is kept.
void writeLine(int fd, const std::string &line)
{
    std::fflush(nullptr);
    std::string text = line + "\n";
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        // A failed or zero-length write drops the rest of the line without any report; output here
        // is best effort.
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// Short name of a standard dialog child, used in failure messages and step descriptions. Any value
// not listed becomes "child".
const char *boxChildName(unsigned char which)
{
    switch (which) {
    case XmDIALOG_OK_BUTTON:
        return "OK";
    case XmDIALOG_CANCEL_BUTTON:
        return "Cancel";
    case XmDIALOG_HELP_BUTTON:
        return "Help";
    case XmDIALOG_MESSAGE_LABEL:
        return "message";
    case XmDIALOG_TEXT:
        return "text";
    default:
        return "child";
    }
}

std::string nameOf(Widget w)
{
    return w ? XtName(w) : "(none)";
}

// Walks up the parents to the nearest shell, w itself included. The result is null for a null w,
// or when no ancestor is a shell.
Widget shellOf(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

// Every X request here goes to the display of the first registered root. With no root registered
// the run fails, and `fail` does not return.
Display *display()
{
    if (rootList.empty())
        fail("no application shell to act on");
    return XtDisplay(rootList.front());
}

// Error handler that ignores every X error. `OthersWindows` installs it so that requests about
// windows that vanish, or that another client owns, cannot end the process.
int letPass(Display *, XErrorEvent *)
{
    return 0;
}

// Whether this process has dispatched every event the X server has sent it
// so far: the round trip brings in what input made, and nothing left queued
// means it has been handled.
bool allHandled()
{
    Display *dpy = display();
    // The round trip makes the server deliver every event it produced before the reply, so an
    // empty queue afterwards means nothing is left to dispatch.
    XSync(dpy, False);
    return XEventsQueued(dpy, QueuedAlready) == 0;
}

// XTEST is queried once per display. The static remembers only the last display checked, so
// switching to another display queries again.
void needXTest(Display *dpy)
{
    static Display *checked = nullptr;
    if (checked == dpy)
        return;
    int event, error, major, minor;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor))
        fail("the X server has no XTEST extension");
    checked = dpy;
}

// The root coordinates of the point (x, y) of w: a gadget's in its
// parent's window.
void rootPoint(Widget w, int x, int y, int *rootX, int *rootY)
{
    Widget windowed = w;
    // A gadget has no window of its own: its offset in the parent is added, and the parent's
    // window is used for the translation.
    if (!XtIsWidget(w)) {
        x += w->core.x;
        y += w->core.y;
        windowed = XtParent(w);
    }
    Display *dpy = XtDisplayOfObject(w);
    Window child;
    // The point is translated from the widget's window to the root of its screen. Those are the
    // coordinates that XTEST motion events use.
    XTranslateCoordinates(dpy, XtWindow(windowed), RootWindowOfScreen(XtScreenOfObject(w)), x, y, rootX,
                          rootY, &child);
}

// Moves the pointer to the root point, then presses and releases button 1 there. `XFlush` only
// sends the requests, so the click's effects reach the program later; input steps wait for them
// separately.
void clickRoot(Display *dpy, int screen, int x, int y)
{
    needXTest(dpy);
    XTestFakeMotionEvent(dpy, screen, x, y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

// The uppermost viewable child of the root at the root point (x, y), 0 for
// none.
Window topFrameAt(Display *dpy, int x, int y)
{
    OthersWindows others(dpy);
    Window root = 0, parent = 0, *children = nullptr, top = 0;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n))
        return 0;
    // `XQueryTree` lists the children bottom to top, so counting down from the end meets the
    // uppermost window first, and the loop stops at the first hit. x and y give the outer corner,
    // so the extent adds two borders. Example: x 100, width 200, border 1 covers 100 to 301.
    for (unsigned int i = n; i-- > 0 && top == 0;) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable &&
            x >= attrs.x && x < attrs.x + attrs.width + 2 * attrs.border_width && y >= attrs.y &&
            y < attrs.y + attrs.height + 2 * attrs.border_width)
            top = children[i];
    }
    if (children)
        XFree(children);
    return top;
}

// Keysyms that the keyboard lacks, each given a spare key for good: undoing
// the mapping at once could race the program's lookup of the key.
std::map<KeySym, KeyCode> spareKeys;

// Reuses the cached key for sym if there is one. Otherwise it takes the highest keycode that has
// no keysym in any column and binds sym to it. It fails when every keycode carries some symbol.
KeyCode spareKeyFor(Display *dpy, KeySym sym)
{
    auto it = spareKeys.find(sym);
    if (it != spareKeys.end())
        return it->second;
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    KeySym *map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(minCode), maxCode - minCode + 1,
                                      &perCode);
    KeyCode found = 0;
    for (int code = maxCode; code >= minCode && !found; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
        if (empty)
            found = static_cast<KeyCode>(code);
    }
    XFree(map);
    if (!found)
        fail("no spare key for keysym " + std::to_string(sym));
    // sym goes into every column, so the key gives sym whatever the shift or group state is.
    std::vector<KeySym> syms(static_cast<size_t>(perCode), sym);
    XChangeKeyboardMapping(dpy, found, perCode, syms.data(), 1);
    // The sync makes the server apply the new mapping before any fake press uses the key.
    XSync(dpy, False);
    spareKeys[sym] = found;
    return found;
}

// The key that gives sym, and whether it needs shift.
KeyCode keyFor(Display *dpy, KeySym sym, bool *shift)
{
    *shift = false;
    // A result of 0 means no key carries sym, so a spare key is bound; that key never needs shift.
    // Column 0 of group 0 is the unshifted level and column 1 the shifted one. Shift is asked for
    // only when sym sits on the shifted level alone, as 'A' usually does on the 'a' key.
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (!code)
        return spareKeyFor(dpy, sym);
    if (XkbKeycodeToKeysym(dpy, code, 0, 0) != sym && XkbKeycodeToKeysym(dpy, code, 0, 1) == sym)
        *shift = true;
    return code;
}

void fakeKey(Display *dpy, KeyCode code, bool down)
{
    XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
}

// The key that gives sym pressed and released, with shift when needed.
void tapKeysym(Display *dpy, KeySym sym)
{
    bool shift = false;
    KeyCode code = keyFor(dpy, sym, &shift);
    // Shift, when needed, is held around the press and release of the key, and is let go only
    // after the key's release.
    KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
    if (shift)
        fakeKey(dpy, shiftCode, true);
    fakeKey(dpy, code, true);
    fakeKey(dpy, code, false);
    if (shift)
        fakeKey(dpy, shiftCode, false);
}

// One key, with its modifiers ("ctrl+shift+Tab").
void pressChord(Display *dpy, const std::string &chord)
{
    // Splits the chord at '+'. Example: "ctrl+shift+Tab" gives ctrl, shift, Tab. For "ctrl++" the
    // first '+' (at 4) splits off "ctrl"; the second is the last character, so "+" becomes the
    // key. A '+' at the start of a piece keeps the rest whole.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // A '+' that is the last character is the key itself ("ctrl++").
        size_t plus = chord.find('+', start);
        if (plus == std::string::npos || plus + 1 == chord.size() || plus == start) {
            parts.push_back(chord.substr(start));
            break;
        }
        parts.push_back(chord.substr(start, plus - start));
        start = plus + 1;
    }
    // Modifier names that may come before the key. "meta" is sent as Alt_L, the same key as "alt".
    static const std::map<std::string, const char *> modifiers = {
        {"ctrl", "Control_L"}, {"control", "Control_L"}, {"shift", "Shift_L"},
        {"alt", "Alt_L"},      {"meta", "Alt_L"},        {"super", "Super_L"}};
    std::vector<KeyCode> held;
    // Every part but the last must be a modifier. They are pressed in order and released in
    // reverse after the key, as a person would release them.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto m = modifiers.find(parts[i]);
        if (m == modifiers.end())
            fail("key: unknown modifier " + parts[i] + " in " + chord);
        KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(m->second));
        fakeKey(dpy, code, true);
        held.push_back(code);
    }
    const std::string &name = parts.back();
    KeySym sym = XStringToKeysym(name.c_str());
    // A one-character name that is no keysym name stands for the Latin-1 keysym equal to its byte.
    // Example: "+" is no keysym name ("plus" is), so sym becomes 0x2b.
    if (sym == NoSymbol && name.size() == 1)
        sym = static_cast<unsigned char>(name[0]);
    if (sym == NoSymbol)
        fail("key: unknown key " + name);
    tapKeysym(dpy, sym);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        fakeKey(dpy, *it, false);
}

// The code points of a UTF-8 text; a byte that begins no valid sequence
// stands for itself.
std::vector<unsigned long> codePoints(const std::string &text)
{
    std::vector<unsigned long> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte sets how many continuation bytes follow, and its payload bits are kept.
        // Example: "é" is 0xC3 0xA9. 0xC3 gives extra 1 and cp 0xC3 & 0x1f = 0x03; then cp = (0x03
        // << 6) | 0x29 = 0xE9.
        int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        unsigned long cp = extra == 0 ? c : c & (0x3f >> extra);
        // All continuation bytes must lie inside the text. A truncated or malformed sequence falls
        // back to the lead byte alone, and decoding resumes at the byte after it.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (next & 0xc0) == 0x80;
            cp = (cp << 6) | (next & 0x3f);
        }
        if (!ok) {
            cp = c;
            extra = 0;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Puts sep between the items; an empty vector gives an empty string.
std::string joined(const std::vector<std::string> &items, const char *sep)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : sep) + item;
    return out;
}

// An unmapped window of this process, off screen, made once for each
// display.
class HiddenWindow {
  public:
    // The window is created on the first call for a display and created again whenever a different
    // display is asked for. Only the latest one is remembered. It is a 1×1 input-only window at
    // (-10, -10) and is never mapped.
    Window on(Display *dpy)
    {
        if (made_ != dpy) {
            XSetWindowAttributes attrs;
            std::memset(&attrs, 0, sizeof attrs);
            window_ = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0,
                                    InputOnly, CopyFromParent, 0, &attrs);
            made_ = dpy;
        }
        return window_;
    }

  private:
    Display *made_ = nullptr;
    Window window_ = 0;
};

// Where the harness's wake-up messages go.
HiddenWindow wakeTarget;

// A window whose moves only the window manager makes: it holds the root's
// redirection, so a request to move a child of the root goes to it as an
// event, after every event that reached it before (the input of a click on
// its frame among them). Once the window stands where it was asked to, the
// window manager has handled all of those.
HiddenWindow probe;

// Asks the window manager to move the probe; where it is to stand.
int askWindowManager(Display *dpy)
{
    // Each request asks for a new x, so geometry left by an earlier request cannot satisfy the
    // check. Example: the first call asks for -20 - 1 = -21; the 1000th asks for -20; the 1001st
    // asks for -21 again.
    static int moves = 0;
    XWindowChanges changes;
    changes.x = -20 - (++moves % 1000);
    XConfigureWindow(dpy, probe.on(dpy), CWX, &changes);
    XFlush(dpy);
    return changes.x;
}

// True only when the geometry can be read and the probe's x equals the asked position.
bool probeStandsAt(Display *dpy, int x)
{
    Window root = 0;
    int at = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    return XGetGeometry(dpy, probe.on(dpy), &root, &at, &y, &width, &height, &border, &depth) &&
           at == x;
}

// Runs the `import` command on a window (an id, or "root") and writes shotDir/name.png. A `mkdir`
// error is ignored, as the folder may already exist. The sync first lets the server finish all
// earlier requests. A failed capture is reported but does not stop the run.
void runShot(const std::string &name, const std::string &window, Display *dpy)
{
    if (shotDir.empty())
        fail("screenshot " + name + ": no screenshot folder set");
    mkdir(shotDir.c_str(), 0755);
    std::string cmd = "import -window " + window + " '" + shotDir + "/" + name + ".png' 2>/dev/null";
    XSync(dpy, False);
    if (std::system(cmd.c_str()) != 0)
        writeLine(errFd, "harness: screenshot " + name + " failed");
}

}  // namespace

// --- Reporting ---------------------------------------------------------------

void setOutput(int say, int err)
{
    sayFd = say;
    errFd = err;
}

// Formats the text with `vasprintf` and writes it as one line. If formatting fails, nothing is
// written.
void say(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *text = nullptr;
    int n = vasprintf(&text, format, ap);
    va_end(ap);
    if (n >= 0) {
        writeLine(sayFd, text);
        std::free(text);
    }
}

// A failed check is reported and remembered, but the run goes on. The result is returned so
// callers can branch on it.
bool check(bool ok, const std::string &what)
{
    if (!ok) {
        writeLine(errFd, "CHECK FAILED: " + what);
        anyCheckFailed = true;
    }
    return ok;
}

bool failedChecks()
{
    return anyCheckFailed;
}

// Never returns: it writes the reason and exits with status 3. That is why callers use it as a
// guard and then carry on as if the condition held.
void fail(const std::string &what)
{
    failing = true;
    writeLine(errFd, "FAILED: " + what);
    std::exit(3);
}

bool failedHard()
{
    return failing;
}

// --- Finding widgets ---------------------------------------------------------

void addRoot(Widget shell)
{
    // Null shells are ignored. The same shell added twice is searched twice.
    if (shell)
        rootList.push_back(shell);
}

void clearRoots()
{
    rootList.clear();
}

const std::vector<Widget> &roots()
{
    return rootList;
}

XtAppContext context()
{
    // All timers, including the script's, belong to the context of the first registered root.
    if (rootList.empty())
        fail("no application shell: no toolkit context");
    return XtWidgetToApplicationContext(rootList.front());
}

namespace {

// "PARENT.NAME[N]REST": the N-th (1 the first) child named NAME of the
// widget PARENT finds, then REST ("" or ".a", "*b") below it. Rows built
// from one template share their names; this tells them apart.
Widget findIndexed(const std::string &path, size_t open)
{
    // Example "*dlg.row[2].value": the last '.' before '[' splits off the parent path "*dlg". n is
    // 2, name is "row" and rest is ".value". The second live child named "row" is taken, and
    // "value" is looked up below it. A missing '.' or ']', or an n below 1 (a non-number gives 0),
    // yields null.
    size_t close = path.find(']', open), dot = path.rfind('.', open);
    if (close == std::string::npos || dot == std::string::npos)
        return nullptr;
    Widget parent = find(path.substr(0, dot).c_str());
    int n = std::atoi(path.substr(open + 1, close - open - 1).c_str());
    if (parent == nullptr || !XtIsComposite(parent) || n < 1)
        return nullptr;
    std::string name = path.substr(dot + 1, open - dot - 1), rest = path.substr(close + 1);
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(parent, XmNchildren, &children, XmNnumChildren, &count, NULL);
    for (Cardinal i = 0; i < count; ++i) {
        Widget c = children[i];
        // n counts down only on children with the right name, so the n-th match is the first one
        // that reaches zero.
        if (c->core.being_destroyed || name != XtName(c) || --n > 0)
            continue;
        if (rest.empty())
            return c;
        // A leading '.' is dropped for the lookup below the child; a leading '*' is kept, so the
        // search goes to any depth.
        return XtNameToWidget(c, rest.c_str() + (rest[0] == '.' ? 1 : 0));
    }
    return nullptr;
}

}  // namespace

// Any '[' sends the path to the indexed lookup. Otherwise each live root is tried in order, and
// the first match wins.
Widget find(const char *path)
{
    std::string text = path;
    size_t open = text.find('[');
    if (open != std::string::npos)
        return findIndexed(text, open);
    for (Widget root : rootList) {
        if (root->core.being_destroyed)
            continue;
        if (Widget w = XtNameToWidget(root, path))
            return w;
    }
    return nullptr;
}

// Like `find`, but a missing widget ends the run.
Widget need(const char *path)
{
    Widget w = find(path);
    if (!w)
        fail(std::string("no widget ") + path);
    return w;
}

// File selection is tested before selection box because a file selection box is also a selection
// box. Tested the other way round, the file-selection getter would never be used. A box of none of
// these kinds fails.
Widget child(Widget box, unsigned char which)
{
    Widget w = nullptr;
    if (XmIsMessageBox(box))
        w = XmMessageBoxGetChild(box, which);
    else if (XmIsFileSelectionBox(box))
        w = XmFileSelectionBoxGetChild(box, which);
    else if (XmIsSelectionBox(box))
        w = XmSelectionBoxGetChild(box, which);
    if (!w)
        fail(std::string("no ") + boxChildName(which) + " in " + nameOf(box));
    return w;
}

Widget child(const char *box, unsigned char which)
{
    return child(need(box), which);
}

// Shells skip the managed and realized test. Every widget then needs its shell's window to be
// viewable, which holds only when that window and all of its ancestors are mapped.
bool viewable(Widget w)
{
    if (!w || w->core.being_destroyed)
        return false;
    if (!XtIsShell(w) && (!XtIsManaged(w) || !XtIsRealized(w)))
        return false;
    Widget shell = shellOf(w);
    XWindowAttributes attrs;
    return shell && XtIsRealized(shell) &&
           XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attrs) &&
           attrs.map_state == IsViewable;
}

// Pre-order walk over the normal children, then the popup shells, skipping widgets being
// destroyed. Only true widgets have a popup list; gadgets and other objects do not.
void forEach(Widget w, const std::function<void(Widget)> &visit)
{
    if (!w || w->core.being_destroyed)
        return;
    visit(w);
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        // A copy: a visit may create or destroy widgets.
        std::vector<Widget> kids(c->composite.children,
                                 c->composite.children + c->composite.num_children);
        for (Widget k : kids)
            forEach(k, visit);
    }
    if (XtIsWidget(w)) {
        std::vector<Widget> popups(w->core.popup_list, w->core.popup_list + w->core.num_popups);
        for (Widget p : popups)
            forEach(p, visit);
    }
}

// The first viewable shell, in walk order, whose widget name or title equals the given text.
Widget shellNamed(const std::string &nameOrTitle)
{
    Widget found = nullptr;
    for (Widget root : rootList)
        forEach(root, [&](Widget w) {
            if (!found && XtIsShell(w) && viewable(w) &&
                (nameOrTitle == XtName(w) || nameOrTitle == title(w)))
                found = w;
        });
    return found;
}

// A leading '*' marks a widget path; anything else is a shell's name or title. Either way, only
// something on screen counts.
Widget target(const std::string &pathOrShell)
{
    if (!pathOrShell.empty() && pathOrShell[0] == '*') {
        Widget w = find(pathOrShell.c_str());
        return viewable(w) ? w : nullptr;
    }
    return shellNamed(pathOrShell);
}

// The first viewable message box, in walk order, whose message contains text anywhere, not just as
// a whole.
Widget messageBoxWith(const std::string &text)
{
    Widget found = nullptr;
    for (Widget root : rootList)
        forEach(root, [&](Widget w) {
            if (!found && XmIsMessageBox(w) && viewable(w) &&
                label(w, XmDIALOG_MESSAGE_LABEL).find(text) != std::string::npos)
                found = w;
        });
    return found;
}

// A managed push button or button gadget below box whose label equals text exactly. The box itself
// is never the answer.
Widget buttonLabelled(Widget box, const std::string &text)
{
    Widget found = nullptr;
    forEach(box, [&](Widget w) {
        if (!found && w != box && (XmIsPushButton(w) || XmIsPushButtonGadget(w)) &&
            XtIsManaged(w) && label(w) == text)
            found = w;
    });
    return found;
}

// Values above `PointerRoot` are real windows; None and PointerRoot give null. A window that is
// not one of this process's widgets also gives null, and so does `shellOf` after it.
Widget focused()
{
    Display *dpy = display();
    Window window = 0;
    int revert = 0;
    XGetInputFocus(dpy, &window, &revert);
    Widget shell = window > PointerRoot ? XtWindowToWidget(dpy, window) : nullptr;
    shell = shellOf(shell);
    return shell ? XmGetFocusWidget(shell) : nullptr;
}

// --- Real input --------------------------------------------------------------

void click(Widget w)
{
    // Clicks the middle of the widget with real pointer input. A widget that is not viewable fails
    // at once.
    if (!viewable(w))
        fail("click: " + nameOf(w) + " is not on screen");
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, NULL);
    int x = 0, y = 0;
    rootPoint(w, width / 2, height / 2, &x, &y);
    clickRoot(XtDisplayOfObject(w), XScreenNumberOfScreen(XtScreenOfObject(w)), x, y);
}

// `XmListPosToBounds` fails for an item that is scrolled out of view or does not exist. Positions
// follow the list's own numbering.
void clickItem(Widget list, int position)
{
    if (!viewable(list))
        fail("click: list " + nameOf(list) + " is not on screen");
    Position x = 0, y = 0;
    Dimension width = 0, height = 0;
    if (!XmListPosToBounds(list, position, &x, &y, &width, &height))
        fail("click: item " + std::to_string(position) + " of " + nameOf(list) + " is not shown");
    int rx = 0, ry = 0;
    rootPoint(list, x + width / 2, y + height / 2, &rx, &ry);
    clickRoot(XtDisplay(list), XScreenNumberOfScreen(XtScreen(list)), rx, ry);
}

// Chords are separated by spaces, as in "ctrl+a Return", and each one is pressed in turn. Doubled
// spaces give empty pieces, which are skipped.
void key(const std::string &keys)
{
    Display *dpy = display();
    needXTest(dpy);
    size_t start = 0;
    while (start < keys.size()) {
        size_t end = keys.find(' ', start);
        if (end == std::string::npos)
            end = keys.size();
        if (end > start)
            pressChord(dpy, keys.substr(start, end - start));
        start = end + 1;
    }
    XFlush(dpy);
}

namespace {

// Example: 'é' (0xE9) stays 0xE9, while '€' (U+20AC) becomes 0x10020AC.
KeySym keysymOf(unsigned long cp)
{
    // Latin-1 keysyms are their code points; the others are offset.
    return cp == '\n' ? XK_Return : cp == '\t' ? XK_Tab : cp < 0x100 ? cp : 0x1000000 | cp;
}

}  // namespace

// Calls `keyFor` only to bind spare keys for characters the keyboard lacks; the shift answer is
// thrown away. Typing comes later, in a separate step.
void mapKeysFor(const std::string &text)
{
    Display *dpy = display();
    bool shift = false;
    for (unsigned long cp : codePoints(text))
        keyFor(dpy, keysymOf(cp), &shift);
}

// Taps one key per code point, with shift where the layout needs it, and sends all the requests at
// once at the end.
void typeText(const std::string &text)
{
    Display *dpy = display();
    needXTest(dpy);
    for (unsigned long cp : codePoints(text))
        tapKeysym(dpy, keysymOf(cp));
    XFlush(dpy);
}

void clickTitleBar(Widget w)
{
    Widget shell = shellOf(w);
    if (!shell || !viewable(shell))
        fail("title bar: " + nameOf(w) + " is not on screen");
    clickTitleBar(XtWindow(shell));
}

// The title is taken to lie between the frame's top and the client window's top. Example: frameY
// 100 and window top 124 give titleY 112. A 400-pixel width gives middle x + 200 and reach 160, so
// offsets 0, 10, …, 160 are tried on both sides. Windows narrower than 80 pixels get no try and
// fail.
void clickTitleBar(Window window)
{
    Display *dpy = display();
    OthersWindows others(dpy);
    Window frame = frameWindow(window), root = 0, child = 0;
    int frameX = 0, frameY = 0, x = 0, y = 0, ignored = 0;
    unsigned int frameWidth = 0, frameHeight = 0, width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(dpy, frame, &root, &frameX, &frameY, &frameWidth, &frameHeight, &border, &depth);
    XGetGeometry(dpy, window, &root, &ignored, &ignored, &width, &height, &border, &depth);
    XTranslateCoordinates(dpy, window, root, 0, 0, &x, &y, &child);
    // When frame equals window, no frame surrounds the window; when y <= frameY, the frame has no
    // room above it for a title.
    if (frame == window || y <= frameY)
        fail("title bar: window " + std::to_string(window) + " has no frame above it");
    // The middle of the title, or the point nearest to it that no window
    // above covers (a click there would go to that window); the ends hold
    // the window manager's buttons.
    int titleY = (frameY + y) / 2, middle = x + static_cast<int>(width) / 2;
    int reach = static_cast<int>(width) / 2 - 40;
    for (int offset = 0; offset <= reach; offset += 10) {
        for (int at : {middle - offset, middle + offset}) {
            // The click is made only where the frame itself is the topmost window, so it cannot
            // land on a window stacked above.
            if (topFrameAt(dpy, at, titleY) == frame) {
                clickRoot(dpy, DefaultScreen(dpy), at, titleY);
                return;
            }
        }
    }
    fail("title bar: the title of window " + std::to_string(window) + " is covered");
}

// Asks the window's owner to close it, the way a window manager does. The shell must be realized.
void wmClose(Widget w)
{
    Widget shell = shellOf(w);
    if (!shell || !XtIsRealized(shell))
        fail("close: " + nameOf(w) + " has no window");
    wmCloseWindow(XtDisplay(shell), XtWindow(shell));
}

namespace {

// A client message of type `type` with data[0] = value, sent to window.
void sendMessage(Display *dpy, Window window, const char *type, long value)
{
    // Format 32 makes data.l hold longs. Sending with an empty event mask delivers the event to
    // the client that created the window.
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.display = dpy;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, type, False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = value;
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &ev);
    XFlush(dpy);
}

}  // namespace

void wmCloseWindow(Display *dpy, Window window)
{
    OthersWindows others(dpy);
    // WM_PROTOCOLS carrying WM_DELETE_WINDOW is the message a window manager sends when a user
    // closes a window. `OthersWindows` keeps a window that is already gone from ending the run.
    sendMessage(dpy, window, "WM_PROTOCOLS",
                static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False)));
}

void wake()
{
    // Does nothing before any root is registered. Otherwise the message goes to this process's own
    // hidden window, so its event loop receives an event.
    if (rootList.empty())
        return;
    Display *dpy = display();
    sendMessage(dpy, wakeTarget.on(dpy), "TRINST_TEST_WAKE", 0);
}

// --- Reading back ------------------------------------------------------------

std::string label(Widget w)
{
    // `xms::lines` turns the compound string into text, and the string obtained is then freed.
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, NULL);
    std::string text = xms::lines(s);
    XmStringFree(s);
    return text;
}

std::string label(const char *box, unsigned char which)
{
    return label(child(box, which));
}

std::string label(Widget box, unsigned char which)
{
    return label(child(box, which));
}

// Always at least one element. Example: "a\nb" gives {"a", "b"}, and a trailing newline adds an
// empty last line.
std::vector<std::string> labelLines(Widget w)
{
    std::vector<std::string> lines(1);
    for (char c : label(w)) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// The title of the enclosing shell; a null title gives "".
std::string title(Widget w)
{
    char *t = nullptr;
    XtVaGetValues(shellOf(w), XmNtitle, &t, NULL);
    return t ? t : "";
}

// The value of a text or text-field widget, copied into a std::string before the toolkit's buffer
// is freed. Any other widget fails.
std::string text(Widget w)
{
    char *value = nullptr;
    if (XmIsTextField(w))
        value = XmTextFieldGetString(w);
    else if (XmIsText(w))
        value = XmTextGetString(w);
    else
        fail("text: " + nameOf(w) + " is no text widget");
    std::string out = value ? value : "";
    XtFree(value);
    return out;
}

bool toggled(Widget toggle)
{
    if (!XmIsToggleButton(toggle) && !XmIsToggleButtonGadget(toggle))
        fail("toggled: " + nameOf(toggle) + " is no toggle button");
    // Reads the state of a toggle button or toggle button gadget; any other widget fails.
    return XmToggleButtonGetState(toggle);
}

namespace {

// The resource names choose between all items and the selected ones; each string is converted to
// text. A widget that is not a list fails.
std::vector<std::string> listStrings(Widget list, const char *items, const char *count)
{
    if (!XmIsList(list))
        fail(nameOf(list) + " is no list");
    XmStringTable table = nullptr;
    int n = 0;
    // The list's own table: read, not freed.
    XtVaGetValues(list, items, &table, count, &n, NULL);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(xms::lines(table[i]));
    return out;
}

}  // namespace

std::vector<std::string> listItems(Widget list)
{
    return listStrings(list, XmNitems, XmNitemCount);
}

std::vector<std::string> listSelection(Widget list)
{
    return listStrings(list, XmNselectedItems, XmNselectedItemCount);
}

// Example: "Save changes? [Yes|No|-]" when the help button is unmanaged. `child` ends the run if
// the box lacks one of the three buttons.
std::string describeBox(Widget box)
{
    static const unsigned char buttons[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                            XmDIALOG_HELP_BUTTON};
    std::vector<std::string> labels;
    for (unsigned char b : buttons) {
        Widget w = child(box, b);
        labels.push_back(XtIsManaged(w) ? label(w) : "-");
    }
    return label(box, XmDIALOG_MESSAGE_LABEL) + " [" + joined(labels, "|") + "]";
}

// --- Acting in process -------------------------------------------------------

void press(Widget button)
{
    // Runs the activate callbacks directly, with no input events: nothing is armed, focus does not
    // move, and the callback's event is null. The checks refuse a button that a user could not
    // press.
    if (!button)
        fail("press: no button");
    if (!XtIsManaged(button))
        fail("press: " + nameOf(button) + " is not shown");
    if (!XtIsSensitive(button))
        fail("press: " + nameOf(button) + " is insensitive");
    XmPushButtonCallbackStruct cbs;
    std::memset(&cbs, 0, sizeof cbs);
    cbs.reason = XmCR_ACTIVATE;
    XtCallCallbacks(button, XmNactivateCallback, &cbs);
}

// Replaces the whole value at once, without key events.
void type(Widget text, const char *value)
{
    if (XmIsTextField(text))
        XmTextFieldSetString(text, const_cast<char *>(value));
    else if (XmIsText(text))
        XmTextSetString(text, const_cast<char *>(value));
    else
        fail("type: " + nameOf(text) + " is no text widget");
}

// --- Windows of another process ---------------------------------------------

OthersWindows::OthersWindows(Display *dpy) : dpy_(dpy)
{
    // The sync first sends errors from earlier requests to the previous handler. The destructor
    // syncs again, so errors from requests made inside the scope arrive while `letPass` is
    // installed, before the old handler comes back.
    XSync(dpy_, False);
    old_ = XSetErrorHandler(letPass);
}

OthersWindows::~OthersWindows()
{
    XSync(dpy_, False);
    XSetErrorHandler(old_);
}

// --- Screenshots -------------------------------------------------------------

void setShotDir(const std::string &dir)
{
    // Screenshots taken after this go to dir; an empty dir makes them fail.
    shotDir = dir;
}

// Captures the whole screen ("root").
void screenshot(const std::string &name)
{
    runShot(name, "root", display());
}

namespace {

// The child of the root that holds window (window itself when it is one).
Window frameOf(Display *dpy, Window window)
{
    // Climbs parents until the parent is the root, which makes the window a root child: either the
    // window manager's frame or the window itself. A failed query returns the window reached so
    // far.
    OthersWindows others(dpy);
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, window, &root, &parent, &children, &n))
            return window;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

// The first viewable window below w (w included) whose WM_NAME is title
// and that no widget of this process owns.
Window foreignBelow(Display *dpy, Window w, const std::string &title)
{
    // Depth first: w itself is tested before its children, and the children bottom to top. A
    // window that `XtWindowToWidget` resolves belongs to this process and is skipped. Its children
    // are still searched.
    char *name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        bool match = title == name;
        XFree(name);
        XWindowAttributes attrs;
        if (match && !XtWindowToWidget(dpy, w) && XGetWindowAttributes(dpy, w, &attrs) &&
            attrs.map_state == IsViewable)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int n = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = foreignBelow(dpy, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

}  // namespace

// Fails when the widget's shell has no window yet.
Window frameWindow(Widget w)
{
    Widget shell = shellOf(w);
    if (!shell || !XtIsRealized(shell))
        fail("frame: " + nameOf(w) + " has no window");
    return frameOf(XtDisplay(shell), XtWindow(shell));
}

Window frameWindow(Window window)
{
    return frameOf(display(), window);
}

// 0 when there is no realized shell; unlike `frameWindow`, this does not fail.
Window shellWindow(Widget w)
{
    Widget shell = shellOf(w);
    return shell && XtIsRealized(shell) ? XtWindow(shell) : 0;
}

// Compares the two frames' places among the root's children. Both must be found, and one frame is
// never above itself, so equal frames give false.
bool stackedAbove(Window window, Window other)
{
    if (window == 0 || other == 0)
        return false;
    Display *dpy = display();
    OthersWindows others(dpy);
    Window upper = frameOf(dpy, window), lower = frameOf(dpy, other);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n))
        return false;
    // Lowest first.
    int upperAt = -1, lowerAt = -1;
    for (unsigned int i = 0; i < n; ++i) {
        if (children[i] == upper)
            upperAt = static_cast<int>(i);
        if (children[i] == lower)
            lowerAt = static_cast<int>(i);
    }
    if (children)
        XFree(children);
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

void windowShot(const std::string &name, Widget w)
{
    // Captures the frame, so the window manager's decoration is included.
    runShot(name, std::to_string(frameWindow(w)), XtDisplayOfObject(w));
}

Window foreignWindow(const std::string &title)
{
    Display *dpy = display();
    OthersWindows others(dpy);
    return foreignBelow(dpy, DefaultRootWindow(dpy), title);
}

// Walks up from the focus window through its parents. None or PointerRoot as the focus gives
// false, and so does reaching the root, whose parent is 0.
bool focusWithin(Window window)
{
    Display *dpy = display();
    OthersWindows others(dpy);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    while (focus > PointerRoot) {
        if (focus == window)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, focus, &root, &parent, &children, &n))
            return false;
        if (children)
            XFree(children);
        focus = parent;
    }
    return false;
}

void foreignWindowShot(const std::string &name, Window window)
{
    Display *dpy = display();
    runShot(name, std::to_string(frameOf(dpy, window)), dpy);
}

// --- Scripted steps ----------------------------------------------------------

Script::~Script()
{
    // The pending timer is removed, so `tick` cannot run on a destroyed script. Steps that never
    // ran become a failed check, numbered from 1.
    if (timer_)
        XtRemoveTimeOut(timer_);
    if (next_ < steps_.size())
        check(false, "script ended before step " + std::to_string(next_ + 1) + " (" +
                         steps_[next_].what + ")");
}

// A step that is ready at once and has no timeout of its own; it runs after settleMs has passed.
// Step fields in order: what, ready, action, timeoutMs, settleMs, input.
Script &Script::add(const std::string &what, std::function<void()> action, int settleMs)
{
    steps_.push_back(Step{what, [] { return true; }, std::move(action), 0, settleMs, false});
    return *this;
}

Script &Script::addInput(const std::string &what, std::function<void()> action, int settleMs)
{
    add(what, std::move(action), settleMs);
    // An input step makes `tick` wait, before the next step, until this process has dispatched
    // every event the input produced.
    steps_.back().input = true;
    return *this;
}

Script &Script::waitUntil(const std::string &what, std::function<bool()> ready, int timeoutMs)
{
    // No action: `tick` polls ready every 20 ms and fails once timeoutMs has passed.
    steps_.push_back(Step{what, std::move(ready), [] {}, timeoutMs, 0, false});
    return *this;
}

Script &Script::waitFor(const char *path, int timeoutMs)
{
    std::string p = path;
    // Follows `target`: "*path" must be a viewable widget; other text names a shell.
    return waitUntil("wait for " + p, [p] { return target(p) != nullptr; }, timeoutMs);
}

Script &Script::waitGone(const char *path, int timeoutMs)
{
    std::string p = path;
    return waitUntil("wait until gone " + p, [p] { return target(p) == nullptr; }, timeoutMs);
}

Script &Script::waitFocus(const char *path, int timeoutMs)
{
    std::string p = path;
    // The focus widget must be exactly the widget the path finds; being viewable is not required
    // here.
    return waitUntil("wait for the focus on " + p,
                     [p] { return focused() && focused() == find(p.c_str()); }, timeoutMs);
}

Script &Script::waitBoxFocus(const std::string &message, int timeoutMs)
{
    return waitUntil("wait for the focus in the box saying " + message, [message] {
        Widget box = messageBoxWith(message);
        // True when the box is the focus widget or one of its ancestors.
        for (Widget w = focused(); box && w; w = XtParent(w))
            if (w == box)
                return true;
        return false;
    }, timeoutMs);
}

Script &Script::waitBoxGone(const std::string &message, int timeoutMs)
{
    return waitUntil("wait until no box says " + message,
                     [message] { return messageBoxWith(message) == nullptr; }, timeoutMs);
}

Script &Script::waitHandled(int timeoutMs)
{
    return waitUntil("wait until the input is handled", allHandled, timeoutMs);
}

Script &Script::waitWindowManager(int timeoutMs)
{
    // Shared, so every copy of the predicate sees one value. The first poll sends the request and
    // later polls only read the geometry.
    auto asked = std::make_shared<int>(0);
    return waitUntil("wait until the window manager has handled what came before", [asked] {
        Display *dpy = display();
        if (*asked == 0)
            *asked = askWindowManager(dpy);
        return probeStandsAt(dpy, *asked);
    }, timeoutMs);
}

Script &Script::pause(int ms)
{
    // A step with nothing to do, which just waits out its settling time.
    return add("pause " + std::to_string(ms) + " ms", [] {}, ms);
}

Script &Script::then(std::function<void()> action)
{
    return add("action", std::move(action));
}

Script &Script::onWidget(const std::string &verb, const char *path, void (*act)(Widget),
                         bool input)
{
    std::string p = path;
    // The path is resolved when the step runs, not when it is added, so widgets created by earlier
    // steps can be named.
    auto action = [p, act] { act(need(p.c_str())); };
    return input ? addInput(verb + " " + p, action) : add(verb + " " + p, action);
}

Script &Script::onBoxChild(const std::string &verb, const char *box, unsigned char which,
                           void (*act)(Widget), bool input)
{
    std::string b = box, what = verb + " " + boxChildName(which) + " of " + b;
    // The box path is resolved when the step runs; a missing box or child ends the run then.
    auto action = [b, which, act] { act(child(b.c_str(), which)); };
    return input ? addInput(what, action) : add(what, action);
}

Script &Script::click(const char *path)
{
    // Real pointer input, so it is an input step.
    return onWidget("click", path, gui::click, true);
}

Script &Script::clickBox(const char *box, unsigned char which)
{
    return onBoxChild("click", box, which, gui::click, true);
}

Script &Script::clickItem(const char *list, int position)
{
    std::string l = list;
    return addInput("click item " + std::to_string(position) + " of " + l,
                    [l, position] { gui::clickItem(need(l.c_str()), position); });
}

Script &Script::key(const std::string &keys)
{
    return addInput("key " + keys, [keys] { gui::key(keys); });
}

Script &Script::typeText(const std::string &text)
{
    // Keys given to characters the keyboard lacks change the mapping; the
    // program must have taken in the change before the first press comes.
    addInput("map keys for " + text, [text] { gui::mapKeysFor(text); });
    // The 100 ms counts from the moment the mapping step's input has been handled, and must pass
    // before the first key is pressed.
    return addInput("type " + text, [text] { gui::typeText(text); }, 100);
}

Script &Script::close(const char *path)
{
    std::string p = path;
    return addInput("close " + p, [p] {
        // The target must be on screen when the step runs, not when it is added.
        Widget w = target(p);
        if (!w)
            fail("close: " + p + " is not on screen");
        wmClose(w);
    });
}

Script &Script::clickTitleBar(const char *path)
{
    std::string p = path;
    return addInput("click the title bar of " + p, [p] {
        Widget w = target(p);
        if (!w)
            fail("title bar: " + p + " is not on screen");
        gui::clickTitleBar(w);
    });
}

Script &Script::answer(const std::string &message, const std::string &button,
                       const char *shotName)
{
    // Three steps: wait for the box, optionally take a screenshot after 300 ms, then click the
    // button whose label matches, logging the box's description first.
    waitUntil("wait for a box saying " + message,
              [message] { return messageBoxWith(message) != nullptr; });
    if (shotName) {
        std::string name = shotName;
        add("screenshot " + name,
            [name, message] { windowShot(name, messageBoxWith(message)); }, 300);
    }
    return addInput("answer " + button + " to " + message, [message, button] {
        Widget box = messageBoxWith(message);
        if (!box)
            fail("answer: the box saying " + message + " is gone");
        say("box: %s", describeBox(box).c_str());
        Widget b = buttonLabelled(box, button);
        if (!b)
            fail("answer: no button " + button + " in the box saying " + message);
        gui::click(b);
    });
}

Script &Script::answerBox(int button, const char *shotName)
{
    // Buttons are indexed 0 OK, 1 Cancel, 2 Help, always on the box named mbOkCancel.
    waitFor("*mbOkCancel");
    if (shotName)
        shotWindow(shotName, "*mbOkCancel");
    static const unsigned char buttons[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                            XmDIALOG_HELP_BUTTON};
    return addInput("answer button " + std::to_string(button) + " of *mbOkCancel", [button] {
        Widget box = need("*mbOkCancel");
        say("box: %s", describeBox(box).c_str());
        gui::click(child(box, buttons[button]));
    });
}

Script &Script::press(const char *path)
{
    // Callbacks run in process and at once, so this is not an input step.
    return onWidget("press", path, gui::press, false);
}

Script &Script::pressBox(const char *box, unsigned char which)
{
    return onBoxChild("press", box, which, gui::press, false);
}

Script &Script::type(const char *path, const char *value)
{
    std::string p = path, v = value;
    return add("type into " + p, [p, v] { gui::type(need(p.c_str()), v.c_str()); });
}

Script &Script::shot(const std::string &name)
{
    // Waits 300 ms before capturing.
    return add("screenshot " + name, [name] { screenshot(name); }, 300);
}

Script &Script::shotWindow(const std::string &name, const char *path)
{
    std::string p = path;
    return add("screenshot " + name + " of " + p,
               [name, p] {
                   Widget w = target(p);
                   if (!w)
                       fail("screenshot: " + p + " is not on screen");
                   windowShot(name, w);
               },
               300);
}

void Script::start()
{
    // The hook is given the index of the next step to run: 0 here. The first tick comes after 20
    // ms.
    stepStart_ = nowMs();
    if (hook_)
        hook_(next_);
    schedule(20);
}

void Script::schedule(int ms)
{
    // One timer at a time; `timer_` lets the destructor remove it.
    timer_ = XtAppAddTimeOut(context(), static_cast<unsigned long>(ms), tick, this);
}

void Script::tick(XtPointer self, XtIntervalId *)
{
    Script *s = static_cast<Script *>(self);
    // The timer has fired, so its id is no longer valid and is cleared.
    s->timer_ = 0;
    if (s->next_ >= s->steps_.size())
        return;
    Step &step = s->steps_[s->next_];
    long long waited = nowMs() - s->stepStart_;
    // After an input step, the next step waits for its events to be dispatched, for at most
    // `kWaitMs`.
    if (s->inputPending_) {
        if (!allHandled()) {
            if (waited > kWaitMs)
                fail("timed out: the input before " + step.what + " is still not handled");
            s->schedule(20);
            return;
        }
        // The step's own time (its settling, its wait) begins now.
        s->inputPending_ = false;
        s->stepStart_ = nowMs();
        waited = 0;
    }
    // A step runs only once its settling time has passed and it is ready. Example: settleMs 300
    // with timeoutMs 0 runs at about 300 ms. A wait with timeoutMs 5000 fails once more than 5000
    // ms have passed.
    if (waited < step.settleMs || !step.ready()) {
        if (waited > step.timeoutMs + step.settleMs)
            fail("timed out: " + step.what);
        s->schedule(20);
        return;
    }
    // A copy, so the action stays valid even if it changes `steps_`.
    std::function<void()> action = step.action;
    s->inputPending_ = step.input;
    // The script advances and the next tick is scheduled before the action runs, so the next
    // step's time starts now.
    ++s->next_;
    s->stepStart_ = nowMs();
    if (s->hook_)
        s->hook_(s->next_);
    if (s->next_ < s->steps_.size())
        s->schedule(20);
    action();
    // The wake-up event lets the event loop return and notice the action's effects.
    wake();
}

}  // namespace gui
