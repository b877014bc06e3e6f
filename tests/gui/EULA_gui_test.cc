// The licence-agreement page in process: the text of "eula.txt" shown as
// it is (wrapped, no horizontal bar, an empty file empty), a file that
// can't be read ending the start with 1, I DECLINE ending it with 0, and
// Escape and the window manager's Close asking first. Real clicks and keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <string>

#include "EULAcr.h"
#include "TRinst.h"
#include "gui_harness.h"
#include "media_fixture.h"
#include "uiut.h"

namespace {

const char *kPage = "*mbEULA";

// A medium whose licence is text (none when NULL).
struct LicenceMedium : media::Medium {
    explicit LicenceMedium(const char *text) : media::Medium(media::packages())
    {
        std::string path = dir + "/SetupFiles/eula.txt";
        std::remove(path.c_str());
        if (text != nullptr)
            trinst_test::writeFile(path, text);
    }
};

// Shows the page and runs the script in the toolkit's loop until its last
// step (all, false) or until the process ends. The script starts first:
// the page loads its text as it is mapped, before the loop runs, and a box
// it shows then waits for the script.
void runPage(const media::Medium &m, gui::Script &s, bool all)
{
    static int done = 0;
    if (all)
        s.onStep([&s](size_t steps) { done = steps == s.size(); });
    s.start();
    gui::check(!media::startLikeSetup(m), "a first installation");
    XtManageChild(CreatembEULA(TR_instGetMainTopLevelShell()));
    TR_instMainLoop(TR_instGetMainTopLevelShell(), &done);
}

// The vertical place of a character of the text on screen.
Position lineOf(XmTextPosition at)
{
    Position x = 0, y = 0;
    gui::check(XmTextPosToXY(txEULA, at, &x, &y), "position shown");
    return y;
}

std::string words(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "word" + std::to_string(i) + " ";
    return text;
}

// The text is the file's whole content; a line longer than the page is
// wrapped over several lines, and no horizontal scroll bar is there; the
// page keeps its own title and offers I ACCEPT and I DECLINE only.
TEST(EULA, ShowsTheWholeFileWrappedWithoutAHorizontalBar)
{
    struct Case {
        const char *name;
        std::string text;
        bool wraps;
    };
    // Words a line of the page can't hold.
    const Case cases[] = {
        {"lines", "LICENCE\n\n1. Use it.\n\t2. Tabs and \"quotes\" % signs stay.\n", false},
        {"a long line", "Terms: " + words(60) + "\nEnd.\n", true},
        {"empty", "", false},
    };
    for (const Case &c : cases) {
        LicenceMedium m(c.text.c_str());
        gui::Result r = gui::run([&m, &c] {
            gui::App app;
            gui::Script s;
            s.waitFor(kPage);
            if (c.wraps)
                s.shotWindow("eula_long_line", kPage);
            s.then([&c] {
                Widget box = gui::need(kPage);
                Widget bar = nullptr;
                XtVaGetValues(gui::need("*mbEULA.scrolledWindow"), XmNhorizontalScrollBar, &bar,
                              NULL);
                gui::check(gui::text(txEULA) == c.text, "text: [" + gui::text(txEULA) + "]");
                bool wrapped = !c.text.empty() && lineOf(c.text.find('\n') - 1) > lineOf(0);
                gui::say("title %s; %s; separator %d; horizontal bar %s; wrapped %d; editable %d",
                         gui::title(box).c_str(), gui::describeBox(box).c_str(),
                         XtIsManaged(gui::child(box, XmDIALOG_SEPARATOR)),
                         bar != nullptr && XtIsManaged(bar) ? "shown" : "none", wrapped,
                         XmTextGetEditable(txEULA));
                gui::check(XtIsSensitive(gui::child(box, XmDIALOG_OK_BUTTON)), "I ACCEPT offered");
            });
            runPage(m, s, true);
        });
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "title End User License Agreement;  [I ACCEPT|I DECLINE|-]; separator 0; "
                         "horizontal bar none; wrapped " +
                             std::to_string(c.wraps) + "; editable 0\n")
            << c.name;
    }
}

