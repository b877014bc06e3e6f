// The exit confirmation over a page, driven by real clicks, keys and the
// window manager's Close: Resume Setup, Escape and a Close go back to the
// page; Exit Setup shows the interrupted box over the confirmation, which
// takes no input meanwhile, and that box's OK (or Close) ends with 10.
#include <gtest/gtest.h>

#include <Xm/DialogS.h>
#include <Xm/MessageB.h>

#include <string>

#include "ExitSetupCB.h"
#include "TRcfunc.h"
#include "TRinstUtils.h"
#include "ExitSetupcr.h"
#include "gui_harness.h"
#include "media_fixture.h"

namespace {

// The leading * lets gui::need and gui::find match each box at any depth below the application's
// shell, as in Xt name lookup.
const char *kConfirm = "*mbExitSetup";
const char *kFinish = "*mbExitSetupFinish";

// A page below the confirmation, as the wizard's pages are: a box in a
// dialog shell whose OK counts its presses.
int pagePresses = 0;
Widget makePage(Widget main)
{
    // The dialog shell is never popped up here: managing its box below maps it, as Motif does for
    // a dialog shell's child.
    Widget shell = XtVaCreatePopupShell("dsPage", xmDialogShellWidgetClass, main, XmNtitle,
                                        "Page", NULL);
    // With autoUnmanage off, the page's OK leaves the box on screen, so the page is still there
    // after each press.
    Widget box = XtVaCreateWidget("mbPage", xmMessageBoxWidgetClass, shell, XmNautoUnmanage,
                                  False, XmNwidth, 500, XmNheight, 300, NULL);
    // pagePresses also serves as the done flag of TR_instMainLoop in the first test: the first
    // press makes it nonzero and that loop returns.
    XtAddCallback(box, XmNokCallback, [](Widget, XtPointer, XtPointer) { ++pagePresses; }, nullptr);
    XtManageChild(box);
    // The shell is returned, not the box: it is what TR_exitSetupConfirmation is given as the
    // page, while "*mbPage" still finds the box.
    return shell;
}

// The product the boxes' shells are named after.
struct Product : media::NamedProduct {
    // This name makes the boxes' titles: "Trevalis Studio setup" in each expected output.
    Product() : NamedProduct("Trevalis Studio") {}
};

void sayConfirmation()
{
    Widget box = gui::need(kConfirm);
    gui::say("title=%s", gui::title(box).c_str());
    gui::say("%s", gui::describeBox(box).c_str());
    // gui::check reports "separator shown" when the confirmation's separator is managed.
    gui::check(!XtIsManaged(gui::child(box, XmDIALOG_SEPARATOR)), "separator shown");
}

TEST(ExitConfirmation, ResumeReturnsOneAndThePageTakesInputAgain)
{
    struct Case {
        const char *message, *shot, *shown;
    };
    // The same message with and without a final period, and none at all; with none, only the
    // question line is shown.
    static const Case cases[] = {
        {"Setup has not yet modified any files.", "exit_confirmation_period",
         "Are you sure you want to Exit?\nSetup has not yet modified any files."},
        {"Setup has not yet modified any files", "exit_confirmation",
         "Are you sure you want to Exit?\nSetup has not yet modified any files"},
        {nullptr, "exit_confirmation_no_message", "Are you sure you want to Exit?"},
    };
    for (const Case &c : cases) {
        gui::Result r = gui::run([&c] {
            gui::App app;
            Product product;
            Widget page = makePage(app.main);
            gui::Script s;
            s.waitFor(kConfirm);
            s.shotWindow(c.shot, kConfirm);
            s.then(sayConfirmation);
            s.clickBox(kConfirm, XmDIALOG_OK_BUTTON);
            s.waitGone(kConfirm);
            s.clickBox("*mbPage", XmDIALOG_OK_BUTTON);
            // The script must start before the call, because TR_exitSetupConfirmation blocks until
            // it is answered; the queued steps run inside its wait.
            s.start();
            // Resume Setup is the box's OK button; the call gives 1 for it, as "returned 1" shows.
            gui::say("returned %d", TR_exitSetupConfirmation(page, c.message, ""));
            gui::check(gui::find(kConfirm) == nullptr, "the confirmation is left");
            // Only the page click queued last can end this loop: it raises pagePresses from 0 to
            // 1, which proves the page takes input again.
            TR_instMainLoop(app.main, &pagePresses);
            gui::say("page pressed %d", pagePresses);
        });
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("title=Trevalis Studio setup\n") + c.shown +
                             " [Resume Setup|Exit Setup|-]\nreturned 1\npage pressed 1\n");
    }
}

