// The preferences migration dialog, driven by real clicks, keys and the
// window manager's Close: the folders found below $HOME/Trevalis, the
// toggle, both folder choosers with their boxes, Exit Setup, and Ok starting
// the installation whose end runs the product's migration tool (a stand-in
// that records its arguments and working directory).
#include <gtest/gtest.h>

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MigrationDlgCB.h"
#include "MigrationDlgcr.h"
#include "TRinst.h"
#include "TRinstCommandLine.h"
#include "TRinstParse.h"
#include "TRinstSize.h"
#include "gui_harness.h"
#include "uiut.h"
#include "media_fixture.h"

namespace {

using trinst_test::exists;
using trinst_test::readFile;
using trinst_test::ScratchDir;
using trinst_test::writeFile;

const char *kDialog = "*migrationDlg";
const char *kChooser = "*fsbChangeDestinationSelection";
const char *kLum = TRINST_SOURCE_DIR "/tests/fixtures/tools/Application/bin/lum";
// A folder name that the shell would split and run if it were not quoted.
const char *kOddName = "old prefs; it's $(touch x)";

// Paths here hold quotes: no shell between the test and the file system.
void mkdirs(const std::string &path)
{
    for (size_t at = 1; at <= path.size(); at++)
        if (at == path.size() || path[at] == '/')
            mkdir(path.substr(0, at).c_str(), 0755);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        ADD_FAILURE() << "can't make " << path;
}

// The stand-in tool at Application/bin/lum below dir.
void installTool(const std::string &dir)
{
    mkdirs(dir + "/Application/bin");
    writeFile(dir + "/Application/bin/lum", readFile(kLum));
    if (chmod((dir + "/Application/bin/lum").c_str(), 0755) != 0)
        ADD_FAILURE() << "chmod";
}

// A folder that holds preferences.
void withPreferences(const std::string &folder)
{
    mkdirs(folder + "/Data/Preferences");
    writeFile(folder + "/Data/Preferences/cpm.cpm", "prefs\n");
}

// A home folder with earlier preferences below Trevalis/.
struct Home {
    ScratchDir scratch;
    std::string home = scratch / "home";
    std::string top = home + "/Trevalis";
    explicit Home(const std::vector<std::string> &withMarker = {},
                  const std::vector<std::string> &without = {})
    {
        mkdirs(top);
        for (const std::string &name : withMarker)
            withPreferences(top + "/" + name);
        for (const std::string &name : without)
            mkdirs(top + "/" + name);
    }
    std::string at(const std::string &name) const { return top + "/" + name; }
    // In the child: HOME and USER as a user's session has them.
    void enter() const
    {
        setenv("HOME", home.c_str(), 1);
        setenv("USER", "tester", 1);
    }
};

// The product the windows are titled after, for the tests without a medium.
struct ProductName : media::NamedProduct {
    ProductName() : NamedProduct("Lum Studio") {}
};

Widget showDialog(Widget main)
{
    Widget dlg = CreatemigrationDlg(main);
    XtManageChild(dlg);
    return dlg;
}

// Runs the toolkit until the script has done all its steps.
void runScript(gui::Script &s, Widget main)
{
    static int done = 0;
    done = 0;
    s.onStep([&s](size_t steps) { done = steps == s.size(); });
    s.start();
    TR_instMainLoop(main, &done);
}

std::string joined(const std::vector<std::string> &items)
{
    std::string text;
    for (const std::string &item : items)
        text += (text.empty() ? "" : " | ") + item;
    return "[" + text + "]";
}

// The list, its selection and the path field.
void sayPreferences()
{
    gui::say("items %s selected %s path '%s'", joined(gui::listItems(migrationList)).c_str(),
             joined(gui::listSelection(migrationList)).c_str(), gui::text(textFieldPath).c_str());
}

void saySensitivity()
{
    gui::say("toggle %d: description %d list %d path %d browse %d",
             gui::toggled(toggleButtonMigrate), XtIsSensitive(labelDescription2),
             XtIsSensitive(migrationList), XtIsSensitive(textFieldPath),
             XtIsSensitive(pushButtonBrowse));
}

Position rootY(Widget w)
{
    Position x = 0, y = 0;
    XtTranslateCoords(w, 0, 0, &x, &y);
    return y;
}

Position rootX(Widget w)
{
    Position x = 0, y = 0;
    XtTranslateCoords(w, 0, 0, &x, &y);
    return x;
}

Dimension heightOf(Widget w)
{
    Dimension h = 0;
    XtVaGetValues(w, XmNheight, &h, NULL);
    return h;
}

// Top to bottom, each below the last; Ok left of Exit Setup.
void checkLayout()
{
    const char *order[] = {"*migrationDlg.labelTitle", "*migrationDlg.frame1", "*migrationDlg.frame",
                           "*migrationDlg.separator", "*migrationDlg.pushButtonOk"};
    for (size_t i = 1; i < sizeof order / sizeof *order; i++) {
        Widget above = gui::need(order[i - 1]), below = gui::need(order[i]);
        gui::check(rootY(above) + heightOf(above) <= rootY(below),
                   std::string(order[i - 1]) + " overlaps " + order[i]);
    }
    Widget ok = gui::need("*migrationDlg.pushButtonOk"), exitSetup = gui::need("*pushButtonExitSetup");
    gui::check(rootY(ok) == rootY(exitSetup) && rootX(ok) < rootX(exitSetup), "button row");
    gui::check(rootY(gui::need("*scrolledWindow1")) < rootY(textFieldPath), "list above the path");
}

TEST(Migration, ListsTheFoldersWithPreferencesAndTheToggleOpensThem)
{
    Home h({"alpha", "gamma", ".old"}, {"beta"});
    writeFile(h.at("zeta"), "a file\n");
    gui::Result r = gui::run([&h] {
        h.enter();
        ProductName product;
        gui::App app;
        Widget dlg = CreatemigrationDlg(app.main);
        gui::check(dlg == gui::find("*migrationShell.migrationDlg") && !XtIsManaged(dlg),
                   "returns migrationDlg unmanaged");
        for (const char *path :
             {"*migrationDlg.labelTitle", "*migrationDlg.frame1.form.labelDescription1",
              "*migrationDlg.frame1.form.textFieldUserRoot", "*migrationDlg.frame1.form.pushButtonBrowse1",
              "*migrationDlg.frame.form1.toggleButtonMigrate", "*migrationDlg.frame.form1.labelDescription2",
              "*migrationDlg.frame.form1.scrolledWindow1.migrationList",
              "*migrationDlg.frame.form1.textFieldPath", "*migrationDlg.frame.form1.pushButtonBrowse",
              "*migrationDlg.pushButtonExitSetup", "*migrationDlg.pushButtonOk", "*migrationDlg.separator"})
            gui::check(gui::find(path) != nullptr, std::string("no ") + path);
        gui::check(gui::find("*textFieldUserRoot") == textFieldUserRoot &&
                       gui::find("*toggleButtonMigrate") == toggleButtonMigrate &&
                       gui::find("*labelDescription2") == labelDescription2 &&
                       gui::find("*migrationList") == migrationList &&
                       gui::find("*textFieldPath") == textFieldPath &&
                       gui::find("*pushButtonBrowse") == pushButtonBrowse,
                   "globals");
        XtManageChild(dlg);
        gui::Script s;
        s.waitFor(kDialog);
        s.shotWindow("migration", kDialog);
        s.then([] {
            gui::say("title %s", gui::title(gui::need(kDialog)).c_str());
            for (const char *path : {"*labelTitle", "*labelDescription1", "*labelDescription2",
                                     "*toggleButtonMigrate", "*pushButtonBrowse1", "*pushButtonBrowse",
                                     "*pushButtonOk", "*pushButtonExitSetup"})
                gui::say("%s", gui::label(gui::need(path)).c_str());
            gui::say("user folder '%s'", gui::text(textFieldUserRoot).c_str());
            sayPreferences();
            saySensitivity();
            checkLayout();
        });
        s.click("*toggleButtonMigrate").waitHandled();
        s.then(saySensitivity);
        s.shotWindow("migration_toggled", kDialog);
        s.clickItem("*migrationList", 3).waitHandled();
        s.then(sayPreferences);
        s.click("*toggleButtonMigrate").waitHandled();
        s.then(saySensitivity);
        runScript(s, app.main);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "title Lum Studio setup\n"
                     "User's preferences :\n"
                     "Click 'Browse' to change the default location of your user's preferences.\n"
                     "Setup can automatically migrate any selected preferences from a previous version \n"
                     "of TREVALIS|LUM to the current installation.\n"
                     "\n"
                     "Please select a preferences path below or click 'Browse' to select a path from another \n"
                     "location.\n"
                     "Migrate\nBrowse\nBrowse\nOk\nExit Setup\n"
                     "user folder '" + h.home + "'\n"
                     "items [" + h.at("gamma") + " | " + h.at("alpha") + " | " + h.at(".old") +
                     "] selected [" + h.at("gamma") + "] path '" + h.at("gamma") + "'\n"
                     "toggle 0: description 0 list 0 path 0 browse 0\n"
                     "toggle 1: description 1 list 1 path 1 browse 1\n"
                     "items [" + h.at("gamma") + " | " + h.at("alpha") + " | " + h.at(".old") +
                     "] selected [" + h.at(".old") + "] path '" + h.at(".old") + "'\n"
                     "toggle 0: description 0 list 0 path 0 browse 0\n");
}

// No HOME, or no Trevalis folder in it: nothing listed, nothing chosen. A
// Cancel of the chooser then puts the empty path field into the list.
TEST(Migration, NothingFoundLeavesTheListEmpty)
{
    for (bool homeSet : {false, true}) {
        ScratchDir scratch;
        gui::Result r = gui::run([&scratch, homeSet] {
            if (homeSet)
                setenv("HOME", scratch.path().c_str(), 1);
            else
                unsetenv("HOME");
            gui::App app;
            showDialog(app.main);
            gui::Script s;
            s.waitFor(kDialog);
            s.then(sayPreferences);
            s.click("*toggleButtonMigrate");
            s.click("*pushButtonBrowse");
            s.waitFor(kChooser);
            s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
            s.waitGone(kChooser);
            s.then(sayPreferences);
            runScript(s, app.main);
        });
        EXPECT_EQ(r.status, 0) << homeSet << ": " << r.err;
        EXPECT_EQ(r.out, "items [] selected [] path ''\nitems [] selected [] path ''\n") << homeSet;
    }
}

// The chooser beside the path field takes only a folder that holds
// preferences; a new one joins the list, a listed one changes nothing; Cancel,
// Escape and Close change nothing. A relative path is taken from the working
// directory; when there is none, the internal-error box says so.
TEST(Migration, PreferencesChooserTakesOnlyFoldersWithPreferences)
{
    Home h({"alpha", "gamma"});
    withPreferences(h.scratch / "other prefs");
    // A folder in the marker file's place is no preferences.
    mkdirs(h.scratch / "empty/Data/Preferences/cpm.cpm");
    gui::Result r = gui::run([&h] {
        h.enter();
        if (chdir(h.scratch.path().c_str()) != 0)
            gui::fail("chdir");
        ProductName product;
        gui::App app;
        showDialog(app.main);
        gui::Script s;
        s.waitFor(kDialog);
        s.click("*toggleButtonMigrate");
        s.click("*pushButtonBrowse");
        s.waitFor(kChooser);
        s.shotWindow("migration_chooser", kChooser);
        s.then([] {
            Widget fsb = gui::need(kChooser);
            gui::say("chooser %s: '%s', list label %s, help shown %d", gui::title(fsb).c_str(),
                     gui::text(gui::child(fsb, XmDIALOG_TEXT)).c_str(),
                     gui::label(fsb, XmDIALOG_LIST_LABEL).c_str(),
                     XtIsManaged(gui::child(fsb, XmDIALOG_HELP_BUTTON)));
        });
        s.then([&h] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), (h.scratch / "empty").c_str()); });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.answer("does not seem to contain", "OK", "migration_no_preferences_box");
        s.waitBoxGone("does not seem to contain");
        s.waitFor(kChooser);
        s.then([] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), ""); });
        s.click("*fsbChangeDestinationSelection*Text");
        s.typeText("other prefs/");
        s.key("Return");
        s.waitGone(kChooser);
        s.then(sayPreferences);
        // A listed folder that is not selected.
        s.click("*pushButtonBrowse");
        s.waitFor(kChooser);
        s.then([&h] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), h.at("alpha").c_str()); });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.waitGone(kChooser);
        s.then(sayPreferences);
        // Cancel, Escape and Close after another choice was typed.
        for (int way = 0; way < 3; way++) {
            s.click("*pushButtonBrowse");
            s.waitFor(kChooser);
            s.then([&h] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), h.at("gamma").c_str()); });
            gui::leaveFolderChooser(s, way);
            s.then(sayPreferences);
        }
        // No working directory: a relative choice can't be made absolute.
        s.then([&h] {
            mkdirs(h.scratch / "gone");
            if (chdir((h.scratch / "gone").c_str()) != 0 || rmdir((h.scratch / "gone").c_str()) != 0)
                gui::fail("no working directory");
        });
        s.click("*pushButtonBrowse");
        s.waitFor(kChooser);
        s.then([] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), "gamma"); });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.answer("Internal error", "OK", "migration_internal_error_box");
        s.waitBoxGone("Internal error");
        s.waitFor(kChooser);
        s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
        s.waitGone(kChooser);
        s.then(sayPreferences);
        runScript(s, app.main);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    std::string gamma = h.at("gamma"), alpha = h.at("alpha"), other = h.scratch / "other prefs";
    std::string all = "items [" + gamma + " | " + alpha + " | " + other + "] selected [";
    EXPECT_EQ(r.out, "chooser Lum Studio setup: '" + gamma + "', list label Destination, help shown 0\n"
                     "box: The selected directory does not seem to contain any valid preferences.\n"
                     "Please, choose another one. [OK|-|-]\n" +
                     all + other + "] path '" + other + "'\n" +
                     all + other + "] path '" + other + "'\n" +
                     all + other + "] path '" + other + "'\n" +
                     all + other + "] path '" + other + "'\n" +
                     all + other + "] path '" + other + "'\n"
                     "box: Internal error:\n(TR_instChangeDestinationBrowseOkCB) can't build destination path [OK|-|-]\n" +
                     all + other + "] path '" + other + "'\n");
}

