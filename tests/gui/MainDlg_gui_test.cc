// The main choice dialog in process, on a small medium with rows of all
// three kinds (a custom dialog, a nested main dialog, a suite with an icon
// from the medium's icon library) and a nested main dialog below: the
// rows, their texts and pictures, the instruction, going down and back,
// suite buttons that install their suite, and Change Destination. Real
// clicks and keys; long scratch paths are set into the chooser directly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "ChangeDestinationCB.h"
#include "Customcr.h"
#include "MainDlgCB.h"
#include "MainDlgcr.h"
#include "MaintenanceCB.h"
#include "Maintenancecr.h"
#include "TRinst.h"
#include "TRinstMainFill.h"
#include "TRinstNavigation.h"
#include "TRinstText.h"
#include "gui_harness.h"
#include "media_fixture.h"
#include "uiut.h"

namespace {

const char *kDialog = "*mbMainDlg";
const char *kChooser = "*fsbChangeDestinationSelection";

// Configuration 1 offers a custom dialog, a nested main dialog (5, whose
// icon library is missing) and the suite Base with the checkerboard icon;
// 5 offers a further main dialog (6) and the suite Extra on its own,
// declared unselected; 6 offers that suite alone, 7 nothing.
const char *kConfigs =
    "ConfigBegin\n"
    "1 MainDlg \"Setup\" \"Choose an installation\" \"\" 2 5 10\n"
    "2 CusDlg \"Custom\" \"Pick the components\" \"\" 1 10 11 12\n"
    "3 CusDlg \"Typical\" \"\" \"\" 1 10 11 12\n"
    "5 MainDlg \"More choices\" \"Other ways to install\" \"absent.so,absent_xpm\" 6 13\n"
    "6 MainDlg \"Deeper\" \"One level further\" \"\" 13\n"
    "7 MainDlg \"Empty\" \"Nothing to offer\" \"\"\n"
    "10 Suite \"Base\" \"The program\" \"checker.so,checker_xpm\" 1\n"
    "11 Suite \"Docs\" \"The manuals\" \"\" 1\n"
    "12 Suite \"Extra\" \"The extras\" \"\" 0\n"
    "13 Suite \"Extra\" \"The extras on their own\" \"\" 0\n"
    "ConfigEnd\n";

struct MainMedium : media::Medium {
    explicit MainMedium(const std::string &configs = kConfigs)
        : media::Medium(media::packages() + configs)
    {
        run("cp '" TRINST_FIXTURE_BUILD_DIR "/icons/checker.so' '" + dir + "/SetupFiles/'");
    }
};

TR_InstConfigList *config(int id)
{
    return TR_instGetConfigFromId(CDInstPtr, id);
}

// Until the main dialog of configuration id is on screen (a nested one
// takes the place of the one before, under the same name).
void waitForDialog(gui::Script &s, int id)
{
    s.waitUntil("dialog " + std::to_string(id), [id] {
        return TR_InstGetLastConfig()->iId == id && gui::viewable(mbMainDlg);
    });
}

// As the destination page's OK shows it.
void showFirst()
{
    CreatembMainDlg(TR_instGetMainTopLevelShell());
    config(1)->pPrevious = nullptr;
    TR_instUISetMainDlg(mbMainDlg, config(1));
    XtManageChild(mbMainDlg);
}

std::string pictureSize(Widget button)
{
    Pixmap pixmap = 0;
    XtVaGetValues(button, XmNlabelPixmap, &pixmap, NULL);
    Window root;
    int x, y;
    unsigned width = 0, height = 0, border, depth;
    if (!XGetGeometry(XtDisplay(button), pixmap, &root, &x, &y, &width, &height, &border, &depth))
        return "none";
    return std::to_string(width) + "x" + std::to_string(height);
}

// The rows shown, "product / description [picture]", and the instruction.
std::string rows()
{
    std::string text = gui::label(laMainDlg) + "\n";
    for (int n = 1; n <= 4; ++n) {
        std::string number = std::to_string(n);
        Widget row = gui::need(("*mbMainDlg*rcMainDlg" + number).c_str());
        if (!XtIsManaged(row))
            continue;
        text += "  " + gui::label(gui::need(("*laMainDlg" + number + "Product").c_str())) + " / " +
                gui::label(gui::need(("*laMainDlg" + number + "Description").c_str())) + " [" +
                pictureSize(gui::need(("*pbMainDlg" + number).c_str())) + "]\n";
    }
    return text;
}

// Where the navigation stands and what the dialog offers to go back.
std::string navigation()
{
    TR_InstConfigList *last = TR_InstGetLastConfig();
    return "dialog of " + (last ? std::to_string(last->iId) : std::string("none")) +
           ", previous " +
           (last && last->pPrevious ? std::to_string(last->pPrevious->iId) : std::string("none")) +
           ", cancel " + (mbMainDlg ? gui::label(mbMainDlg, XmDIALOG_CANCEL_BUTTON) : "-");
}

// The first main dialog: a row for each child id, a suite row named after
// its suite, the icon from the library beside the setup description (the
// placeholder where the library is missing, which is reported), the
// instruction for several buttons, only Cancel as Exit Setup, the root
// destination and its free space, and the product in the title. A dialog
// of one child id or none has the one-button instruction; texts in the
// compound-string syntax are read in it.
TEST(MainDlg, RowsShowTheirConfigurations)
{
    MainMedium m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        gui::check(!media::startLikeSetup(m), "a first installation");
        showFirst();
        gui::Script s;
        s.waitFor(kDialog);
        s.shotWindow("main_dialog", kDialog);
        s.then([] {
            gui::say("%s%s; %s; folder %s, space %s", rows().c_str(),
                     gui::title(mbMainDlg).c_str(), gui::describeBox(mbMainDlg).c_str(),
                     gui::text(txMainDlgFolder).c_str(),
                     gui::label(laMainDlgAvailableSpace).empty() ? "empty" : "shown");
            free(config(6)->pKindData.pDlgData->pDescription);
            config(6)->pKindData.pDlgData->pDescription =
                strdup("::#small:t\"One level\"\"further\"");
            for (int id : {5, 6, 7}) {
                XtDestroyWidget(XtParent(mbMainDlg));
                CreatembMainDlg(TR_instGetMainTopLevelShell());
                TR_instFillMainDlg(mbMainDlg, config(id));
                XtManageChild(mbMainDlg);
                gui::say("%d: %s", id, rows().c_str());
            }
        });
        s.waitFor(kDialog);
        s.shotWindow("main_dialog_one_button", kDialog);
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "To choose the installation you want, click on the following buttons\n"
                     "  Custom / Pick the components [64x64]\n"
                     "  More choices / Other ways to install [64x64]\n"
                     "  Base / The program [16x16]\n"
                     "Small Product setup;  [-|Exit Setup|-]; folder " + m.root + "/, space shown\n"
                     "5: To choose the installation you want, click on the following buttons\n"
                     "  Deeper / One level\nfurther [64x64]\n"
                     "  Extra / The extras on their own [64x64]\n\n"
                     "6: To start intallation, click the large button\n"
                     "  Extra / The extras on their own [64x64]\n\n"
                     "7: To start intallation, click the large button\n\n");
    const std::string missing = "Error: TR_instSetPixmapOnWidget, can't locate '" + m.dir +
                                "/SetupFiles/absent.so'\n";
    EXPECT_EQ(r.err, missing);
}

