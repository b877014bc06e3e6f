// The GUI test harness: every dialog test runs its dialogs in a forked
// child with its own toolkit connection (Xt and Motif keep static state) and
// drives the real widgets with scripted steps on toolkit timers.
//
//   TEST(Suite, Name) {
//       gui::Result r = gui::run([] {
//           gui::App app;                         // toolkit, converters, main shell
//           gui::Script s;
//           s.waitFor("*mbOkCancel");             // until it is on screen
//           s.shot("suite_name");                 // PNG in the build tree
//           s.then([] { gui::say("%s", gui::label("*mbOkCancel", XmDIALOG_MESSAGE_LABEL).c_str()); });
//           s.pressBox("*mbOkCancel", XmDIALOG_OK_BUTTON);
//           s.start();
//           gui::say("answer=%d", TR_instOkCancelMessageBox(app.main, "Hi", "OK", 0, 0));
//       });
//       EXPECT_EQ(r.status, 0) << r.err;
//       EXPECT_EQ(r.out, "...");
//   }
//
// The test binary runs under tests/gui/xvfb-run.sh, which gives it a private
// X server with mwm; see README.md.
#ifndef GUI_HARNESS_H
#define GUI_HARNESS_H

#include <Xm/Xm.h>

#include <functional>
#include <string>
#include <vector>

#include "test_util.h"
#include "xmstring_components.h"

namespace gui {

// What the child did: its exit status (128 + signal when it was killed,
// e.g. 142 after the watchdog's SIGALRM) and what it wrote.
struct Result {
    int status = -1;
    std::string out, err;
};

// Forks; the child points HOME at a scratch folder, runs body under an
// alarm() watchdog and exits 0, or 2 when a check() failed. A body may also
// exit itself, as the dialogs do.
Result run(const std::function<void()> &body, unsigned timeoutSeconds = 30);

// Scratch folders: trinst_test::ScratchDir of tests/unit/test_util.h.

// --- In the child -----------------------------------------------------------

// The installer's own start: toolkit with the scheme arguments, class
// "TREVALIS Setup", the compound-string converters and the main top-level
// shell.
struct App {
    App();
    XtAppContext context = nullptr;
    Widget shell = nullptr; // the application shell
    Widget main = nullptr;  // TR_instGetMainTopLevelShell()
};

// A line on standard output (flushed), for the parent to compare.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Records a failure (message on standard error); the child then exits 2.
bool check(bool ok, const std::string &what);
// Prints the message and ends the child with status 3 at once.
[[noreturn]] void fail(const std::string &what);

// Widgets by name, searched below the application shell and the main
// shell: "*mbOkCancel", "*mbOkCancel*text". find() gives NULL, need() fails.
Widget find(const char *path);
Widget need(const char *path);
// A message or selection box's child (XmDIALOG_OK_BUTTON, ...).
Widget child(const char *box, unsigned char which);
Widget child(Widget box, unsigned char which);

// Managed, realized and its shell mapped.
bool viewable(Widget w);

// Presses a button through its activate callbacks, as a click would; fails
// for a button that is unmanaged or insensitive.
void press(Widget button);
// The labelString of a widget (or a box's child) as shown, lines joined by
// '\n'.
std::string label(Widget w);
std::string label(const char *box, unsigned char which);
std::string label(Widget box, unsigned char which);
// The window title of the widget's shell.
std::string title(Widget w);
// Replaces the text of a text or text-field widget.
void type(Widget text, const char *value);
// Saves the screen as <build>/tests/gui/screenshots/<name>.png.
void screenshot(const std::string &name);
// Wakes a modal loop that waits for its next X event.
void wake();

// A stand-in browser in dir: a script that appends "<program>|<arguments>"
// to a file there and exits. Its path.
std::string recordingBrowser(const trinst_test::ScratchDir &dir);
// What the stand-in browser recorded, once it holds n lines (or after 5 s).
std::string recordedCalls(const trinst_test::ScratchDir &dir, size_t n);

// Steps run one after the other on toolkit timers, also while a step's
// button has opened a nested modal loop (the next step is scheduled before
// a step acts). A wait step fails the child after timeoutMs.
class Script {
  public:
    Script() = default;
    // A script destroyed before its last step ran is a failed check.
    ~Script();
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;
    // Waits until the widget exists and is on screen.
    Script &waitFor(const char *path, int timeoutMs = 10000);
    // Waits until the widget no longer exists or is off screen.
    Script &waitGone(const char *path, int timeoutMs = 10000);
    // Waits until the condition holds.
    Script &waitUntil(const std::string &what, std::function<bool()> ready, int timeoutMs = 10000);
    Script &then(std::function<void()> action);
    Script &press(const char *path);
    Script &pressBox(const char *box, unsigned char which);
    Script &type(const char *path, const char *value);
    // Lets the screen settle, then saves a screenshot.
    Script &shot(const std::string &name);
    // Answers the next "*mbOkCancel" box with button 0, 1 or 2, first saying
    // its message and button labels ("box: <message> [<ok>|<cancel>|<help>]").
    Script &answerBox(int button, const char *shotName = nullptr);
    // Schedules the first step.
    void start();

  private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> action;
        int timeoutMs;
        int settleMs;
    };
    static void tick(XtPointer self, XtIntervalId *);
    void schedule(int ms);
    std::vector<Step> steps_;
    size_t next_ = 0;
    XtIntervalId timer_ = 0;
    long long stepStart_ = 0;
};

}  // namespace gui

#endif