// The chooser beside the user folder: a missing folder is created after
// Yes (No keeps the chooser), a folder that can't be made says so; the
// chosen folder becomes the default user folder, shown with the user's name
// below it unless it is $HOME.
TEST(Migration, UserFolderChooserCreatesAMissingFolder)
{
    Home h;
    writeFile(h.scratch / "file", "a file\n");
    std::string created = h.scratch / "new users";
    gui::Result r = gui::run([&h, created] {
        h.enter();
        ProductName product;
        gui::App app;
        showDialog(app.main);
        gui::Script s;
        s.waitFor(kDialog);
        s.click("*pushButtonBrowse1");
        s.waitFor(kChooser);
        s.shotWindow("migration_user_chooser", kChooser);
        s.then([] { gui::say("starts at '%s'", gui::text(gui::child(kChooser, XmDIALOG_TEXT)).c_str()); });
        s.then([created] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), created.c_str()); });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.answer("does not exist", "No", "migration_create_folder_box");
        s.waitBoxGone("does not exist");
        s.waitFor(kChooser);
        s.then([created] { gui::say("after No: created %d", exists(created)); });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.answer("does not exist", "Yes");
        s.waitGone(kChooser);
        s.then([created] {
            struct stat st;
            bool folder = stat(created.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            mode_t mask = umask(0);
            umask(mask);
            gui::say("after Yes: folder %d mode 0755 %d; field '%s'", folder,
                     folder && (st.st_mode & 0777) == (0755 & ~mask), gui::text(textFieldUserRoot).c_str());
        });
        // Below a file nothing can be made; then the home folder again.
        s.click("*pushButtonBrowse1");
        s.waitFor(kChooser);
        s.then([&h] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), (h.scratch / "file/sub").c_str()); });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.answer("does not exist", "Yes");
        s.answer("Unable to create directory", "OK", "migration_cannot_create_box");
        s.waitBoxGone("Unable to create directory");
        s.waitFor(kChooser);
        s.then([&h] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), (h.home + "/").c_str()); });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.waitGone(kChooser);
        s.then([] { gui::say("field '%s'", gui::text(textFieldUserRoot).c_str()); });
        // Cancel and Close keep it.
        for (bool byClose : {false, true}) {
            s.click("*pushButtonBrowse1");
            s.waitFor(kChooser);
            s.then([created] { gui::type(gui::child(kChooser, XmDIALOG_TEXT), created.c_str()); });
            if (byClose)
                s.close(kChooser);
            else
                s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
            s.waitGone(kChooser);
            s.then([] { gui::say("field '%s'", gui::text(textFieldUserRoot).c_str()); });
        }
        runScript(s, app.main);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "starts at '" + h.home + "'\n"
                     "box: The folder:\n'" + created + "'\ndoes not exist. Do you want to create it? [Yes|No|-]\n"
                     "after No: created 0\n"
                     "box: The folder:\n'" + created + "'\ndoes not exist. Do you want to create it? [Yes|No|-]\n"
                     "after Yes: folder 1 mode 0755 1; field '" + created + "/tester'\n"
                     "box: The folder:\n'" + h.scratch.path() + "/file/sub'\ndoes not exist. Do you want to create it? [Yes|No|-]\n"
                     "box: Unable to create directory:\n" + h.scratch.path() + "/file/sub [OK|-|-]\n"
                     "field '" + h.home + "'\nfield '" + h.home + "'\nfield '" + h.home + "'\n");
}