// A row button of a main dialog configuration opens its main dialog with
// Cancel; Cancel there (a click, Escape, the window manager's Close) goes
// back one dialog at a time, each built again with the Cancel label its
// own way back gives, and on the first one asks before leaving.
TEST(MainDlg, NestedMainDialogsGoBackOneByOne)
{
    MainMedium m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        media::startLikeSetup(m);
        showFirst();
        gui::Script s;
        auto say = [](const char *when) {
            return [when] {
                gui::say("%s: %s; %s", when, navigation().c_str(),
                         gui::label(laMainDlg1Product).c_str());
            };
        };
        s.waitFor(kDialog).then(say("first"));
        s.click("*pbMainDlg2");
        waitForDialog(s, 5);
        s.then(say("row 2"));
        s.click("*pbMainDlg1");
        waitForDialog(s, 6);
        s.shotWindow("main_dialog_nested", kDialog);
        s.then(say("row 1"));
        s.clickBox(kDialog, XmDIALOG_CANCEL_BUTTON);
        waitForDialog(s, 5);
        s.then(say("cancel"));
        s.click("*mbMainDlg*laMainDlg");
        s.key("Escape");
        waitForDialog(s, 1);
        s.then(say("escape"));
        s.then([] {
            gui::say("previous of 5 %s, of 6 %s", config(5)->pPrevious ? "set" : "none",
                     config(6)->pPrevious ? "set" : "none");
        });
        s.close(kDialog);
        s.answer("Are you sure", "Resume Setup", "main_dialog_exit_confirmation");
        s.waitBoxGone("Are you sure").then(say("resumed"));
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "first: dialog of 1, previous none, cancel Exit Setup; Custom\n"
                     "row 2: dialog of 5, previous 1, cancel Cancel; Deeper\n"
                     "row 1: dialog of 6, previous 5, cancel Cancel; Extra\n"
                     "cancel: dialog of 5, previous 1, cancel Cancel; Deeper\n"
                     "escape: dialog of 1, previous none, cancel Exit Setup; Custom\n"
                     "previous of 5 none, of 6 none\n"
                     "box: Are you sure you want to Exit?\nSetup has not yet modified any files "
                     "[Resume Setup|Exit Setup|-]\n"
                     "resumed: dialog of 1, previous none, cancel Exit Setup; Custom\n");
}