// Behind the interrupted box the confirmation takes neither clicks nor its
// window manager's Close; that box offers only OK, which ends with 10.
TEST(ExitConfirmation, ExitShowsTheInterruptedBoxWhoseOkEndsWithTen)
{
    // The status 10 is set when the interrupted box's OK ends the process, so "returned" is never
    // said.
    gui::Result r = gui::run([] {
        gui::App app;
        Product product;
        Widget page = makePage(app.main);
        gui::Script s;
        s.waitFor(kConfirm);
        // The Cancel button is Exit Setup, the middle label in "[Resume Setup|Exit Setup|-]".
        s.clickBox(kConfirm, XmDIALOG_CANCEL_BUTTON);
        s.waitFor(kFinish);
        s.shot("exit_interrupted_over_confirmation");
        s.shotWindow("exit_interrupted", kFinish);
        s.then([] {
            Widget box = gui::need(kFinish);
            gui::say("title=%s", gui::title(box).c_str());
            gui::say("%s", gui::describeBox(box).c_str());
            gui::check(!XtIsManaged(gui::child(box, XmDIALOG_SEPARATOR)), "separator shown");
            // The interrupted box's shell must sit on the confirmation's shell, which keeps the
            // confirmation from taking input while that box is up.
            gui::check(TR_instGetShell(XtParent(TR_instGetShell(box))) == TR_instGetShell(gui::need(kConfirm)),
                       "the interrupted box is not the confirmation's child");
        });
        // A click on Resume Setup and a Close of the confirmation, both made while the interrupted
        // box is up; after the pause both boxes must still be viewable, "confirmation 1
        // interrupted 1".
        s.click("*mbExitSetup.OK");
        s.close(kConfirm);
        s.pause(300);
        s.then([] {
            gui::say("confirmation %d interrupted %d", gui::viewable(gui::find(kConfirm)),
                     gui::viewable(gui::find(kFinish)));
        });
        s.clickBox(kFinish, XmDIALOG_OK_BUTTON);
        s.start();
        // This call never returns: the OK clicked above ends the process first.
        TR_exitSetupConfirmation(page, "Setup has not yet modified any files", "");
        gui::say("returned");
    });
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_EQ(r.out, "title=Trevalis Studio setup\n"
                     " Setup was interrupted before your\nnew software was fully installed [OK|-|-]\n"
                     "confirmation 1 interrupted 1\n");
}