// Exit Setup, Escape and the window manager's Close ask; Resume Setup keeps
// the page, Exit Setup ends the setup with 10.
TEST(Migration, ExitButtonAsksTheExitConfirmation)
{
    Home h({"alpha"});
    gui::Result r = gui::run([&h] {
        h.enter();
        ProductName product;
        gui::App app;
        showDialog(app.main);
        gui::Script s;
        s.waitFor(kDialog);
        s.click("*pushButtonExitSetup");
        s.answer("Are you sure", "Resume Setup", "migration_exit_confirmation");
        s.waitGone("*mbExitSetup");
        s.then([] { gui::say("after Resume: shown %d", gui::viewable(gui::find(kDialog))); sayPreferences(); });
        s.click("*toggleButtonMigrate");
        s.key("Escape");
        s.answer("Are you sure", "Resume Setup");
        s.waitGone("*mbExitSetup");
        s.then([] { gui::say("after Escape: shown %d toggle %d", gui::viewable(gui::find(kDialog)), gui::toggled(toggleButtonMigrate)); });
        s.close(kDialog);
        s.answer("Are you sure", "Exit Setup");
        s.answer("interrupted", "OK", "migration_interrupted_box");
        runScript(s, app.main);
        gui::say("still running");
    });
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_EQ(r.out, "box: Are you sure you want to Exit?\nSetup has not yet modified any files. "
                     "[Resume Setup|Exit Setup|-]\n"
                     "after Resume: shown 1\n"
                     "items [" + h.at("alpha") + "] selected [" + h.at("alpha") + "] path '" + h.at("alpha") + "'\n"
                     "box: Are you sure you want to Exit?\nSetup has not yet modified any files. "
                     "[Resume Setup|Exit Setup|-]\n"
                     "after Escape: shown 1 toggle 1\n"
                     "box: Are you sure you want to Exit?\nSetup has not yet modified any files. "
                     "[Resume Setup|Exit Setup|-]\n"
                     "box:  Setup was interrupted before your\nnew software was fully installed [OK|-|-]\n");
}