// A suite button installs its suite through the progress dialog to the
// closing box, status 0: Base from the first dialog, and Extra, declared
// unselected, from the nested one. Only that suite's files and history.
TEST(MainDlg, SuiteButtonInstallsItsSuite)
{
    struct Case {
        const char *name;
        std::vector<const char *> clicks;
        const char *installed, *absent, *history;
    };
    const Case cases[] = {
        {"Base", {"*pbMainDlg3"}, "bin/tool", "extra", "Package \"core\" Installed\n"},
        {"Extra, declared unselected", {"*pbMainDlg2", "*pbMainDlg2"}, "extra", "bin/tool",
         "Package \"extra\" Installed\n"},
    };
    for (const Case &c : cases) {
        MainMedium m;
        gui::Result r = gui::run(
            [&m, &c] {
                gui::App app;
                media::startLikeSetup(m);
                showFirst();
                gui::Script s;
                s.waitFor(kDialog);
                for (size_t i = 0; i < c.clicks.size(); ++i) {
                    if (i > 0)
                        waitForDialog(s, 5);  // the only nested one clicked through
                    s.click(c.clicks[i]);
                }
                s.waitFor("*mbViewlog");
                s.then([] { gui::say("main dialog %s", mbMainDlg ? "left" : "gone"); });
                s.clickBox("*mbViewlog", XmDIALOG_OK_BUTTON);
                s.answer("Setup completed", "OK");
                gui::runUntilExit(s);
            });
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "main dialog gone\nbox: Setup completed successfully\n [OK|-|-]\n")
            << c.name;
        EXPECT_TRUE(trinst_test::exists(m.dest + "/" + c.installed)) << c.name;
        EXPECT_FALSE(trinst_test::exists(m.dest + "/" + c.absent)) << c.name;
        std::string history = trinst_test::readFile(m.dest + "/SetupFiles/.small.his");
        EXPECT_EQ(history.substr(history.find("Package")), std::string(c.history) + c.history)
            << c.name;
    }
}

// A suite button whose suite has nothing left to install says so, and the
// dialog stays with the suite's declared choice as it was.
TEST(MainDlg, SuiteButtonWithNothingToInstallKeepsTheDialog)
{
    MainMedium m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        media::startLikeSetup(m);
        TR_instGetPackageFromName(CDInstPtr, "extra")->iInstalled = 1;
        showFirst();
        gui::Script s;
        s.waitFor(kDialog);
        s.click("*pbMainDlg2");
        waitForDialog(s, 5);
        s.click("*pbMainDlg2");
        s.answer("Nothing to Install/Remove", "OK");
        s.waitBoxGone("Nothing to Install/Remove").then([] {
            gui::say("%s, shown %d, Extra selected %d", navigation().c_str(),
                     gui::viewable(mbMainDlg), config(13)->trSelected);
        });
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: Nothing to Install/Remove [OK|-|-]\n"
                     "dialog of 5, previous 1, cancel Cancel, shown 1, Extra selected 0\n");
}

// Change Destination, until its chooser is on screen.
void openChooser(gui::Script &s)
{
    s.click("*pbMainDlgFolder");
    s.waitFor(kChooser);
}

// The folder given to the open chooser, and its OK.
void chooseIn(gui::Script &s, const std::string &folder)
{
    s.then([folder] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), folder.c_str()); });
    s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
}

// The folder of an installation chosen in the open chooser, Yes to
// maintenance mode, and what the switch to the maintenance dialog left.
void switchToMaintenance(gui::Script &s, const std::string &folder)
{
    chooseIn(s, folder);
    s.answer("Previous installation found", "Yes");
    s.waitFor("*mbMaintenance");
    s.then([] {
        gui::say("maintenance, mode %d, last config %s, main dialog %s", TR_instInstallationMode,
                 TR_InstGetLastConfig() ? "set" : "none", mbMainDlg ? "left" : "gone");
    });
}