// A licence that can't be read, absent or a folder in its place, says so
// naming the path in a box whose only button, Exit setup, ends with 1.
TEST(EULA, UnreadableFileSaysSoAndEndsWithOne)
{
    for (bool folder : {false, true}) {
        LicenceMedium m(nullptr);
        std::string path = m.dir + "/SetupFiles/eula.txt";
        if (folder)
            mkdir(path.c_str(), 0755);
        gui::Result r = gui::run([&m, folder] {
            gui::App app;
            gui::Script s;
            s.answer("could not read", "Exit setup", folder ? nullptr : "eula_unreadable");
            runPage(m, s, false);
        });
        EXPECT_EQ(r.status, 1) << folder << ": " << r.err;
        EXPECT_EQ(r.err.find("CHECK FAILED"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "box: Error: could not read <" + path + "> [Exit setup|-|-]\n") << folder;
    }
}

// I DECLINE ends the process with 0 at once, without a question, clicked
// or pressed from the keyboard (the focus moved onto it, then Return).
TEST(EULA, DeclineEndsWithZeroAtOnce)
{
    for (bool keys : {false, true}) {
        LicenceMedium m("Terms.\n");
        gui::Result r = gui::run([&m, keys] {
            gui::App app;
            gui::Script s;
            // Said once the page is up: an end before it is no decline.
            s.waitFor(kPage).then([] { gui::say("shown"); });
            if (keys)
                s.waitFocus("*mbEULA.OK").key("Right").waitFocus("*mbEULA.Cancel").key("Return");
            else
                s.clickBox(kPage, XmDIALOG_CANCEL_BUTTON);
            s.pause(2000).then([] { gui::say("still running"); });
            runPage(m, s, false);
        });
        EXPECT_EQ(r.status, 0) << keys << ": " << r.err;
        EXPECT_EQ(r.err.find("CHECK FAILED"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "shown\n") << keys;
    }
}

// Escape (on the buttons or in the licence text) and the window manager's
// Close (sent to the page, or mwm's own on Alt+F4) are no decline: they ask the exit confirmation, as on every other
// page. Resume Setup gives the page back, which takes input again (its I
// DECLINE then ends with 0); Exit Setup ends with 10 through the
// interrupted box.
TEST(EULA, EscapeAndCloseAskBeforeLeaving)
{
    enum Way { kEscape, kEscapeInText, kClose, kAltF4 };
    const char *names[] = {"Escape", "Escape in the text", "Close", "Alt+F4 to mwm"};
    const std::string confirmation =
        "box: Are you sure you want to Exit?\nSetup has not yet modified any files. "
        "[Resume Setup|Exit Setup|-]\n";
    for (Way way : {kEscape, kEscapeInText, kClose, kAltF4}) {
        for (bool resume : {true, false}) {
            LicenceMedium m("Terms.\n");
            gui::Result r = gui::run([&m, way, resume] {
                gui::App app;
                gui::Script s;
                s.waitFor(kPage).then([] { gui::say("shown"); });
                if (way == kClose)
                    s.close(kPage);
                else if (way == kAltF4)
                    s.waitFocus("*mbEULA.OK").key("alt+F4");
                else if (way == kEscapeInText)
                    s.click("*mbEULA*txEULA").waitFocus("*mbEULA*txEULA").key("Escape");
                else
                    s.waitFocus("*mbEULA.OK").key("Escape");
                const char *shot = way == kEscape && resume ? "eula_exit_confirmation" : nullptr;
                if (resume) {
                    if (shot != nullptr)
                        s.waitBoxFocus("Are you sure").shot("eula_exit_confirmation_screen");
                    s.answer("Are you sure", "Resume Setup", shot);
                    s.waitBoxGone("Are you sure").then([] {
                        Widget box = gui::need(kPage);
                        gui::say("page: %s; shown %d", gui::title(box).c_str(),
                                 gui::viewable(box));
                    });
                    s.clickBox(kPage, XmDIALOG_CANCEL_BUTTON);
                } else {
                    s.answer("Are you sure", "Exit Setup");
                    s.answer("interrupted", "OK");
                }
                s.pause(2000).then([] { gui::say("still running"); });
                runPage(m, s, false);
            });
            const std::string c = std::string(names[way]) + (resume ? ", resumed" : ", left");
            EXPECT_EQ(r.status, resume ? 0 : 10) << c << ": " << r.err;
            EXPECT_EQ(r.err.find("CHECK FAILED"), std::string::npos) << c << ": " << r.err;
            EXPECT_EQ(r.out, "shown\n" + confirmation +
                                 (resume ? "page: End User License Agreement; shown 1\n"
                                         : "box:  Setup was interrupted before your\nnew "
                                           "software was fully installed [OK|-|-]\n"))
                << c;
        }
    }
}

}  // namespace