// --- Ok and the migration after the run ---------------------------------------

// A medium whose one package installs the stand-in tool, below a root whose
// name needs quoting.
struct Product {
    media::Medium m{"", "NoChestRC\n"};
    std::string calls = m.scratch / "lum.calls";
    // The run waits there until the test opens it.
    std::string gate = m.scratch / "gate";
    Product()
    {
        m.root = m.scratch / "root dir's";
        m.dest = m.root + "/SmallProd";
        mkdirs(m.dir + "/tools");
        writeFile(m.dir + "/tools/lum", readFile(kLum));
        m.write("Package \"core\" \"\"\nCopy \"tools/lum\" \"Application/bin/lum\" " +
                    std::to_string(readFile(kLum).size()) + " 0755 0 0\n"
                    "Function \"record_hold\" \"run_record.so\" \"2 0 " + gate + "\"\n"
                    "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
                    "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n",
                "NoChestRC\n");
    }

    // In the child: the setup description read as setup reads it, and
    // Base chosen for installation (installed already when told).
    void load(bool installed) const
    {
        setenv("LUM_RECORD", calls.c_str(), 1);
        media::startWith(m.args(), false);
        TR_InstConfigList *base = TR_instGetConfigFromId(CDInstPtr, 10);
        base->trSelected = 1;
        base->trInstalled = installed;
        SetConfigToInstall(base);
    }

