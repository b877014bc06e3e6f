// What a GUI test does inside a process that runs Xt: find widgets, act on
// them as a user does (real clicks and keys through XTest, a window
// manager's Close), read them back, take screenshots, and run scripted steps
// on toolkit timers. Shared by the forked-child harness (gui_harness.h) and
// the driver preloaded into real programs (gui_driver.cc); it needs nothing
// of the installer, only Xt, Motif and XTest.
#ifndef GUI_INPUT_H
#define GUI_INPUT_H

#include <Xm/Xm.h>

#include <functional>
#include <string>
#include <vector>

namespace gui {

// --- Reporting ---------------------------------------------------------------

// say() writes to sayFd, failures to errFd (standard output and error
// unless a driver points them at its report).
void setOutput(int sayFd, int errFd);
// A line for the test to compare.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Records a failure ("CHECK FAILED: what"); failedChecks() tells later.
bool check(bool ok, const std::string &what);
bool failedChecks();
// Writes "FAILED: what" and ends the process with status 3 at once.
[[noreturn]] void fail(const std::string &what);
// Whether fail() is ending the process (for exit handlers).
bool failedHard();

// --- Finding widgets ---------------------------------------------------------

// The trees that find() searches: application shells (their popups, the
// main top-level shell among them, are searched with them).
void addRoot(Widget shell);
// Forgets the roots (a forked process's inherited ones).
void clearRoots();
const std::vector<Widget> &roots();
// The application context of the first root; fails without one.
XtAppContext context();

// XtNameToWidget patterns ("*mbOkCancel", "*mbWelcome*pbNext") below the
// roots. One component may carry an index, the N-th child of that name
// (1 the first) of the widget the path before it names:
// "*rcCustomOptions.foCustomOptionsItem[2].tbCustomItem". find() gives
// NULL, need() fails.
Widget find(const char *path);
Widget need(const char *path);
// A message, selection or file selection box's child (XmDIALOG_OK_BUTTON...).
Widget child(Widget box, unsigned char which);
Widget child(const char *box, unsigned char which);
// Managed, realized, and its shell mapped and viewable.
bool viewable(Widget w);
// Every widget below w, popups included, w first.
void forEach(Widget w, const std::function<void(Widget)> &visit);
// A shell on screen whose widget name or window title is nameOrTitle.
Widget shellNamed(const std::string &nameOrTitle);
// A pattern beginning with '*' is a widget path; anything else names a
// shell by name or title. NULL when nothing on screen matches.
Widget target(const std::string &pathOrShell);
// The viewable message box whose message contains text, NULL if none.
Widget messageBoxWith(const std::string &text);
// The box's managed button (a child of it) whose label is text.
Widget buttonLabelled(Widget box, const std::string &text);
// The widget that has the keyboard focus: the focus widget of the shell
// whose window holds the X input focus; NULL when no shell of ours has it.
Widget focused();

// --- Real input --------------------------------------------------------------

// A click of the pointer button at the middle of w (a gadget's place in its
// parent's window), through the X server, as a user clicks: whatever lies
// on screen there receives it, so a modal box shields what is behind it.
// Fails when w is not on screen.
void click(Widget w);
// A click on item `position` (1 is the first) of a list.
void clickItem(Widget list, int position);
// Keys pressed and released in turn, blank-separated; '+' joins modifiers:
// "Return", "Escape", "Tab", "shift+Tab", "ctrl+slash", "alt+F4". They go
// where the X input focus is, as a user's keys do.
void key(const std::string &keys);
// The characters of a UTF-8 text as key presses (shift where the keyboard
// needs it; a character the keyboard lacks gets a spare key of its own).
// Gives the characters of text that the keyboard lacks a spare key each
// (a change of the keyboard mapping), as typeText would on its own.
void mapKeysFor(const std::string &text);
void typeText(const std::string &text);
// A click on the middle of the title bar of w's shell, which the window
// manager draws in the shell's frame above the shell's own window: a user's
// click there raises the window (and whatever the window manager keeps
// above it). Fails when w's shell is not on screen.
void clickTitleBar(Widget w);
// The same for a window of any client (another process's shell window).
void clickTitleBar(Window window);
// The window manager's Close of w's shell: WM_PROTOCOLS/WM_DELETE_WINDOW
// sent to the shell's window, as mwm sends it.
void wmClose(Widget w);
// The same for a window of any client (another process's shell window).
void wmCloseWindow(Display *dpy, Window window);
// Wakes a modal loop that waits for its next X event (a timer alone does
// not end XtAppNextEvent); a harmless event to a window of our own.
void wake();

// --- Reading back ------------------------------------------------------------

// labelString as shown: lines joined by '\n', or one entry per line.
std::string label(Widget w);
std::string label(const char *box, unsigned char which);
std::string label(Widget box, unsigned char which);
std::vector<std::string> labelLines(Widget w);
// The window title of w's shell.
std::string title(Widget w);
// The value of a text or text field.
std::string text(Widget w);
bool toggled(Widget toggle);
std::vector<std::string> listItems(Widget list);
std::vector<std::string> listSelection(Widget list);
// A message box as "<message> [<ok>|<cancel>|<help>]", "-" for a button
// that is not shown.
std::string describeBox(Widget box);

// --- Acting in process (for what real input cannot reach) -------------------

// Presses a button through its activate callbacks; fails for a button that
// is unmanaged or insensitive. Ignores modality: prefer click().
void press(Widget button);
// Replaces the text of a text or text field without key presses.
void type(Widget text, const char *value);

// --- Screenshots -------------------------------------------------------------

// Where PNGs go (created on first use).
void setShotDir(const std::string &dir);
// The whole screen as <dir>/<name>.png.
void screenshot(const std::string &name);
// One window with its window-manager frame (title bar included).
void windowShot(const std::string &name, Widget w);
// The window-manager frame of w's shell (the shell's window when it has
// none): the child of the root that holds it.
Window frameWindow(Widget w);
Window frameWindow(Window window);

// --- Stacking order -----------------------------------------------------------

// The window of w's shell (0 when it has none).
Window shellWindow(Widget w);
// Whether the frame that holds window (of any client) lies above the frame
// that holds other in the stacking order of the root's children, as the X
// server shows them; false when either is not on screen.
bool stackedAbove(Window window, Window other);

// --- Windows of another process (a forked child with its own connection) ----

// While one lives, X errors are let pass: the windows of other clients
// (the window manager's frames, the installer child's dialogs) may go at
// any moment, and an error about one must not end this process as Xlib's
// default handler would. What was sent before is settled first, under the
// handler it was sent under. Every read of another client's window, and
// every request about one, stands inside one.
class OthersWindows {
  public:
    explicit OthersWindows(Display *dpy);
    ~OthersWindows();
    OthersWindows(const OthersWindows &) = delete;
    OthersWindows &operator=(const OthersWindows &) = delete;

