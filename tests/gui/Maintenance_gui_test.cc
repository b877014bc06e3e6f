// The maintenance dialog in process, on a medium with an earlier
// installation read as setup reads it at start: its tree and texts, what
// Add/Remove... and Remove all say when they can't act, and the marks and
// the run of a confirmed Remove all.
#include <gtest/gtest.h>

#include <Xm/MessageB.h>
#include <X11/IntrinsicP.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "MaintenanceCB.h"
#include "Maintenancecr.h"
#include "TRcfunc.h"
#include "TRinst.h"
#include "TRinstHistory.h"
#include "TRinstParse.h"
#include "TRinstSize.h"
#include "TRinstUtils.h"
#include "gui_harness.h"
#include "media_fixture.h"
#include "progress_probe.h"

namespace {

const char *kDialog = "*mbMaintenance";

// The start as setup makes it, which must find the installation.
void startInstalled(const media::Medium &m)
{
    if (!media::startLikeSetup(m))
        gui::fail("no earlier installation found");
}

Widget showDialog(Widget main)
{
    Widget box = CreatembMaintenance(main);
    TR_DisableAddButtonIfNecessary();
    XtManageChild(box);
    return box;
}

const char *kConfigs =
    "ConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n3 CusDlg \"Typical\" \"\" \"\" 1 10 11\n"
    "10 Suite \"Base\" \"\" \"\" 1\n11 Suite \"Docs\" \"\" \"\" 1\nConfigEnd\n";

Dimension width(Widget w)
{
    Dimension value = 0;
    XtVaGetValues(w, XmNwidth, &value, NULL);
    return value;
}

TEST(Maintenance, ShowsTheProductAndTwoActionsOfOneWidth)
{
    media::Medium m(media::packages() + kConfigs);
    m.plantHistory({"core", "docs"});
    gui::Result r = gui::run([&m] {
        gui::App app;
        startInstalled(m);
        Widget box = CreatembMaintenance(app.main);
        gui::check(box == mbMaintenance && !XtIsManaged(box), "returns mbMaintenance unmanaged");
        char *created = nullptr;
        XtVaGetValues(XtParent(box), XmNtitle, &created, NULL);
        gui::say("created as %s", created ? created : "");
        // The tree, by the names its widgets are reached by.
        for (const char *path :
             {"*dsMaintenance.mbMaintenance.rowColumn.frame.form.label1",
              "*dsMaintenance.mbMaintenance.rowColumn.frame.form.laMaintenanceWelcome",
              "*mbMaintenance.rowColumn.rcMaintenanceAddRemove.pbMaintenanceAddRemove",
              "*mbMaintenance.rowColumn.rcMaintenanceAddRemove.rowColumn4.label",
              "*mbMaintenance.rowColumn.rowColumn3.pbMaintenanceRemoveall",
              "*mbMaintenance.rowColumn.rowColumn3.rowColumn6.label3"})
            gui::check(gui::find(path) != nullptr, std::string("no ") + path);
        gui::check(gui::find("*rcMaintenanceAddRemove") == rcMaintenanceAddRemove &&
                       gui::find("*laMaintenanceWelcome") == laMaintenanceWelcome,
                   "globals");
        TR_DisableAddButtonIfNecessary();
        XtManageChild(box);

        gui::Script s;
        s.waitFor(kDialog);
        s.shotWindow("maintenance", kDialog);
        s.then([] {
            Widget box = gui::need(kDialog);
            gui::say("title=%s", gui::title(box).c_str());
            for (Widget w : {laMaintenanceWelcome, gui::need("*mbMaintenance*label1"),
                             gui::need("*mbMaintenance*rowColumn4.label"),
                             gui::need("*mbMaintenance*label3")})
                gui::say("%s", gui::label(w).c_str());
            gui::say("%s", gui::describeBox(box).substr(gui::label(box, XmDIALOG_MESSAGE_LABEL).size()).c_str());
            Widget add = pbMaintenanceAddRemove, all = pbMaintenanceRemoveall;
            gui::say("%s|%s sensitive %d", gui::label(add).c_str(), gui::label(all).c_str(),
                     XtIsSensitive(add));
            XtWidgetGeometry preferred;
            XtQueryGeometry(add, nullptr, &preferred);
            gui::check(width(add) == width(all) && width(all) >= preferred.width,
                       "widths " + std::to_string(width(add)) + " and " + std::to_string(width(all)));
            gui::check(width(all) > 0, "no width");
        });
        // Exit Setup asks; Resume keeps the dialog as it was.
        s.clickBox(kDialog, XmDIALOG_CANCEL_BUTTON);
        s.answer("Setup has not yet modified any files", "Resume Setup", "maintenance_exit_confirmation");
        s.waitBoxGone("Setup has not yet modified any files");
        s.then([] { gui::say("still shown %d", gui::viewable(gui::find(kDialog))); });
        s.start();
        static int done = 0;
        s.onStep([&s](size_t steps) { done = steps == s.size(); });
        TR_instMainLoop(app.main, &done);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "created as TREVALIS|Setup\n"
              "title=Small Product setup\n"
              "Welcome to the Small Product installation maintenance program.\n"
              "This program lets you make changes to the current installation. Click one\n"
              "of the following options:\n"
              "Add new components or remove installed \ncomponents from the current installation.\n"
              "Remove all previous installed components\n\n"
              " [-|Exit Setup|-]\n"
              "Add/Remove...|Remove all sensitive 1\n"
              "box: Are you sure you want to Exit?\nSetup has not yet modified any files "
              "[Resume Setup|Exit Setup|-]\n"
              "still shown 1\n");
}

// Where configuration 2 can't serve, Add/Remove... and Remove all say so
// in a box and the dialog stays; nothing is removed. Without configuration
// 2 Remove all goes on: the marks and the run refuse it with their own
// messages, and the run's box ends the process with 1. (Configuration 2 as
// a custom dialog opens the custom options dialog: Custom_gui_test.cc.)
TEST(Maintenance, ActionsThatCantServeSaySoAndTheDialogStays)
{
    struct Case {
        const char *name, *configs, *addRemove, *removeAll, *shot, *printed, *err;
        int status;
        const char *after;
    };
    static const Case cases[] = {
        {"no configuration 2",
         "ConfigBegin\n3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n",
         "This setup offers no components to add or remove.",
         "Invalid arguments to CommandLineInstall\n", "maintenance_no_configuration_2",
         "Error in SetSelectedFlafs\n", "Invalid arguments to CommandLineInstall\n", 1, ""},
        {"configuration 2 a main dialog",
         "ConfigBegin\n2 MainDlg \"Main\" \"\" \"\" 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n",
         "This setup offers no components to add or remove.",
         "Setup can't remove the installation:\nits setup description names no components to remove.",
         nullptr, "", "", 0, "still shown 1\n"},
    };
    for (const Case &c : cases) {
        media::Medium m(media::packages() + c.configs);
        m.plantHistory({"core"});
        gui::Result r = gui::run([&m, &c] {
            gui::App app;
            startInstalled(m);
            showDialog(app.main);
            gui::Script s;
            s.waitFor(kDialog);
            s.click("*pbMaintenanceAddRemove");
            s.answer(c.addRemove, "OK", c.removeAll ? nullptr : c.shot);
            if (c.removeAll) {
                s.click("*pbMaintenanceRemoveall");
                s.answer("Remove all files - are you sure ?", "Yes");
                s.answer(c.removeAll, "OK", c.shot);
            }
            s.waitBoxGone(c.removeAll ? c.removeAll : c.addRemove);
            s.then([] { gui::say("still shown %d", gui::viewable(gui::find(kDialog))); });
            static int done = 0;
            s.onStep([&s](size_t steps) { done = steps == s.size(); });
            s.start();
            TR_instMainLoop(app.main, &done);
        });
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        std::string expected = "box: " + std::string(c.addRemove) + " [OK|-|-]\n";
        if (c.removeAll)
            expected += "box: Remove all files - are you sure ? [Yes|No|-]\n" + std::string(c.printed) +
                        "box: " + c.removeAll + " [OK|-|-]\n";
        EXPECT_EQ(r.out, expected + c.after) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_TRUE(trinst_test::exists(m.dest + "/SetupFiles/.small.his")) << c.name;
    }
}

const char *kRemoveAllQuestion = "Remove all files";

// In a child: the script's first steps click Remove all on the maintenance
// dialog over the installation of m.
void clickRemoveAll(const media::Medium &m, Widget main, gui::Script &s)
{
    startInstalled(m);
    showDialog(main);
    s.waitFor(kDialog);
    s.click("*pbMaintenanceRemoveall");
}

// In a child: the maintenance dialog over a planted installation, Remove
// all clicked and its question on screen, then the steps; to their end.
// Nothing is removed.
gui::Result withRemoveAllQuestion(const std::function<void(gui::Script &)> &steps)
{
    media::Medium m(media::packages() + kConfigs);
    m.plantHistory({"core"});
    gui::Result r = gui::run([&m, &steps] {
        gui::App app;
        gui::Script s;
        clickRemoveAll(m, app.main, s);
        s.waitUntil("the question", [] { return gui::messageBoxWith(kRemoveAllQuestion) != nullptr; });
        steps(s);
        gui::runSteps(s);
    });
    EXPECT_TRUE(trinst_test::exists(m.dest + "/SetupFiles/.small.his"));
    return r;
}

// The Remove all question stays above the dialog that it is about: a click
// on the dialog's title bar leaves it on top, and Escape there answers No.
TEST(Maintenance, RemoveAllQuestionStaysAboveTheDialog)
{
    gui::Result r = withRemoveAllQuestion([](gui::Script &s) {
        s.clickTitleBar(kDialog);
        s.waitWindowManager();
        s.shot("maintenance_remove_all_question_after_title_click");
        s.then([] {
            gui::say("after the title bar: question %s the dialog",
                     gui::stackedAbove(gui::shellWindow(gui::messageBoxWith(kRemoveAllQuestion)),
                                       gui::shellWindow(gui::need(kDialog)))
                         ? "above"
                         : "below");
        });
        s.waitBoxFocus(kRemoveAllQuestion);
        s.key("Escape");
        s.waitBoxGone(kRemoveAllQuestion).then([] {
            gui::say("still shown %d", gui::viewable(gui::find(kDialog)));
        });
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "after the title bar: question above the dialog\nstill shown 1\n");
}

// The window manager's Close of the dialog while its Remove all question
// waits does nothing, as a click there would: no exit confirmation opens
// beside the question. Once the question is answered No, the Close asks
// whether to leave, as always.
TEST(Maintenance, CloseWaitsForTheRemoveAllQuestion)
{
    gui::Result r = withRemoveAllQuestion([](gui::Script &s) {
        s.close(kDialog);
        s.waitHandled().pause(300).then([] {
            gui::say("closed: exit confirmation %s",
                     gui::messageBoxWith("Are you sure") != nullptr ? "shown" : "none");
        });
        s.answer(kRemoveAllQuestion, "No");
        s.waitBoxGone(kRemoveAllQuestion);
        s.close(kDialog);
        s.answer("Are you sure", "Resume Setup");
        s.waitBoxGone("Are you sure").then([] {
            gui::say("still shown %d", gui::viewable(gui::find(kDialog)));
        });
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "closed: exit confirmation none\n"
                     "box: Remove all files - are you sure ? [Yes|No|-]\n"
                     "box: Are you sure you want to Exit?\nSetup has not yet modified any files "
                     "[Resume Setup|Exit Setup|-]\n"
                     "still shown 1\n");
}

// A removal that the script has started is followed by the progress
// dialog and its closing dialogs, whose reader ends the process.
void followToTheEnd(gui::Script &s, Widget main)
{
    s.waitFor("*mbViewlog");
    s.clickBox("*mbViewlog", XmDIALOG_OK_BUTTON);
    s.answer("Setup completed successfully", "OK");
    s.start();
    static int never = 0;
    TR_instMainLoop(main, &never);
}

// Remove all confirmed: the dialog goes, the tree of configuration 2 is
// deselected with its custom dialogs counted as installed, and the run
// removes with configuration 2 every package the history names, also that
// of the suite that only configuration 3 lists. Until the progress dialog follows a graphical run,
// the run is followed on the terminal and the process then ends with its
// outcome; the marks are read as it ends.
TEST(Maintenance, RemoveAllDeselectsTheTreeAndRemovesWithConfiguration2)
{
    media::Medium m(media::packages() +
                    "ConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10 11 20\n"
                    "3 CusDlg \"Typical\" \"\" \"\" 1 10 11 12\n"
                    "10 Suite \"Base\" \"\" \"\" 1\n11 Suite \"Docs\" \"\" \"\" 1\n"
                    "12 Suite \"Extra\" \"\" \"\" 1\n"
                    "20 CusDlg \"More\" \"\" \"\" 1 21\n21 CusDlg \"Later\" \"\" \"\" 1 22\n"
                    "22 Suite \"Never\" \"\" \"\" 1\n"
                    "ConfigEnd\n");
    ASSERT_EQ(0, m.installCmdline());
    ASSERT_TRUE(trinst_test::exists(m.dest + "/extra"));
    std::remove(m.record.c_str());
    gui::Result r = gui::run([&m] {
        setenv("RUN_RECORD", m.record.c_str(), 1);
        gui::App app;
        startInstalled(m);
        static pid_t self = getpid();
        auto marks = [] {
            std::string text;
            for (int id : {2, 10, 11, 20, 21, 22, 12}) {
                TR_InstConfigList *c = TR_instGetConfigFromId(CDInstPtr, id);
                text += " " + std::to_string(id) + ":" + std::to_string(c->trSelected) +
                        std::to_string(c->trInstalled);
            }
            return text;
        };
        static std::string before = marks();
        static auto after = marks;
        // Told by the dialog's own destruction: its widgets are freed by the
        // time the process ends, so the exit handler must not look at them.
        static bool gone = false;
        std::atexit([] {
            if (getpid() == self)  // not the installer child
                std::printf("before%s\nafter%s\ndialog %s\n", before.c_str(), after().c_str(),
                            gone ? "gone" : "left");
        });
        showDialog(app.main);
        XtAddCallback(XtParent(mbMaintenance), XmNdestroyCallback,
                      [](Widget, XtPointer, XtPointer) { gone = true; }, nullptr);
        gui::Script s;
        s.waitFor(kDialog);
        s.click("*pbMaintenanceRemoveall");
        s.answer("Remove all files - are you sure ?", "Yes", "maintenance_remove_all_question");
        followToTheEnd(s, app.main);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // Selected then installed state of each configuration; 12 lies outside
    // the tree of 2.
    EXPECT_EQ(r.out, "box: Remove all files - are you sure ? [Yes|No|-]\n"
                     "box: Setup completed successfully\n [OK|-|-]\n"
                   "before 2:11 10:11 11:11 20:00 21:00 22:00 12:10\n"
                   "after 2:01 10:01 11:01 20:01 21:01 22:00 12:10\n"
                   "dialog gone\n") << r.out;
    // The removal passes of the run, and no install pass (size queries
    // at start left out).
    std::string records, line;
    std::istringstream recorded(trinst_test::readFile(m.record));
    while (std::getline(recorded, line))
        if (line.find(" pass=1 ") == std::string::npos)
            records += line.substr(0, line.find(" data=")) + "\n";
    EXPECT_EQ(records, "record pass=2 delete=1 package=core suite=Base\n"
                       "record pass=3 delete=1 package=core suite=Base\n"
                       "record pass=5 delete=1 package=core suite=Base\n");
    for (const char *gone :
         {"/bin/tool", "/guide", "/extra", "/cdinst.dat", "/SetupFiles/.small.his"})
        EXPECT_FALSE(trinst_test::exists(m.dest + gone)) << gone;
    EXPECT_NE(std::string::npos,
              trinst_test::readFile(m.dest + "/SetupFiles/setup.log").find("Removing All Files\n"));
}

// Remove all after a first installation in which the package holding most
// of the bytes failed (its first file was missing): the bar measures every
// package the removal takes up, so at a gate before the last package's
// file goes it stands where the failed package's bytes leave it (three
// quarters), not full.
TEST(Maintenance, RemoveAllsBarMeasuresEveryPackageItRemoves)
{
    media::Medium m;
    static std::string gate;
    gate = m.scratch / "gate";
    m.write("Package \"big\" \"Big\"\nCopy \"files/missing\" \"missing\" 6 0644 0 0\n"
            "Copy \"files/big\" \"big\" 90000 0644 0 0\n"
            "Package \"core\" \"Program\"\n"
            "Function \"record_hold\" \"run_record.so\" \"3 1 " + gate + "\"\n"
            "Copy \"files/last\" \"last\" 30000 0644 0 0\n"
            "Suite \"Big\" big\nSuite \"Base\" core\n"
            "ConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n"
            "3 CusDlg \"Typical\" \"\" \"\" 1 10 11\n"
            "10 Suite \"Big\" \"\" \"\" 1\n11 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
    trinst_test::writeFile(m.dir + "/files/big", std::string(90000, 'b'));
    trinst_test::writeFile(m.dir + "/files/last", std::string(30000, 'l'));
    ASSERT_EQ(1, m.installCmdline());
    ASSERT_NE(std::string::npos,
              trinst_test::readFile(m.dest + "/SetupFiles/.small.his").find("Failed \"big\"\n"));
    ASSERT_TRUE(trinst_test::exists(m.dest + "/big"));
    gui::Result r = gui::run([&m] {
        gui::App app;
        gui::Script s;
        clickRemoveAll(m, app.main, s);
        s.answer("Remove all files - are you sure ?", "Yes");
        s.waitFor("*mbProgress");
        // The failed package's last line, once the parent has read it.
        s.waitUntil("the gate before the last package", [] {
            std::string file = gui::label(laProgressDestination);
            return trinst_test::exists(gate + ".pid") && file.size() >= 14 &&
                   file.compare(file.size() - 14, 14, "/SmallProd/big") == 0;
        });
        s.pause(200);
        s.then([] { gui::say("before the last package: %s", gui::bar().c_str()); });
        s.shotWindow("maintenance_remove_all_progress", "*mbProgress");
        s.then([] { trinst_test::writeFile(gate, ""); });
        followToTheEnd(s, app.main);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: Remove all files - are you sure ? [Yes|No|-]\n"
                     "before the last package: BBBBBB..\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    for (const char *gone : {"/big", "/last", "/SetupFiles/.small.his"})
        EXPECT_FALSE(trinst_test::exists(m.dest + gone)) << gone;
}

}  // namespace