    // What the stand-in recorded for a call from the destination with the
    // folder.
    std::string call(const std::string &folder) const
    {
        return "cwd=" + m.dest + "\nargc=2\n-migrate\n" + folder + "\n--\n";
    }
};

// Ok starts the installation through the progress dialog; at its end the
// tool runs on the chosen folder (one argument however odd its name) in the
// destination, its outcome is told, and the view-log dialog follows. With
// the toggle unset nothing is migrated.
TEST(Migration, OkInstallsThenMigratesTheChosenFolder)
{
    enum Way { kUnset, kMigrated, kToolFails };
    for (Way way : {kUnset, kMigrated, kToolFails}) {
        Product p;
        Home h({kOddName});
        gui::Result r = gui::run([&p, &h, way] {
            h.enter();
            p.load(false);
            if (way == kToolFails)
                setenv("LUM_FAIL", "1", 1);
            gui::App app;
            showDialog(app.main);
            gui::Script s;
            s.waitFor(kDialog);
            if (way != kUnset)
                s.click("*toggleButtonMigrate");
            s.click("*pushButtonOk");
            s.waitFor("*mbProgress");
            s.then([&p] {
                gui::say("dialog left %d", gui::find(kDialog) != nullptr);
                writeFile(p.gate, "");
            });
            if (way == kMigrated)
                s.answer("Preferences migrated", "OK", "migration_succeeded_box");
            if (way == kToolFails)
                s.answer("Unable to migrate", "OK", "migration_failed_box");
            s.waitFor("*mbViewlog");
            if (way == kMigrated)
                s.shotWindow("migration_viewlog", "*mbViewlog");
            s.clickBox("*mbViewlog", XmDIALOG_OK_BUTTON);
            s.answer("Setup completed", "OK");
            runScript(s, app.main);
            gui::fail("the run returned");
        });
        std::string folder = h.at(kOddName);
        std::string command = "(cd '" + p.m.scratch.path() +
                              "/root dir'\\''s/SmallProd/' && Application/bin/lum -migrate '" +
                              h.top + "/old prefs; it'\\''s $(touch x)')\n";
        std::string expected = "dialog left 0\n";
        if (way == kMigrated)
            expected += command + "box: Preferences migrated successfully.\n [OK|-|-]\n";
        if (way == kToolFails)
            expected += command + "box: Unable to migrate preferences.\n [OK|-|-]\n";
        expected += "box: Setup completed successfully\n [OK|-|-]\n";
        EXPECT_EQ(r.status, 0) << way << ": " << r.err;
        EXPECT_EQ(r.out, expected) << way;
        EXPECT_EQ(way == kUnset ? "" : p.call(folder), readFile(p.calls)) << way;
        EXPECT_TRUE(exists(p.m.dest + "/Application/bin/lum")) << way;
        EXPECT_FALSE(exists(p.m.dest + "/x") || exists("x")) << way;
    }
}