// The other ways out: Escape and a Close go back to the page as Resume
// Setup does; the interrupted box's Close is its OK; Return presses the
// focused Resume Setup. A confirmation asked while one is open is the open
// one's: no second box, the call returns 1 at once. One destroyed with its
// page returns as well.
TEST(ExitConfirmation, EscapeAndCloseResumeTheInterruptedBoxsCloseEnds)
{
    struct Case {
        const char *name;
        // The lambdas below capture nothing, so each converts to this plain function pointer.
        void (*steps)(gui::Script &);
        int status;
        const char *out;
    };
    static const Case cases[] = {
        {"escape", [](gui::Script &s) { s.waitFocus("*mbExitSetup.OK"); s.key("Escape"); }, 0,
         "returned 1\n"},
        {"return", [](gui::Script &s) { s.waitFocus("*mbExitSetup.OK"); s.key("Return"); }, 0,
         "returned 1\n"},
        {"close", [](gui::Script &s) { s.close(kConfirm); }, 0, "returned 1\n"},
        {"interrupted close",
         [](gui::Script &s) {
             s.clickBox(kConfirm, XmDIALOG_CANCEL_BUTTON);
             s.waitFor(kFinish);
             s.waitFocus("*mbExitSetupFinish.OK");
             s.key("Escape");  // no Cancel: nothing happens
             s.pause(200);
             s.then([] { gui::say("after Escape %d", gui::viewable(gui::find(kFinish))); });
             // Closing the interrupted box ends the process with 10, as its OK does, so "returned"
             // is never said.
             s.close(kFinish);
         },
         10, "after Escape 1\n"},
        {"asked again while open",
         [](gui::Script &s) {
             s.then([] {
                 // A second request while the box is open returns 1 at once, and the widget tree
                 // still holds a single mbExitSetup.
                 gui::say("again %d", TR_exitSetupConfirmation(TR_instGetShell(gui::need("*mbPage")),
                                                                "again", ""));
                 int boxes = 0;
                 gui::forEach(gui::roots()[0], [&boxes](Widget w) {
                     boxes += std::string(XtName(w)) == "mbExitSetup";
                 });
                 gui::say("boxes %d", boxes);
             });
             // Resume Setup of the first box then lets the outer call return 1 as well.
             s.clickBox(kConfirm, XmDIALOG_OK_BUTTON);
         },
         0, "again 1\nboxes 1\nreturned 1\n"},
        {"page destroyed under it",
         [](gui::Script &s) { s.then([] { XtDestroyWidget(TR_instGetShell(gui::need("*mbPage"))); }); },
         0, "returned 1\n"},
    };
    for (const Case &c : cases) {
        gui::Result r = gui::run([&c] {
            gui::App app;
            Product product;
            Widget page = makePage(app.main);
            gui::Script s;
            s.waitFor(kConfirm);
            // Each case's steps follow the wait for the confirmation, so they act on a box already
            // on screen.
            c.steps(s);
            s.start();
            gui::say("returned %d", TR_exitSetupConfirmation(page, "Setup has not yet modified any files", ""));
            gui::check(gui::find(kConfirm) == nullptr, "the confirmation is left");
        });
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

// The completion box and the older exit form, which nothing in the program
// creates, stand as built.
TEST(ExitConfirmation, CompletionBoxAndOlderFormAreComplete)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Product product;
        Widget complete = CreatembExitSetupComplete(app.main);
        XtManageChild(complete);
        Widget formShell = XtVaCreatePopupShell("exitForm", topLevelShellWidgetClass, app.main,
                                                XmNtitle, "Exit form", NULL);
        Widget form = CreatefoExit(formShell);
        // The check fails if CreatefoExit gives the form already managed; it is managed here only
        // afterwards.
        gui::check(!XtIsManaged(form), "the form comes managed");
        XtManageChild(form);
        XtPopup(formShell, XtGrabNone);
        gui::Script s;
        s.waitFor("*mbExitSetupComplete");
        s.shotWindow("exit_complete", "*mbExitSetupComplete");
        s.waitFor("Exit form");
        s.shotWindow("exit_form", "Exit form");
        s.then([] {
            gui::say("%s", gui::title(gui::need("*mbExitSetupComplete")).c_str());
            for (const char *w : {"*pbExitExit", "*pbExitResume"})
                gui::say("%s", gui::label(gui::need(w)).c_str());
            gui::say("%s|%s", gui::label(laExitStatus).c_str(), gui::label(laExitMessage).c_str());
            WidgetList labels = nullptr;
            Cardinal count = 0;
            // The children are read in creation order, giving "laExitStatus laExitMessage
            // laExitPicture".
            XtVaGetValues(gui::need("*foExit.foExitLabels"), XmNchildren, &labels, XmNnumChildren,
                          &count, NULL);
            std::string order;
            for (Cardinal i = 0; i < count; ++i)
                order += std::string(i ? " " : "") + XtName(labels[i]);
            gui::say("%s", order.c_str());
            unsigned char type = 0;
            Pixmap picture = 0;
            XtVaGetValues(laExitPicture, XmNlabelType, &type, XmNlabelPixmap, &picture, NULL);
            // The picture label must show a pixmap that was set, not the unspecified one.
            gui::check(type == XmPIXMAP && picture != XmUNSPECIFIED_PIXMAP, "no picture");
        });
        // Their buttons do nothing: everything stays.
        s.clickBox("*mbExitSetupComplete", XmDIALOG_OK_BUTTON);
        s.click("*pbExitExit");
        s.click("*pbExitResume");
        s.pause(200);
        s.then([formShell] {
            // The clicks above must leave the completion box on screen.
            gui::check(gui::viewable(gui::find("*mbExitSetupComplete")), "completion box gone");
            XtDestroyWidget(formShell);
        });
        // Destroying the form's shell above is what must set the label globals back to null.
        s.waitUntil("the labels are cleared", [] { return laExitStatus == nullptr; });
        s.start();
        static int done = 0;
        // This loop replaces TR_instMainLoop: it stops once every step is done, or after 8000 ms
        // when the timeout sets done.
        XtAppAddTimeOut(app.context, 8000, [](XtPointer, XtIntervalId *) { done = 1; }, nullptr);
        while (!done && s.done() < s.size())
            XtAppProcessEvent(app.context, XtIMAll);
        // After the destruction the message and picture labels must be null as well.
        gui::check(laExitMessage == nullptr && laExitPicture == nullptr, "labels kept");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Trevalis Studio setup\nExit Setup\nResume Setup\nSetup status|Are you sure you want to Exit?\n"
                     "laExitStatus laExitMessage laExitPicture\n");
}

}  // namespace