  private:
    Display *dpy_;
    XErrorHandler old_;
};


// A viewable window titled `title` (WM_NAME) that no widget of this process
// owns; 0 when there is none.
Window foreignWindow(const std::string &title);
// Whether the X input focus is in window or below it.
bool focusWithin(Window window);
// That window with its window-manager frame as <dir>/<name>.png.
void foreignWindowShot(const std::string &name, Window window);

// --- Scripted steps ----------------------------------------------------------

// How long a wait waits before it fails: far past what any passing step
// needs on a loaded machine, so that only a fault reaches it. And the
// watchdog of a whole test process, further still: the waits fail first,
// saying what they waited for.
// A program driven from inside (gui_driver.cc) has a watchdog of its own
// that reports where its script stopped; it comes before that of the test
// process that may have started the program.
constexpr int kWaitMs = 60000;
constexpr unsigned kWatchdogSeconds = 300;
constexpr unsigned kDriverWatchdogSeconds = kWatchdogSeconds - 60;

// Steps run one after the other on toolkit timers of context(), also while
// a step's action has opened a nested modal loop (the next step is
// scheduled before a step acts). A wait step fails the process after
// timeoutMs. The step after real input (a click, keys, a Close) begins
// only once this process has handled every event the input brought, so
// that it never reads, waits on or acts upon what the input is about to
// change; input to another client's window is that client's to handle.
class Script {
  public:
    Script() = default;
    // A script destroyed before its last step ran is a failed check.
    ~Script();
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