// The migration command on its own, after an Ok that the run refused
// (nothing to install): a destination it can't enter runs nothing, not
// even a tool of the same name in the working directory; a failing tool is
// told and its folder kept for another try; a success releases it.
TEST(Migration, MigrationRunsOnlyInTheDestination)
{
    Product p;
    Home h({"alpha"});
    std::string elsewhere = p.m.scratch / "elsewhere";
    installTool(elsewhere);
    gui::Result r = gui::run([&p, &h, elsewhere] {
        h.enter();
        p.load(true);
        if (chdir(elsewhere.c_str()) != 0)
            gui::fail("chdir");
        gui::App app;
        showDialog(app.main);
        gui::Script s;
        // A refused Ok with the toggle set, then one with it unset.
        static int refused = 0, again = 0;
        s.waitFor(kDialog);
        s.click("*toggleButtonMigrate");
        s.click("*pushButtonOk");
        s.answer("Nothing to Install/Remove", "OK");
        s.waitBoxGone("Nothing to Install/Remove");
        s.click("*toggleButtonMigrate");
        s.click("*pushButtonOk");
        s.answer("Nothing to Install/Remove", "OK");
        s.waitBoxGone("Nothing to Install/Remove");
        s.then([] { refused = 1; });
        s.click("*toggleButtonMigrate");
        s.click("*pushButtonOk");
        s.answer("Nothing to Install/Remove", "OK");
        s.waitBoxGone("Nothing to Install/Remove");
        s.then([] { again = 1; });
        s.answer("Unable to migrate", "OK");
        s.answer("Unable to migrate", "OK");
        s.answer("Preferences migrated", "OK");
        s.start();
        TR_instMainLoop(app.main, &refused);
        gui::say("toggle unset at the last Ok: %d", DoMigrate(app.main));
        TR_instMainLoop(app.main, &again);
        gui::say("dialog shown %d", gui::viewable(gui::find(kDialog)));
        gui::say("no destination: %d", DoMigrate(app.main));
        installTool(p.m.dest);
        setenv("LUM_FAIL", "1", 1);
        gui::say("failing tool: %d", DoMigrate(app.main));
        unsetenv("LUM_FAIL");
        gui::say("tool: %d", DoMigrate(app.main));
        gui::say("again: %d", DoMigrate(app.main));
    });
    std::string command = "(cd '" + p.m.scratch.path() + "/root dir'\\''s/SmallProd/' && "
                          "Application/bin/lum -migrate '" + h.at("alpha") + "')\n";
    EXPECT_EQ(r.status, 0) << r.err;
    std::string refusal = "box: Nothing to Install/Remove [OK|-|-]\n";
    EXPECT_EQ(r.out, refusal + refusal + "toggle unset at the last Ok: 1\n" + refusal +
                         "dialog shown 1\n" + command +
                         "box: Unable to migrate preferences.\n [OK|-|-]\nno destination: 0\n" +
                         command + "box: Unable to migrate preferences.\n [OK|-|-]\nfailing tool: 0\n" +
                         command + "box: Preferences migrated successfully.\n [OK|-|-]\ntool: 1\n"
                         "again: 1\n");
    EXPECT_EQ(p.call(h.at("alpha")) + p.call(h.at("alpha")), readFile(p.calls));
}

