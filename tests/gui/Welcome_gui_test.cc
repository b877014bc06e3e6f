// The welcome page in process, on a small medium without an earlier
// installation: its texts and title, the exit confirmation behind Exit
// Setup, Escape and the window manager's Close, and Continue on through
// the licence agreement to the destination page. Real clicks and keys.
#include <gtest/gtest.h>

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <string>

#include "EULAcr.h"
#include "TRinst.h"
#include "Welcomecr.h"
#include "gui_harness.h"
#include "media_fixture.h"
#include "uiut.h"

namespace {

const char *kPage = "*mbWelcome";

// The page as setup shows it at start.
void showWelcome(const media::Medium &m, Widget main)
{
    gui::check(!media::startLikeSetup(m), "a first installation");
    Widget box = CreatembWelcome(main);
    char *title = nullptr;
    XtVaGetValues(XtParent(box), XmNtitle, &title, NULL);
    gui::say("created: shell %s, title %s, managed %d", XtName(XtParent(box)), title ? title : "",
             XtIsManaged(box));
    XtManageChild(box);
}

std::string notice()
{
    XmString text = nullptr;
    XtVaGetValues(laWelcomeMiddle, XmNlabelString, &text, NULL);
    std::vector<std::string> parts = xms::components(text);
    XmStringFree(text);
    std::string out;
    int separators = 0;
    for (const std::string &part : parts) {
        if (part == "sep")
            ++separators;
        else if (part.compare(0, 5, "text:") == 0)
            out += part.substr(5);
        if (part == "sep")
            out += "\n";
    }
    return out + "\n(" + std::to_string(separators) + " line breaks, the last part " +
           parts.back() + ")";
}

const char *kNotice =
    "Warning: This program is protected by copyright law and international treaties.\n"
    "\n"
    "\n"
    "Some Marbrook products are provided with additional rights, which are stated\n"
    "in the End User License Agreement included with your software\n"
    "\n"
    "Please take a moment to read the End User License Agreement now. It contains\n"
    "all of the terms and conditions that pertain to this software product. By choosing\n"
    "to continue, you indicate acceptance of these terms.\n"
    "(8 line breaks, the last part text:to continue, you indicate acceptance of these terms.)";

const std::string kConfirmation =
    "box: Are you sure you want to Exit?\nSetup has not yet modified any files. "
    "[Resume Setup|Exit Setup|-]\n";

// The welcome line names the product, the notice has its nine lines, the
// window is titled after the product once mapped and offers Continue and
// Exit Setup. Exit Setup, Escape and the window manager's Close each ask
// first; Resume Setup keeps the page as it was, Exit Setup ends with 10.
TEST(Welcome, ShowsTheProductAndAsksBeforeLeaving)
{
    media::Medium m(media::packages());
    gui::Result r = gui::run([&m] {
        gui::App app;
        showWelcome(m, app.main);
        gui::Script s;
        auto page = [] {
            Widget box = gui::need(kPage);
            gui::say("title %s; %s; shown %d", gui::title(box).c_str(),
                     gui::describeBox(box).c_str(), gui::viewable(box));
        };
        s.waitFor(kPage);
        s.shotWindow("welcome", kPage);
        s.then([page] {
            page();
            gui::say("%s\n%s", gui::label(laWelcomeTop).c_str(), notice().c_str());
        });
        s.clickBox(kPage, XmDIALOG_CANCEL_BUTTON);
        s.answer("Are you sure", "Resume Setup", "welcome_exit_confirmation");
        s.waitBoxGone("Are you sure").then(page);
        s.click("*mbWelcome*laWelcomeMiddle");
        s.key("Escape");
        s.answer("Are you sure", "Resume Setup");
        s.waitBoxGone("Are you sure").then(page);
        s.close(kPage);
        s.answer("Are you sure", "Exit Setup");
        s.answer("interrupted", "OK");
        gui::runUntilExit(s);
    });
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_EQ(r.err.find("CHECK FAILED"), std::string::npos) << r.err;
    const std::string shown = "title Small Product setup;  [Continue|Exit Setup|-]; shown 1\n";
    EXPECT_EQ(r.out, "created: shell xmDialogShell, title TREVALIS|Setup, managed 0\n" + shown +
                         "Welcome to the \"Small Product\" setup program.\n" + kNotice + "\n" +
                         kConfirmation + shown + kConfirmation + shown + kConfirmation +
                         "box:  Setup was interrupted before your\nnew software was fully "
                         "installed [OK|-|-]\n");
}

// Continue gives way to the licence agreement, whose I ACCEPT gives way to
// the destination page. One page at a time is left. (With the
// user-information flag the road goes through the pages of the user
// information files in "/usr/tmp": UserInfo_gui_test.cc.)
TEST(Welcome, ContinueLeadsThroughTheLicenceToTheDestinationPage)
{
    for (int userInformation : {0}) {
        media::Medium m(media::packages());
        gui::Result r = gui::run([&m, userInformation] {
            gui::App app;
            showWelcome(m, app.main);
            CDInstPtr->bUserOrgRes = static_cast<char>(userInformation);
            gui::Script s;
            auto pages = [](const char *when) {
                return [when] {
                    std::string shown;
                    for (const char *page : {"*mbWelcome", "*mbEULA", "*mbChangeDestination"})
                        if (gui::viewable(gui::find(page)))
                            shown += std::string(" ") + (page + 1);
                    gui::say("%s:%s", when, shown.c_str());
                };
            };
            s.waitFor(kPage);
            s.clickBox(kPage, XmDIALOG_OK_BUTTON);
            s.waitFor("*mbEULA");
            s.pause(200).then(pages("continued"));
            s.clickBox("*mbEULA", XmDIALOG_OK_BUTTON);
            s.waitFor("*mbChangeDestination");
            s.pause(200).then(pages("accepted"));
            s.then([] { std::exit(0); });
            gui::runUntilExit(s);
        });
        EXPECT_EQ(r.status, 0) << userInformation << ": " << r.err;
        EXPECT_EQ(r.err.find("CHECK FAILED"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.substr(r.out.find('\n') + 1),
                  "continued: mbEULA\naccepted: mbChangeDestination\n")
            << userInformation;
    }
}

}  // namespace
