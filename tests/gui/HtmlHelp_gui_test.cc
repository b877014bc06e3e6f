// Help in an external browser: the missing-browser box, the browser search
// and the address handed to the browser. The default browser must be
// absent for these; on a machine that has it they are skipped (it is never
// created or started here).
#include <gtest/gtest.h>

#include <Xm/FileSB.h>
#include <Xm/PushB.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "HtmlHelp.h"
#include "TRinstSettings.h"
#include "gui_harness.h"
#include "uiut.h"

namespace {

// String-literal joining puts the default browser's path into the box text, so
// TR_INST_DEFAULT_HTML_BROWSER must be a string literal.
const char *missingBox =
    "box: The HTML Browser (" TR_INST_DEFAULT_HTML_BROWSER ") was not found.\n"
    "A browser is required to open help files.\n"
    "Select Find to locate the browser yourself. [Find...|Cancel|-]\n";

// Any entry at that path, even a folder, counts as present and skips the tests.
bool defaultBrowserPresent()
{
    struct stat st;
    return stat(TR_INST_DEFAULT_HTML_BROWSER, &st) == 0;
}

// The bare if lets the macro be written as a statement followed by ";"; GTEST_SKIP returns from
// the test body.
#define SKIP_WITH_DEFAULT_BROWSER()                                                               \
    if (defaultBrowserPresent())                                                                  \
    GTEST_SKIP() << TR_INST_DEFAULT_HTML_BROWSER " exists here"

// A managed push button on the main window, given to the help callback as its widget.
Widget helpButton(const gui::App &app)
{
    return XtVaCreateManagedWidget("pbHelp", xmPushButtonWidgetClass, app.main, NULL);
}

TEST(HtmlHelp, MissingBrowserCancelStartsNothingAndAsksAgain)
{
    SKIP_WITH_DEFAULT_BROWSER();
    gui::Result r = gui::run([] {
        gui::App app;
        Widget pb = helpButton(app);
        gui::Script s;
        // Button 1 is Cancel in "[Find...|Cancel|-]"; the box shows again at the second call, so a
        // cancel keeps no browser.
        s.answerBox(1, "help_browser_missing");
        s.answerBox(1);
        s.start();
        // The address comes as call data, with no client data.
        TR_instHtmlHelpCB(pb, nullptr, const_cast<char *>("http://example.invalid/"));
        gui::say("first ended");
        TR_instHtmlHelpCB(pb, nullptr, const_cast<char *>("http://example.invalid/"));
        gui::say("second ended");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(missingBox) + "first ended\n" + missingBox + "second ended\n");
}

TEST(HtmlHelp, CancelledSearchClearsTheBrowser)
{
    SKIP_WITH_DEFAULT_BROWSER();
    gui::Result r = gui::run([] {
        gui::App app;
        Widget pb = helpButton(app);
        gui::Script s;
        s.answerBox(0);
        s.waitFor("*fsbHtmlBrowser");
        s.shot("help_browser_search");
        s.then([] {
            Widget fsb = gui::need("*fsbHtmlBrowser");
            XmString mask = nullptr;
            XtVaGetValues(fsb, XmNdirMask, &mask, NULL);
            gui::say("search \"%s\" mask %s help shown %d", gui::title(fsb).c_str(),
                     xms::lines(mask).c_str(),
                     XtIsManaged(XmFileSelectionBoxGetChild(fsb, XmDIALOG_HELP_BUTTON)));
            XmStringFree(mask);
        });
        s.clickBox("*fsbHtmlBrowser", XmDIALOG_CANCEL_BUTTON);
        s.waitGone("*fsbHtmlBrowser");
        s.answerBox(1);
        s.start();
        // Neither client nor call data is given here, so no address is passed.
        TR_instHtmlHelpCB(pb, nullptr, nullptr);
        gui::say("first ended, search open %d", gui::find("*fsbHtmlBrowser") != nullptr);
        TR_instHtmlHelpCB(pb, nullptr, nullptr);
        gui::say("second ended");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(missingBox) +
                         "search \"Find HTML Browser\" mask /usr/bin/* help shown 0\n"
                         "first ended, search open 0\n" +
                         missingBox + "second ended\n");
}

// Closing the search through the window manager, or Escape in it, ends it
// as its Cancel does.
TEST(HtmlHelp, ClosedOrEscapedSearchEndsAsCancel)
{
    SKIP_WITH_DEFAULT_BROWSER();
    for (bool byClose : {true, false}) {
        gui::Result r = gui::run([byClose] {
            gui::App app;
            Widget pb = helpButton(app);
            gui::Script s;
            s.answerBox(0);
            s.waitFor("*fsbHtmlBrowser");
            if (byClose) {
                s.close("*fsbHtmlBrowser");
            } else {
                // Escape is pressed only once the focus is in the search's text field.
                s.waitFocus("*fsbHtmlBrowser*Text");
                s.key("Escape");
            }
            s.waitGone("*fsbHtmlBrowser");
            s.answerBox(1);
            s.start();
            TR_instHtmlHelpCB(pb, nullptr, nullptr);
            gui::say("first ended");
            TR_instHtmlHelpCB(pb, nullptr, nullptr);
            gui::say("second ended");
        });
        EXPECT_EQ(r.status, 0) << (byClose ? "close: " : "Escape: ") << r.err;
        EXPECT_EQ(r.out, std::string(missingBox) + "first ended\n" + missingBox + "second ended\n")
            << (byClose ? "close" : "Escape");
    }
}

TEST(HtmlHelp, LocatedBrowserStartsWithTheAddressAndIsKept)
{
    SKIP_WITH_DEFAULT_BROWSER();
    trinst_test::ScratchDir dir;
    // The recording browser writes each start with its address under dir; the missing path is a
    // file that is never created.
    std::string browser = gui::recordingBrowser(dir), missing = dir / "no-such-browser";
    gui::Result r = gui::run([&] {
        gui::App app;
        Widget pb = helpButton(app);
        gui::Script s;
        s.answerBox(0);
        s.waitFor("*fsbHtmlBrowser");
        // A path that does not exist gives the "does not exist" box with OK alone, and the search
        // stays open for another try.
        s.then([&] { gui::type(gui::child("*fsbHtmlBrowser", XmDIALOG_TEXT), missing.c_str()); });
        s.clickBox("*fsbHtmlBrowser", XmDIALOG_OK_BUTTON);
        s.answerBox(0, "help_browser_does_not_exist");
        s.waitBoxGone("does not exist");
        s.then([] { gui::say("search still open %d", gui::viewable(gui::find("*fsbHtmlBrowser"))); });
        s.then([&] { gui::type(gui::child("*fsbHtmlBrowser", XmDIALOG_TEXT), browser.c_str()); });
        s.clickBox("*fsbHtmlBrowser", XmDIALOG_OK_BUTTON);
        s.start();
        TR_instHtmlHelpCB(pb, nullptr, const_cast<char *>("http://example.invalid/help"));
        gui::say("%s", gui::recordedCalls(dir, 1).c_str());

        // From now on the located browser, without a box.
        TR_instSetHelpDirectory("/mnt/cdrom/Setup/Help/");
        // The client data is joined to the help directory: "/mnt/cdrom/Setup/Help/" and
        // "index.html" give "/mnt/cdrom/Setup/Help/index.html".
        TR_instHtmlHelpCB(pb, const_cast<char *>("index.html"), nullptr);
        gui::recordedCalls(dir, 2);  // one browser at a time keeps the order
        // With neither client nor call data the browser gets TR_INST_FALLBACK_HELP_ADDRESS, as the
        // expected output shows.
        TR_instHtmlHelpCB(pb, nullptr, nullptr);
        gui::say("%s", gui::recordedCalls(dir, 3).c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(missingBox) + "box: The file '" + missing +
                         "' does not exist [OK|-|-]\nsearch still open 1\n" + browser +
                         "|http://example.invalid/help\n\n" + browser + "|http://example.invalid/help\n" +
                         browser + "|/mnt/cdrom/Setup/Help/index.html\n" + browser + "|" +
                         TR_INST_FALLBACK_HELP_ADDRESS + "\n\n");
}

}  // namespace
