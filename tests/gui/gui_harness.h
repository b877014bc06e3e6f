// The GUI test harness: every dialog test runs its dialogs in a forked
// child with its own toolkit connection (Xt and Motif keep static state) and
// drives the real widgets with scripted steps on toolkit timers.
//
//   TEST(Suite, Name) {
//       gui::Result r = gui::run([] {
//           gui::App app;                         // toolkit, converters, main shell
//           gui::Script s;
//           s.waitFor("*mbOkCancel");             // until it is on screen
//           s.shotWindow("suite_name", "*mbOkCancel");  // PNG in the build tree
//           s.then([] { gui::say("%s", gui::label("*mbOkCancel", XmDIALOG_MESSAGE_LABEL).c_str()); });
//           s.clickBox("*mbOkCancel", XmDIALOG_OK_BUTTON);  // a real click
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

#include "gui_input.h"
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
// alarm() watchdog and exits 0, or 2 when a check() failed (3 after fail()).
// A body may also exit itself, as the dialogs do. The watchdog is
// kWatchdogSeconds for every test.
Result run(const std::function<void()> &body);

// Scratch folders: trinst_test::ScratchDir of tests/unit/test_util.h.

// Whether this process may make a private mount namespace (root with the
// right to mount), tried in a child of its own: the tests that stand in
// fixed system paths (/etc/passwd, /usr/tmp) need one.
bool canStandIn();

// The shared folder chooser of the destination and migration pages, left
// without a choice in one of its three ways: 0 Cancel, 1 Escape in its
// text, 2 the window manager's Close; then waits until it is gone.
void leaveFolderChooser(Script &s, int way);

// --- In the child -----------------------------------------------------------
// Everything of gui_input.h: finding, real clicks and keys, Close, reading
// back, screenshots and scripts.

// The installer's own start: the toolkit as TR_instInitToolkit starts it
// (language procedure, scheme arguments, "TREVALIS Setup"), the
// compound-string converters and the main top-level shell. Both shells are
// roots for find(); screenshots go to the build tree.
struct App {
    App();
    XtAppContext context = nullptr;
    Widget shell = nullptr; // the application shell
    Widget main = nullptr;  // TR_instGetMainTopLevelShell()
};

// Run the script's steps in the toolkit's loop of the main top-level shell
// (the script started first, so that a box a dialog opens as it is shown
// already has its steps): until the last step has run, or until the
// process ends (a run, Exit Setup or a failure ends it). Call once per
// process.
void runSteps(Script &s);
[[noreturn]] void runUntilExit(Script &s);

// A stand-in browser in dir: a script that appends "<program>|<arguments>"
// to a file there and exits. Its path.
std::string recordingBrowser(const trinst_test::ScratchDir &dir);
// What the stand-in browser recorded, once it holds n lines (or after kWaitMs).
std::string recordedCalls(const trinst_test::ScratchDir &dir, size_t n);

// Whether cond came to hold within kWaitMs, asked again 10 ms after each
// answer: for what goes on outside a script (another process, a file).
bool eventually(const std::function<bool()> &cond);

// --- A real program, driven from inside ---------------------------------------

// Runs the program (argv[0] its path) with the driver library preloaded
// (gui_driver.cc): the driver runs `script` inside the program's own event
// loops and writes what it read into Result::report. HOME points at a
// scratch folder; env adds NAME=VALUE entries. The program is killed
// (status 137) half a minute after the driver's own watchdog
// (kDriverWatchdogSeconds), which reports where the script stopped, should
// have ended it.
struct ProgramResult : Result {
    std::string report;
};
ProgramResult runDriven(const std::vector<std::string> &argv, const std::string &script,
                        const std::vector<std::string> &env = {});

}  // namespace gui

#endif
