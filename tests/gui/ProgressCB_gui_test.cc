// The progress dialog on its own: its tree and map, the action and
// current-file lines, and the bar drawn only once its window exists.
#include <gtest/gtest.h>

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <string>

#include "ProgressCB.h"
#include "Progresscr.h"
#include "TRinstFileOper_testutil.h"
#include "gui_harness.h"
#include "progress_probe.h"

namespace {

Widget button(unsigned char which)
{
    return XmMessageBoxGetChild(mbProgress, which);
}

}  // namespace

// Progress before the dialog is shown is kept and drawn by its first
// expose; the map hides OK and Help, empties the file line and titles the
// window; the bar fills with the percentage.
TEST(ProgressDialog, DrawsTheBarOnceShownAndAsTheRunGoesOn)
{
    gui::Result r = gui::run([] {
        gui::App app;
        opstest::SetupRecord setup("/src", "/root", "Prod", "Trevalis Studio");
        mbProgress = CreatembProgress(app.main);
        gui::say("created: %s | %s", gui::title(mbProgress).c_str(),
                 gui::label(laProgressAction).c_str());
        // Before the window exists: nothing drawn, nothing fails.
        TR_instProgressUpdate(30, "/root/Prod/SetupFiles");
        gui::Script s;
        s.then([] { XtManageChild(mbProgress); });
        s.waitFor("*mbProgress");
        // Drawn by the first expose, which comes after the map.
        s.waitUntil("the bar drawn", [] { return gui::bar() != "........"; });
        s.then([] {
            gui::say("shown: %s | file [%s] | ok %d help %d cancel %d | %s",
                     gui::title(mbProgress).c_str(), gui::label(laProgressDestination).c_str(),
                     XtIsManaged(button(XmDIALOG_OK_BUTTON)),
                     XtIsManaged(button(XmDIALOG_HELP_BUTTON)),
                     XtIsManaged(button(XmDIALOG_CANCEL_BUTTON)), gui::bar().c_str());
            TR_instProgressUpdate(0, "/root/Prod/bin/tool");
            TR_instProgressUpdateLabel("Destination files:");
        });
        s.shotWindow("progress_0", "*mbProgress");
        s.then([] {
            gui::say("0: %s | %s", gui::label(laProgressDestination).c_str(), gui::bar().c_str());
            TR_instProgressUpdate(50, "/root/Prod/lib/libtool.so");
        });
        s.shotWindow("progress_50", "*mbProgress");
        s.then([] {
            gui::say("50: %s | %s | %s", gui::label(laProgressDestination).c_str(),
                     gui::bar().c_str(), gui::textSides(50).c_str());
            // The same percent again draws nothing: what is cleared stays so.
            XClearArea(XtDisplay(daProgress), XtWindow(daProgress), 0, 0, 0, 0, False);
            TR_instProgressUpdate(50, "/root/Prod/lib/other.so");
            gui::say("50 again: %s | %s", gui::label(laProgressDestination).c_str(),
                     gui::bar().c_str());
            TR_instProgressExposeCB(daProgress, nullptr, nullptr);
            gui::say("expose: %s", gui::bar().c_str());
            TR_instProgressUpdate(150, nullptr);
        });
        s.shotWindow("progress_100", "*mbProgress");
        s.then([] {
            gui::say("150: %s | %s | %s", gui::bar().c_str(), gui::textSides(100).c_str(),
                     gui::textAgainstBaseline(100).c_str());
        });
        s.start();
        while (s.done() < s.size()) XtAppProcessEvent(app.context, XtIMAll);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "created: TREVALIS|Setup | Destination Files: \n"
              "shown: Trevalis Studio setup | file [] | ok 0 help 0 cancel 1 | BB......\n"
              "0: /root/Prod/bin/tool | ........\n"
              "50: /root/Prod/lib/libtool.so | BBBB.... | light text on the bar, dark text beside it\n"
              "50 again: /root/Prod/lib/other.so | ........\n"
              "expose: BBBB....\n"
              "150: BBBBBBBB | light text on the bar, no text beside it | ink above the "
              "baseline, descender below it\n");
}

// The current-file line: up to 60 characters whole, a longer text as "..."
// and its last 58, from the first '/' among them on.
TEST(ProgressDialog, ShortensLongFileNames)
{
    gui::Result r = gui::run([] {
        gui::App app;
        mbProgress = CreatembProgress(app.main);
        std::string tail58 = "/" + std::string(57, 'x');
        const struct {
            std::string text, shown;
        } cases[] = {
            {std::string(60, 'a'), std::string(60, 'a')},
            {"/" + std::string(59, 'a'), "/" + std::string(59, 'a')},
            {std::string(3, 'a') + tail58, "..." + tail58},
            {"abc/def" + std::string(50, 'y') + "/ghij", ".../ghij"},
            {std::string(20, 'a') + "/" + std::string(40, 'b') + "/gh",
             ".../" + std::string(40, 'b') + "/gh"},
            {std::string(100, 'z'), "..." + std::string(58, 'z')},
            {std::string(100, 'z') + "/", "..." + std::string(57, 'z') + "/"},
        };
        int n = 0;
        for (const auto &c : cases) {
            TR_instProgressUpdate(++n, c.text.c_str());
            std::string shown = gui::label(laProgressDestination);
            gui::check(shown == c.shown, "case " + std::to_string(n) + ": [" + shown + "]");
        }
        gui::say("%d cases", n);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "7 cases\n");
}