    Script &waitFor(const char *path, int timeoutMs = kWaitMs);   // on screen
    Script &waitGone(const char *path, int timeoutMs = kWaitMs);  // gone or off screen
    Script &waitUntil(const std::string &what, std::function<bool()> ready, int timeoutMs = kWaitMs);
    // Until the widget has the keyboard focus.
    Script &waitFocus(const char *path, int timeoutMs = kWaitMs);
    // Until the keyboard focus is inside the box whose message contains
    // `message` (boxes share their names; their texts tell them apart).
    Script &waitBoxFocus(const std::string &message, int timeoutMs = kWaitMs);
    // Until no box whose message contains `message` is on screen (an answer
    // is a click: the box goes once the toolkit has handled it).
    Script &waitBoxGone(const std::string &message, int timeoutMs = kWaitMs);
    // Until this process has handled every event the X server has sent it
    // so far (what every step after real input waits for first).
    Script &waitHandled(int timeoutMs = kWaitMs);
    // Until the window manager has handled everything that reached it
    // before (after a click on a frame, before reading the stacking order
    // it makes).
    Script &waitWindowManager(int timeoutMs = kWaitMs);
    Script &pause(int ms);
    Script &then(std::function<void()> action);

    // Real input.
    Script &click(const char *path);
    Script &clickBox(const char *box, unsigned char which);
    Script &clickItem(const char *list, int position);
    Script &key(const std::string &keys);
    Script &typeText(const std::string &text);
    Script &close(const char *path);  // the window manager's Close
    Script &clickTitleBar(const char *path);
    // Waits for a box whose message contains `message`, says it
    // ("box: <message> [<ok>|<cancel>|<help>]") and clicks its button
    // labelled `button`.
    Script &answer(const std::string &message, const std::string &button,
                   const char *shotName = nullptr);
    // The same for the next "*mbOkCancel", by button index 0, 1 or 2.
    Script &answerBox(int button, const char *shotName = nullptr);

    // In process: callback presses and direct text.
    Script &press(const char *path);
    Script &pressBox(const char *box, unsigned char which);
    Script &type(const char *path, const char *value);

    // Lets the screen settle, then a screenshot of the screen or of the
    // window of `path` (a widget path or a shell's name or title).
    Script &shot(const std::string &name);
    Script &shotWindow(const std::string &name, const char *path);

    // Called as each step begins (with the steps done so far), and once
    // more after the last one.
    void onStep(std::function<void(size_t)> hook) { hook_ = std::move(hook); }
    // Schedules the first step.
    void start();
    // Steps done so far and in all; what the next one waits for.
    size_t done() const { return next_; }
    size_t size() const { return steps_.size(); }
    std::string current() const { return next_ < steps_.size() ? steps_[next_].what : ""; }

  private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> action;
        int timeoutMs;
        int settleMs;
        bool input;
    };
    Script &add(const std::string &what, std::function<void()> action, int settleMs = 0);
    // A step of real input: the next one waits until it is handled.
    Script &addInput(const std::string &what, std::function<void()> action, int settleMs = 0);
    Script &onWidget(const std::string &verb, const char *path, void (*act)(Widget), bool input);
    Script &onBoxChild(const std::string &verb, const char *box, unsigned char which,
                       void (*act)(Widget), bool input);
    static void tick(XtPointer self, XtIntervalId *);
    void schedule(int ms);
    std::vector<Step> steps_;
    std::function<void(size_t)> hook_;
    size_t next_ = 0;
    XtIntervalId timer_ = 0;
    long long stepStart_ = 0;
    bool inputPending_ = false;
};

}  // namespace gui

#endif
