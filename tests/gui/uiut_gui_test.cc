// The application shell, modal loops, message boxes and notice boxes in a
// real X server.
#include <gtest/gtest.h>

#include <Xm/BulletinB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "TRinstUtils.h"
#include "gui_harness.h"

namespace {

// Each case is one TR_instOkCancelMessageBox call. The script waits for its box, checks the title
// and that the separator is hidden, then presses button index `press` and saves a screenshot named
// `shot`. The expected output puts a "box:" line before each answer, with "-" for every absent
// button.
TEST(MessageBox, AnswersByButtonAndShowsTheLabelsGiven)
{
    // message, ok, cancel and help are the call's arguments; press is both the button index
    // pressed and the answer expected back; shown is the expected "box:" line.
    struct Case {
        const char *shot, *message, *ok, *cancel, *help;
        int press;
        const char *shown;
    };
    // The third case passes every text in the compound syntax. Its two quoted message segments are
    // expected as two lines, and its labels are expected without their prefixes.
    static const Case cases[] = {
        {"messagebox_one_button", "Nothing to Install/Remove", "OK", nullptr, nullptr, 0,
         "box: Nothing to Install/Remove [OK|-|-]"},
        {"messagebox_two_buttons", "Do you want to\ncontinue?", "Yes", "No", nullptr, 1,
         "box: Do you want to\ncontinue? [Yes|No|-]"},
        {"messagebox_three_buttons", ":::t\"First line,\"\"second line.\"", "::\"Retry\"",
         "::#big\"Skip\"", ":::t\"Abort\"", 2,
         "box: First line,\nsecond line. [Retry|Skip|Abort\n]"},
    };
    // r.out gathers the body's say() lines in order. Every test here expects status 0 and prints
    // r.err when it is not.
    gui::Result r = gui::run([] {
        gui::App app;
        gui::Script s;
        // All steps are queued before any box exists, one group per case, in the same order as the
        // calls below. Each group therefore serves the box of the matching call.
        for (const Case &c : cases) {
            s.waitFor("*mbOkCancel");
            s.then([] {
                Widget box = gui::need("*mbOkCancel");
                gui::check(gui::title(box) == "Trevalis Message", "title " + gui::title(box));
                gui::check(!XtIsManaged(XmMessageBoxGetChild(box, XmDIALOG_SEPARATOR)),
                           "separator shown");
            });
            s.answerBox(c.press, c.shot);
        }
        // The script must be started before the calls, because each call does not return until its
        // box has been answered.
        s.start();
        for (const Case &c : cases)
            gui::say("answer=%d",
                     TR_instOkCancelMessageBox(app.main, c.message, c.ok, c.cancel, c.help));
        // After the last answer, no box named mbOkCancel may remain.
        gui::check(gui::find("*mbOkCancel") == nullptr, "a box is left over");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (const Case &c : cases)
        expected += std::string(c.shown) + "\nanswer=" + std::to_string(c.press) + "\n";
    EXPECT_EQ(r.out, expected);
}

// The message is printf-style: "%d of %s copied" with 3 and "7 files" gives "3 of 7 files copied".
// Pressing index 1 presses Stop, so the answer is 1.
TEST(MessageBox, DisplayMessageFormatsIntoTheBox)
{
    gui::Result r = gui::run([] {
        gui::App app;
        gui::Script s;
        // No screenshot name is given, so this step only presses the button.
        s.answerBox(1);
        s.start();
        gui::say("answer=%d", TR_instDisplayMessage(app.main, "Continue", "Stop", nullptr,
                                                    "%d of %s copied", 3, "7 files"));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: 3 of 7 files copied [Continue|Stop|-]\nanswer=1\n");
}

// Every way a user answers a box by keys: Return presses the focused
// (first) button, Escape the Cancel (OK in a box without one, and the next
// box still cancels), arrows move along the row.
TEST(MessageBox, KeysAnswerTheBox)
{
    struct Case {
        const char *cancel, *help, *keys;
        int answer;
    };
    // The third and fourth cases have no Cancel, so Escape answers 0. The fifth repeats the second
    // after them, to show that Escape still cancels in the next box. "Right Return" moves from Yes
    // to No and answers 1.
    static const Case cases[] = {
        {nullptr, nullptr, "Return", 0},
        {"No", nullptr, "Escape", 1},
        {nullptr, nullptr, "Escape", 0},
        {nullptr, "Help", "Escape", 0},
        {"No", nullptr, "Escape", 1},
        {"No", "Help", "Right Return", 1},
        {"No", "Help", "Right Right Return", 2},
    };
    gui::Result r = gui::run([] {
        gui::App app;
        gui::Script s;
        for (const Case &c : cases) {
            // Keys are sent only once the first button has focus, since Return is expected to
            // press the focused button.
            s.waitFocus("*mbOkCancel.OK");
            s.key(c.keys);
        }
        s.start();
        for (const Case &c : cases)
            gui::say("%s: %d", c.keys, TR_instOkCancelMessageBox(app.main, "Go on?", "Yes", c.cancel, c.help));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    std::string expected;
    for (const Case &c : cases)
        expected += std::string(c.keys) + ": " + std::to_string(c.answer) + "\n";
    EXPECT_EQ(r.out, expected);
}

// A real click on a window behind the box does nothing while the box waits,
// and works again once it has its answer.
TEST(MessageBox, ClicksBehindTheWaitingBoxAreShielded)
{
    gui::Result r = gui::run([] {
        gui::App app;
        // The callback is a captureless lambda, so the flag must be static for both the callback
        // and TR_instMainLoop to reach it.
        static int pressed = 0;
        Widget page = XtVaCreatePopupShell("page", topLevelShellWidgetClass, app.main, XmNx, 40,
                                           XmNy, 40, XmNtitle, "Page behind", NULL);
        Widget pb = XtVaCreateManagedWidget("pbBehind", xmPushButtonWidgetClass, page,
                                            XmNwidth, 200, XmNheight, 60, NULL);
        // Besides logging, the callback sets the flag that ends the loop at the end of the body.
        XtAddCallback(pb, XmNactivateCallback,
                      [](Widget, XtPointer, XtPointer) { gui::say("behind pressed"), pressed = 1; },
                      nullptr);
        // With XtGrabNone the page adds no grab of its own, so any shielding of the click comes
        // from the waiting box.
        XtPopup(page, XtGrabNone);
        gui::Script s;
        s.waitFor("*pbBehind");
        s.waitFor("*mbOkCancel");
        s.shot("messagebox_over_page");
        // This first click comes while the box waits. The pause gives it time to arrive; the
        // output must show no "behind pressed" before the answer, and the box must still be
        // viewable.
        s.click("*pbBehind");
        s.pause(300);
        s.then([] { gui::say("box still waiting %d", gui::viewable(gui::find("*mbOkCancel"))); });
        s.answer("Shielded", "OK");
        s.waitGone("*mbOkCancel");
        // Once the box is gone, a click must reach the button again. Its callback sets `pressed`,
        // which ends the loop at the end of the body.
        s.click("*pbBehind");
        s.start();
        gui::say("answer=%d", TR_instOkCancelMessageBox(app.main, "Shielded?", "OK", "Cancel", nullptr));
        // Returns once *pressed is non-zero. Here that happens only through the second click.
        TR_instMainLoop(app.main, &pressed);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box still waiting 1\nbox: Shielded? [OK|Cancel|-]\nanswer=0\nbehind pressed\n");
}

// The window manager's Close answers as Cancel, or as the only button; the
// call returns and the box is gone.
TEST(MessageBox, WindowCloseAnswersAsCancelOrTheOnlyButton)
{
    struct Case {
        const char *cancel, *help;
        int answer;
    };
    // With only Yes, a close answers 0. With No present it answers 1, and a Help button does not
    // change that.
    static const Case cases[] = {{nullptr, nullptr, 0}, {"No", nullptr, 1}, {"No", "Help", 1}};
    gui::Result r = gui::run([] {
        gui::App app;
        gui::Script s;
        // The index only counts the cases: one wait-and-close is queued per call.
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            s.waitFor("*mbOkCancel");
            s.close("*mbOkCancel");
        }
        s.start();
        for (const Case &c : cases)
            gui::say("answer=%d", TR_instOkCancelMessageBox(app.main, "Close me", "Yes", c.cancel, c.help));
        gui::check(gui::find("*mbOkCancel") == nullptr, "a box is left over");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "answer=0\nanswer=1\nanswer=1\n");
}

// A box opened from a timer while another waits: each call returns the
// answer given to its own box, the inner one first.
TEST(MessageBox, NestedBoxesEachGetTheirOwnAnswer)
{
    gui::Result r = gui::run([] {
        gui::App app;
        // The timer fires while the outer call waits, so the inner box opens on top of it. The
        // inner call must return, and log, before the outer one.
        XtAppAddTimeOut(app.context, 100, [](XtPointer main, XtIntervalId *) {
            int inner = TR_instOkCancelMessageBox(static_cast<Widget>(main), "Inner question",
                                                  "OK", "Cancel", nullptr);
            gui::say("inner=%d", inner);
        }, app.main);
        gui::Script s;
        // The inner box is answered first. Its "box:" line therefore precedes the outer one in the
        // expected output.
        s.answer("Inner question", "Cancel");
        s.waitBoxGone("Inner question");  // a click on the outer one meanwhile is shielded
        s.answer("Outer question", "Yes");
        s.start();
        gui::say("outer=%d", TR_instOkCancelMessageBox(app.main, "Outer question", "Yes", "No", nullptr));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: Inner question [OK|Cancel|-]\ninner=1\n"
                     "box: Outer question [Yes|No|-]\nouter=0\n");
}

TEST(NoticeBox, WindowCloseRemovesIt)
{
    gui::Result r = gui::run([] {
        gui::App app;
        // The notice call returns without waiting, so the body can send the window manager's close
        // at once.
        TR_instDisplayMessageBox(app.main, "Updating the system registry");
        gui::wmClose(gui::need("*mbMessage"));
        // The flag is static so that the captureless step lambda can set it.
        static int gone = 0;
        gui::Script s;
        // The close is acted on during event processing, so the loop runs until the notice is no
        // longer found.
        s.waitUntil("the notice is destroyed", [] { return gui::find("*mbMessage") == nullptr; });
        s.then([] { gone = 1; });
        s.start();
        TR_instMainLoop(app.main, &gone);
        TR_instRemoveMessageBox();  // nothing left to remove
        // After a notice is destroyed by a close, a new notice must still show.
        TR_instDisplayMessageBox(app.main, "A second notice");
        gui::say("second shown %d", gui::viewable(gui::find("*mbMessage")));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "second shown 1\n");
}

TEST(NoticeBox, ReplacesItsPredecessorAndIsRemoved)
{
    gui::Result r = gui::run([] {
        gui::App app;
        TR_instRemoveMessageBox();  // none shown: nothing happens
        TR_instDisplayMessageBox(app.main, "Updating the system registry");
        Widget first = gui::need("*mbMessage");
        gui::check(gui::viewable(first), "the notice is on screen when the call returns");
        bool firstGone = false;
        // The flag is a local passed by address. The callback can only fire within this body, at
        // the second display call below.
        XtAddCallback(first, XmNdestroyCallback,
                      [](Widget, XtPointer gone, XtPointer) { *static_cast<bool *>(gone) = true; },
                      &firstGone);
        gui::screenshot("noticebox_first");

        // The first notice must already be destroyed when this call returns. It is checked right
        // after, with no events run in between.
        TR_instDisplayMessageBox(app.main, ":::t\"Second\"\"notice\"");
        Widget second = gui::need("*mbMessage");
        gui::check(firstGone, "the first notice is destroyed");
        gui::check(second != first && gui::viewable(second), "the second notice is shown");
        // The compound text's two quoted segments are expected as the two lines "Second" and
        // "notice".
        gui::say("%s", gui::label(XmMessageBoxGetChild(second, XmDIALOG_MESSAGE_LABEL)).c_str());
        // A notice shows no buttons and no separator, so each of these children must be unmanaged.
        static const unsigned char buttons[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                                XmDIALOG_HELP_BUTTON, XmDIALOG_SEPARATOR};
        for (unsigned char b : buttons)
            gui::check(!XtIsManaged(XmMessageBoxGetChild(second, b)), "a button is shown");
        gui::screenshot("noticebox_second");

        TR_instRemoveMessageBox();
        gui::check(gui::find("*mbMessage") == nullptr, "the notice is removed");
        // A second removal, with nothing shown, must do nothing and must not fail.
        TR_instRemoveMessageBox();
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Second\nnotice\n");
}

TEST(ModalLoop, NestedLoopsEndEachOnItsOwnFlag)
{
    gui::Result r = gui::run([] {
        gui::App app;
        static int outer = 0, inner = 0;
        gui::Script s;
        // This first step runs inside the outer loop and starts the inner loop from there. The
        // steps after it run while the inner loop is on the stack.
        s.then([&app] {
            gui::say("inner loop starts");
            TR_instMainLoop(app.main, &inner);
            gui::say("inner loop ended");
        });
        // Setting the outer flag must not end the inner loop. The outer loop can only return after
        // the inner one has returned, which gives the expected order of lines.
        s.then([] { outer = 1, gui::say("outer flag set"); });
        // This condition is true at once. It only puts one more step between setting the two
        // flags.
        s.waitUntil("a while in the inner loop", [] { return true; });
        s.then([] { inner = 1, gui::say("inner flag set"); });
        s.start();
        TR_instMainLoop(app.main, &outer);
        gui::say("outer loop ended");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "inner loop starts\nouter flag set\ninner flag set\ninner loop ended\n"
              "outer loop ended\n");
}

TEST(ModalLoop, EndsOnAFlagThatATimerSets)
{
    gui::Result r = gui::run([] {
        gui::App app;
        static int done = 0;
        // No scripted wake-up event: the loop must see the flag by itself.
        XtAppAddTimeOut(app.context, 50, [](XtPointer, XtIntervalId *) { done = 1; }, nullptr);
        // Returns only when the loop itself notices `done`, which the timer sets after 50 ms.
        TR_instMainLoop(app.main, &done);
        gui::say("ended");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ended\n");
}

// Under a UTF-8 locale a text outside ASCII converts whole and is drawn as
// its characters, each as wide as the narrow text beside it in the case
// (not as its bytes drawn one by one); a text field of 40 columns is as wide
// as 40 columns of its widest glyph.
struct ShownText {
    // text is what is passed to TR_instUpdateLabelString; shown is the expected lines; asWideAs is
    // a text whose width must equal the shown one.
    const char *text, *shown, *asWideAs;
};

// Starts the toolkit under the given language, shows one label per case and a 40-column text
// field, then checks each label's lines and width, and that the field is at most fieldAtMost
// pixels wide.
gui::Result showTexts(const char *language, std::vector<ShownText> cases, const char *shot,
                      int fieldAtMost)
{
    // Captures by copy, so the run owns its own copy of the cases.
    return gui::run([=] {
        setenv("LANG", language, 1);
        // LC_ALL and LC_CTYPE override LANG for character handling, so both are unset to let LANG
        // decide.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        gui::App app;
        Widget shell = XtVaCreatePopupShell("texts", topLevelShellWidgetClass, app.main, XmNtitle,
                                            "Texts", XmNx, 40, XmNy, 40, NULL);
        Widget rc = XtVaCreateManagedWidget("rowColumn", xmRowColumnWidgetClass, shell, NULL);
        std::vector<Widget> labels;
        for (const ShownText &c : cases) {
            labels.push_back(XtVaCreateManagedWidget("label", xmLabelWidgetClass, rc, NULL));
            TR_instUpdateLabelString(labels.back(), c.text);
        }
        Widget field = XtVaCreateManagedWidget("field", xmTextFieldWidgetClass, rc, XmNcolumns, 40,
                                               NULL);
        XtPopup(shell, XtGrabNone);
        static int done = 0;
        gui::Script s;
        // The step waits for the window titled "Texts" before it screenshots and measures it.
        s.waitFor("Texts");
        s.shotWindow(shot, "Texts");
        s.then([=] {
            for (size_t i = 0; i < labels.size(); ++i) {
                XmRenderTable table = nullptr;
                XmString shown = nullptr;
                // Motif returns a copy of XmNlabelString, which is freed below.
                XtVaGetValues(labels[i], XmNrenderTable, &table, XmNlabelString, &shown, NULL);
                // XmMULTIBYTE_TEXT converts by the current locale, the same way the program's text
                // is expected to be converted.
                XmString other = XmStringGenerate(const_cast<char *>(cases[i].asWideAs), nullptr,
                                                  XmMULTIBYTE_TEXT, nullptr);
                gui::check(xms::lines(shown) == cases[i].shown, "shown as " + xms::lines(shown));
                // Both widths are measured with the label's own render table. Requiring a width
                // above 0 rules out an empty rendering passing as equal.
                Dimension width = XmStringWidth(table, shown), expected = XmStringWidth(table, other);
                gui::check(width == expected && width > 0, std::string(cases[i].text) + " is " +
                               std::to_string(width) + " wide, not " + std::to_string(expected));
                XmStringFree(shown);
                XmStringFree(other);
            }
            Dimension width = 0;
            XtVaGetValues(field, XmNwidth, &width, NULL);
            gui::check(width <= fieldAtMost,
                       "a field of 40 columns is " + std::to_string(width) + " wide");
            // `done` ends the loop at the end of the run once every check has been made.
            done = 1;
        });
        s.start();
        TR_instMainLoop(app.main, &done);
    });
}

TEST(Toolkit, TextsOutsideAsciiShowWholeUnderUtf8)
{
    // One cell-wide face: 40 columns of 7 pixels and the field's margins.
    gui::Result r = showTexts("C.UTF-8",
                              {{"::\"caf\xc3\xa9\"", "caf\xc3\xa9", "cafe"},
                               {"caf\xc3\xa9", "caf\xc3\xa9", "cafe"},
                               {"\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\xbc\xd0\xb8\xd1\x80",
                                "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\xbc\xd0\xb8\xd1\x80", "abcde abc"}},
                              "texts_utf8", 40 * 7 + 40);
    // r.err must also be empty, so any warning written there fails the test.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// A CJK language gets its double-width faces: a CJK text is as wide as
// twice as many narrow characters.
TEST(Toolkit, CjkTextsShowWholeUnderTheirLanguage)
{
    // localedef builds a Japanese UTF-8 locale into a scratch directory. The test skips when that
    // build fails.
    trinst_test::ScratchDir dir;
    const std::string build =
        "localedef -i ja_JP -f UTF-8 '" + (dir / "ja_JP.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "no locale sources to build a Japanese locale with";
    // LOCPATH makes locale lookup use the scratch directory. It is set before the run so that the
    // run sees it.
    setenv("LOCPATH", dir.path().c_str(), 1);
    // A double-width glyph is 14 pixels, twice the 7 of the face above, so 40 such columns plus
    // the margins gives 40 * 14 + 40. The first line is expected to be as wide as six narrow
    // characters.
    gui::Result r = showTexts("ja_JP.UTF-8",
                              {{":::t\"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\"\"caf\xc3\xa9\"",
                                "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\ncaf\xc3\xa9", "abcdef\ncafe"}},
                              "texts_cjk", 40 * 14 + 40);
    // Cleared so that later tests look up locales as usual.
    unsetenv("LOCPATH");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// The application shell keeps the arguments it was started with, scheme
// resources included (the window manager's WM_COMMAND is made of them), in
// copies of its own: the start frees every copy it made, and the shell's
// texts are still there (the sanitizer build sees a read of a freed one).
TEST(Toolkit, ApplicationShellKeepsItsArgumentsWhole)
{
    gui::Result r = gui::run([] {
        gui::App app;
        int argc = 0;
        char **argv = nullptr;
        // The shell's argv is read back, so it must still hold valid strings after start-up.
        XtVaGetValues(app.shell, XtNargc, &argc, XtNargv, &argv, NULL);
        for (int i = 0; i < argc; ++i)
            gui::say("%s", argv[i]);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // The expected argv is the name "setup" followed by two -xrm pairs, the scheme resources.
    EXPECT_EQ(r.out, "setup\n-xrm\n*sgiMode: false\n-xrm\n*useSchemes: all\n");
}

// When a dialog of the main shell has been popped up: a stamp taken by a
// popup callback of every such shell. Hooks and callbacks run in the order
// they were added, so stamps set up before and after the program's own
// take the time of its popup callback alone.
void stampPopupsOfMainShell(std::chrono::steady_clock::time_point *stamp)
{
    // Hooks the display's widget creation. Each shell created as a child of the main shell gets a
    // popup callback that writes the current time into *stamp.
    XtAddCallback(
        XtHooksOfDisplay(XtDisplay(TR_instGetMainTopLevelShell())), XtNcreateHook,
        [](Widget, XtPointer stamp, XtPointer data) {
            Widget w = static_cast<XtCreateHookDataRec *>(data)->widget;
            // Only shells whose parent is the main shell are stamped. Shells lower in the tree are
            // ignored.
            if (XtIsShell(w) && XtParent(w) == TR_instGetMainTopLevelShell())
                XtAddCallback(w, XtNpopupCallback, [](Widget, XtPointer stamp, XtPointer) {
                    *static_cast<std::chrono::steady_clock::time_point *>(stamp) =
                        std::chrono::steady_clock::now();
                }, stamp);
        },
        stamp);
}

// The dialogs of the main shell can belong to a window of another client
// (as the installer child's belong to the parent's progress dialog): the
// window manager keeps them above it, also after a click on its title bar.
// An owner that is gone is not waited for: the box comes at once. The wait
// for an owner not yet shown sleeps 3 s in all before it gives up, however
// fast or slow the machine, and the rest of the popup is a few requests:
// a popup that took less than those 3 s did not wait.
TEST(Shell, DialogsBelongToAWindowOfAnotherClient)
{
    // The first round keeps the owner window alive. The second destroys it before the dialogs are
    // tied to it.
    for (bool gone : {false, true}) {
        gui::Result r = gui::run([gone] {
            gui::App app;
            // A second connection acts as another client that owns the window.
            Display *other = XOpenDisplay(nullptr);
            if (other == nullptr)
                gui::fail("no second connection");
            // The window is static so the captureless step lambdas can read it.
            static Window owner = XCreateSimpleWindow(other, DefaultRootWindow(other), 200, 200,
                                                      600, 300, 0, 0, 0xc0c0c0);
            XStoreName(other, owner, "Owner");
            XMapWindow(other, owner);
            XSync(other, False);
            if (gone)
                XDestroyWindow(other, owner);
            XSync(other, False);
            // `popping` is stamped by a callback added before DialogsBelongTo and `popped` by one
            // added after. Their difference is the time taken by the program's own popup callback.
            static std::chrono::steady_clock::time_point popping, popped;
            stampPopupsOfMainShell(&popping);
            trinst::DialogsBelongTo(owner);
            stampPopupsOfMainShell(&popped);
            gui::Script s;
            s.waitFor("*mbOkCancel");
            s.then([gone] {
                Widget box = gui::need("*mbOkCancel");
                if (gone) {
                    gui::say("box after %s",
                             popped - popping < std::chrono::seconds(3) ? "no wait" : "a wait");
                    return;
                }
                Window transientFor = 0;
                // The box's transient-for hint must name the owner window of the other client.
                XGetTransientForHint(XtDisplay(box), gui::shellWindow(box), &transientFor);
                gui::say("box transient for the owner %d", transientFor == owner);
            });
            if (!gone) {
                // After the owner is raised by a title-bar click, the box must still be stacked
                // above it.
                s.then([] { gui::clickTitleBar(owner); });
                s.waitHandled().waitWindowManager().then([] {
                    gui::say("after the title bar: box %s the owner",
                             gui::stackedAbove(gui::shellWindow(gui::need("*mbOkCancel")), owner)
                                 ? "above"
                                 : "below");
                });
            }
            // Pressing OK ends the call below in both rounds.
            s.clickBox("*mbOkCancel", XmDIALOG_OK_BUTTON);
            s.start();
            TR_instOkCancelMessageBox(app.main, "Owned", "OK", nullptr, nullptr);
            XCloseDisplay(other);
        });
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, gone ? "box after no wait\n"
                              : "box transient for the owner 1\nafter the title bar: box above "
                                "the owner\n");
    }
}

TEST(Shell, MainShellIsCentredAndTreeHelpersWalkUp)
{
    gui::Result r = gui::run([] {
        gui::App app;
        gui::check(TR_instGetMainTopLevelShell() == app.main, "main shell stored");
        Position x = 0, y = 0;
        Dimension w = 0, h = 0;
        XtVaGetValues(app.main, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, NULL);
        // 640,512 is the screen centre also used in CreateAndPopupShowsTheDialogCentred. The main
        // shell is expected to be 1x1 there.
        gui::say("main %dx%d at %d,%d", w, h, x, y);

        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, app.main, NULL);
        Widget rc = XtVaCreateManagedWidget("rowColumn", xmRowColumnWidgetClass, form, NULL);
        Widget a = XtVaCreateManagedWidget("a", xmPushButtonWidgetClass, rc, NULL);
        gui::check(TR_instGetShell(a) == app.main, "shell of a button");
        gui::check(TR_instGetShell(app.main) == app.main, "a shell is its own shell");
        gui::check(TR_instGetTLShell(a) == app.main, "top-level shell of a button");
        // The top manager of the button is the form, the manager right under the shell. The top
        // manager of a shell is the shell itself.
        gui::check(TR_instGetTopManager(a) == form, "top manager of a button");
        gui::check(TR_instGetTopManager(app.main) == app.main, "top manager of a shell");
        gui::check(TR_instGetShell(nullptr) == nullptr, "no shell of nothing");

        // XmCreateMessageDialog puts the box in its own dialog shell. TR_instGetShell stops at
        // that shell, while TR_instGetTLShell walks up to the main shell.
        Widget dialog = XmCreateMessageDialog(a, const_cast<char *>("dialog"), nullptr, 0);
        gui::check(TR_instGetShell(dialog) == XtParent(dialog), "dialog shell is the shell");
        gui::check(TR_instGetTLShell(dialog) == app.main, "dialog's top-level shell");
        gui::check(TR_instGetTLShell(app.shell) == app.shell, "application shell counts");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "main 1x1 at 640,512\n");
}

TEST(Shell, SameMaxWidthGivesEveryWidgetTheLargestWidth)
{
    gui::Result r = gui::run([] {
        gui::App app;
        // Unmanaged, the buttons take the widths they are given without their
        // parent's say.
        Widget board = XtVaCreateManagedWidget("board", xmBulletinBoardWidgetClass, app.main, NULL);
        Widget b[3];
        // The buttons are unmanaged and do not recompute their size, so these widths stand until
        // they are set.
        const Dimension widths[] = {40, 80, 60};
        for (int i = 0; i < 3; ++i)
            b[i] = XtVaCreateWidget("pushButton", xmPushButtonWidgetClass, board,
                                           XmNrecomputeSize, False, XmNwidth, widths[i], NULL);
        auto width = [](Widget w) {
            Dimension d = 0;
            XtVaGetValues(w, XmNwidth, &d, NULL);
            return static_cast<int>(d);
        };
        gui::say("before %d %d %d", width(b[0]), width(b[1]), width(b[2]));
        // The list ends with nullptr. A single widget keeps its 40.
        TR_makeAllWidgetSameMaxWidth(b[0], nullptr);
        gui::say("single %d", width(b[0]));
        // An empty list must change nothing and must not fail.
        TR_makeAllWidgetSameMaxWidth(nullptr);
        // The largest width, 80, is given to all three.
        TR_makeAllWidgetSameMaxWidth(b[0], b[1], b[2], nullptr);
        gui::say("after %d %d %d", width(b[0]), width(b[1]), width(b[2]));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "before 40 80 60\nsingle 40\nafter 80 80 80\n");
}

TEST(Shell, PopupCentresByTheWidgetEvenWhenLargerThanTheScreen)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget shell = XtVaCreatePopupShell("bigShell", topLevelShellWidgetClass, app.main, NULL);
        Widget form = XtVaCreateWidget("form", xmFormWidgetClass, shell, XmNwidth, 2000,
                                       XmNheight, 1500, NULL);
        TR_instPopup(form, "Big", "BigIcon");
        Position x = 0, y = 0;
        XtVaGetValues(shell, XmNx, &x, XmNy, &y, NULL);
        gui::say("at %d,%d title %s managed %d", x, y, gui::title(form).c_str(), XtIsManaged(form));
        TR_instPopdown(form);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // Centring by the form's size gives 640 - 2000 / 2 = -360 and 512 - 1500 / 2 = -238, off the
    // screen's top-left corner.
    EXPECT_EQ(r.out, "at -360,-238 title Big managed 1\n");
}

TEST(Shell, CreateAndPopupShowsTheDialogCentred)
{
    gui::Result r = gui::run([] {
        gui::App app;
        TR_instCreateAndPopup([](Widget parent) {
            Widget box = XmCreateMessageDialog(parent, const_cast<char *>("mbCreated"), nullptr, 0);
            XtVaSetValues(box, XmNwidth, 300, XmNheight, 200, NULL);
            return box;
        });
        // Placed centred by the box's size, 640 - 300 / 2 and 512 - 200 / 2
        // (give or take the shell's border), before the window manager frames it.
        Widget box = gui::need("*mbCreated");
        gui::check(XtParent(XtParent(box)) == app.main, "created under the main shell");
        Position x = 0, y = 0;
        XtVaGetValues(XtParent(box), XmNx, &x, XmNy, &y, NULL);
        // 490 and 412 are 640 - 150 and 512 - 100, allowing one pixel for the shell's border.
        gui::check(std::abs(x - 490) <= 1 && std::abs(y - 412) <= 1,
                   "at " + std::to_string(x) + "," + std::to_string(y));
        static int done = 0;
        gui::Script s;
        s.waitFor("*mbCreated");
        s.then([] { gui::say("on screen"), done = 1; });
        s.start();
        TR_instMainLoop(app.main, &done);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "on screen\n");
}

TEST(Shell, CommandOutputIsAppendedToTheText)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget text = XtVaCreateManagedWidget("text", xmTextWidgetClass, app.main, XmNeditMode,
                                              XmMULTI_LINE_EDIT, XmNvalue, "first\n", NULL);
        // The command's output is appended after the existing "first\n", and success returns 0.
        int ok = TR_instOutputCmdInTextWidget(text, "printf 'two\\nthree\\n'");
        // Output is appended even when the command fails. The expected 768 equals 3 * 256: exit
        // code 3 in the high byte, as a raw wait status holds it.
        int failed = TR_instOutputCmdInTextWidget(text, "echo four; exit 3");
        char *value = XmTextGetString(text);
        gui::say("%d %d [%s]", ok, failed, value);
        XtFree(value);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 768 [first\ntwo\nthree\nfour\n]\n");
}

TEST(Shell, UpdateLabelStringReadsTheCompoundSyntax)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget la = XtVaCreateManagedWidget("laTest", xmLabelWidgetClass, app.main, NULL);
        // The two quoted segments are expected on two lines, "one" and "two".
        TR_instUpdateLabelString(la, ":::t\"one\"#big\"two\"");
        gui::say("[%s]", gui::label(la).c_str());
        // A text that does not start with the prefix is shown as given, its quotes and the later
        // ":: " included.
        TR_instUpdateLabelString(la, "plain \"text\"\n:: second");
        gui::say("[%s]", gui::label(la).c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[one\ntwo]\n[plain \"text\"\n:: second]\n");
}

}  // namespace
