// The closing dialogs of a graphical run: the view-log dialog, its View Log
// and every way out of it.
#include <gtest/gtest.h>

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <string>

#include "TRinstFileOper_testutil.h"
#include "TRinstLogfile.h"
#include "ViewlogCB.h"
#include "gui_harness.h"

namespace {

// The harness looks both dialogs up by these patterns, for waiting and clicking as well as for the
// final check that the view-log box is gone.
const char *kViewlog = "*mbViewlog";
const char *kViewer = "*Interactive Message";

}  // namespace

// With bDisplayLog set, TR_instPopupAfterMoveDataDialogs shows the view-log box with only Done, no
// separator and the product in its title; View Log opens a viewer titled with the log's path.
TEST(ViewlogDialog, ShowsOnlyDoneAndOpensTheLogViewer)
{
    opstest::Scratch dir;
    std::string log = dir / "setup.log";
    opstest::writeFile(log, "Installation Completed\n");
    gui::Result r = gui::run([&] {
        gui::App app;
        opstest::SetupRecord setup("/src", "/root", "Prod", "Trevalis Studio");
        setup.rec()->bDisplayLog = 1;
        // Set before the popup because the viewer's expected title is this log's path.
        TR_instInitLogfile(log.c_str());
        gui::Script s;
        s.waitFor(kViewlog);
        s.shotWindow("viewlog", kViewlog);
        s.then([] {
            Widget box = gui::need(kViewlog);
            gui::say("%s | %s | %s | %s | separator %d", gui::title(box).c_str(),
                     gui::describeBox(box).c_str(), gui::label(gui::need("*mbViewlog*label")).c_str(),
                     gui::label(gui::need("*mbViewlog*label1")).c_str(),
                     XtIsManaged(XmMessageBoxGetChild(box, XmDIALOG_SEPARATOR)));
        });
        // The box's push button is View Log; the viewer it opens is looked up under its own name.
        s.click("*mbViewlog*pushButton");
        s.waitFor(kViewer);
        s.then([] { gui::say("viewer: %s", gui::title(gui::need(kViewer)).c_str()); });
        s.clickBox(kViewer, XmDIALOG_OK_BUTTON);
        s.waitGone(kViewer);
        s.waitFor(kViewlog);  // still there after the viewer's Done
        s.clickBox(kViewlog, XmDIALOG_OK_BUTTON);
        // The script is started before the popup call, which does not return until the box is
        // answered; the final say then shows the box can no longer be found.
        s.start();
        TR_instPopupAfterMoveDataDialogs(app.main);
        gui::say("returned, dialog left %d", gui::find(kViewlog) != nullptr);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Trevalis Studio setup |  [Done|-|-] | Installation Setup Log | "
                     "View information about events that occur\nduring setup. | separator 0\n"
                     "viewer: " + log + "\nreturned, dialog left 0\n");
}

// Return on Done, Escape (also from View Log) and the window manager's
// Close all end the wait.
TEST(ViewlogDialog, EveryWayOutEndsIt)
{
    // Each way runs in its own gui::run; Tab moves focus to View Log first, so its Escape is the
    // one sent from there.
    for (const char *way : {"Return", "Escape", "Tab", "close"}) {
        gui::Result r = gui::run([way] {
            gui::App app;
            opstest::SetupRecord setup("/src", "/root", "Prod");
            gui::Script s;
            s.waitFor(kViewlog);
            if (std::string(way) == "close") {
                s.close(kViewlog);
            } else if (std::string(way) == "Tab") {
                // Keys are sent only once focus is on OK, so they reach the box.
                s.waitFocus("*mbViewlog.OK");
                s.key("Tab");
                s.waitFocus("*mbViewlog*pushButton");
                s.key("Escape");
            } else {
                s.waitFocus("*mbViewlog.OK");
                s.key(way);
            }
            s.start();
            TR_instPopupViewlog(app.main);
            gui::say("returned, dialog left %d", gui::find(kViewlog) != nullptr);
        });
        EXPECT_EQ(r.status, 0) << way << ": " << r.err;
        EXPECT_EQ(r.out, "returned, dialog left 0\n") << way;
    }
}

TEST(ViewlogDialog, NoDisplayLogShowsNothing)
{
    gui::Result r = gui::run([] {
        gui::App app;
        opstest::SetupRecord setup("/src", "/root", "Prod");
        // No script is started: the lone "returned" shows the call came back without showing or
        // waiting on any dialog.
        setup.rec()->bDisplayLog = 0;
        TR_instPopupAfterMoveDataDialogs(app.main);
        gui::say("returned");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "returned\n");
}