// A relative destination that begins with '-': the command changes into
// it by its absolute path, which cd can't take for an option, and the tool
// runs there.
TEST(Migration, ADestinationBeginningWithADashIsNoOption)
{
    Product p;
    Home h({"alpha"});
    char real[4097];
    ASSERT_NE(nullptr, realpath(p.m.scratch.path().c_str(), real));
    std::string inside = real + std::string("/-x/SmallProd/");
    installTool(inside);
    gui::Result r = gui::run([&p, &h] {
        h.enter();
        p.load(true);
        if (chdir(p.m.scratch.path().c_str()) != 0)
            gui::fail("chdir");
        free(CDInstPtr->pInstallDirectory);
        CDInstPtr->pInstallDirectory = strdup("-x");
        gui::App app;
        showDialog(app.main);
        gui::Script s;
        static int refused = 0;
        s.waitFor(kDialog);
        s.click("*toggleButtonMigrate");
        s.click("*pushButtonOk");
        s.answer("Nothing to Install/Remove", "OK");
        s.waitBoxGone("Nothing to Install/Remove");
        s.then([] { refused = 1; });
        s.answer("Preferences migrated", "OK");
        s.start();
        TR_instMainLoop(app.main, &refused);
        gui::say("migrated: %d", DoMigrate(app.main));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: Nothing to Install/Remove [OK|-|-]\n(cd '" + inside +
                         "' && Application/bin/lum -migrate '" + h.at("alpha") + "')\n"
                         "box: Preferences migrated successfully.\n [OK|-|-]\nmigrated: 1\n");
    EXPECT_EQ("cwd=" + inside.substr(0, inside.size() - 1) + "\nargc=2\n-migrate\n" + h.at("alpha") +
                  "\n--\n",
              readFile(p.calls));
}

}  // namespace