// Change Destination to a folder without an installation keeps the dialog
// and shows the new folder; to one with an installation, answered Yes, the
// maintenance dialog takes its place and the navigation goes back over
// both dialogs of the way, as at a start in maintenance.
TEST(MainDlg, ChangeDestinationShowsTheFolderOrSwitchesToMaintenance)
{
    MainMedium m;
    m.plantHistory({"core"});
    const std::string elsewhere = m.scratch / "elsewhere";
    media::Medium::run("mkdir -p '" + elsewhere + "'");
    gui::Result r = gui::run([&m, elsewhere] {
        gui::App app;
        media::startWith({TRINST_SETUP, "-noroot", "-from", m.cdinst(), "-dest", m.scratch / "new"});
        showFirst();
        gui::Script s;
        s.waitFor(kDialog);
        s.click("*pbMainDlg2");
        waitForDialog(s, 5);
        openChooser(s);
        chooseIn(s, elsewhere);
        s.waitGone(kChooser);
        s.pause(200).then([] {
            gui::say("%s; shown %d; folder %s, space %s", navigation().c_str(),
                     gui::viewable(mbMainDlg), gui::text(txMainDlgFolder).c_str(),
                     gui::label(laMainDlgAvailableSpace).empty() ? "empty" : "shown");
        });
        openChooser(s);
        switchToMaintenance(s, m.root);
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "dialog of 5, previous 1, cancel Cancel; shown 1; folder " + elsewhere +
                         "/, space shown\n"
                         "box: Previous installation found.\nDo you want to run setup in "
                         "maintenance mode ? [Yes|No|-]\n"
                         "maintenance, mode 1, last config none, main dialog gone\n");
}

// A window manager's Close of the dialog while its folder chooser is open
// does nothing, as a click there would: the chooser, whose loop runs inside
// the dialog's callback, stays open on the dialog that opened it. Once the
// chooser is gone the Close goes back again; and a folder with an
// installation accepted in a chooser that outlived such a Close leads to
// the maintenance dialog as always.
TEST(MainDlg, CloseWaitsForTheFolderChooser)
{
    MainMedium m;
    m.plantHistory({"core"});
    gui::Result r = gui::run([&m] {
        gui::App app;
        media::startWith({TRINST_SETUP, "-noroot", "-from", m.cdinst(), "-dest", m.scratch / "new"});
        showFirst();
        gui::Script s;
        auto closeUnderTheChooser = [&s](const char *when) {
            openChooser(s);
            s.close(kDialog);
            s.waitHandled().pause(300).then([when] {
                gui::say("%s: %s; chooser %s", when, navigation().c_str(),
                         gui::find(kChooser) && gui::viewable(gui::find(kChooser)) ? "shown" : "gone");
            });
        };
        s.waitFor(kDialog);
        s.click("*pbMainDlg2");
        waitForDialog(s, 5);
        closeUnderTheChooser("closed, chooser cancelled later");
        gui::leaveFolderChooser(s, 0);
        s.close(kDialog);
        waitForDialog(s, 1);
        s.then([] { gui::say("closed: %s", navigation().c_str()); });
        s.click("*pbMainDlg2");
        waitForDialog(s, 5);
        closeUnderTheChooser("closed, folder chosen later");
        switchToMaintenance(s, m.root);
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "closed, chooser cancelled later: dialog of 5, previous 1, cancel Cancel; "
                     "chooser shown\n"
                     "closed: dialog of 1, previous none, cancel Exit Setup\n"
                     "closed, folder chosen later: dialog of 5, previous 1, cancel Cancel; "
                     "chooser shown\n"
                     "box: Previous installation found.\nDo you want to run setup in "
                     "maintenance mode ? [Yes|No|-]\n"
                     "maintenance, mode 1, last config none, main dialog gone\n");
}

}  // namespace

namespace {

// What can't be shown or done ends the process with 1: a row whose id names
// no configuration (reported), a suite button given a configuration of
// another kind (reported), Cancel while no dialog has been filled.
TEST(MainDlg, WhatCantBeShownOrDoneEndsWithOne)
{
    struct Case {
        const char *name;
        std::function<void()> act;
        const char *err;
    };
    const Case cases[] = {
        {"row naming nothing",
         [] {
             config(1)->pKindData.pDlgData->iChildIds[1] = 50;
             showFirst();
         },
         "Error: bad configuration file\n"},
        {"suite button of a custom dialog",
         [] {
             XtManageChild(CreatembMainDlg(TR_instGetMainTopLevelShell()));
             TR_instMainDlgInstallationCB(pbMainDlg1, config(2), nullptr);
         },
         "Error: can only install suites\n"},
        {"cancel before any filling",
         [] {
             XtManageChild(CreatembMainDlg(TR_instGetMainTopLevelShell()));
             TR_instMainDlgExitCB(mbMainDlg, nullptr, nullptr);
         },
         ""},
    };
    for (const Case &c : cases) {
        MainMedium m;
        gui::Result r = gui::run([&m, &c] {
            gui::App app;
            media::startLikeSetup(m);
            gui::say("started");  // an end before the act is not its end
            c.act();
            gui::say("went on");
        });
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "started\n") << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

}  // namespace
