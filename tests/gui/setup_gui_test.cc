// The real program started without -cmdline, driven from inside through
// the preloaded driver: the start-up's choice of the first page, its error
// boxes, the root destination it takes, the environment it prepares, and
// the maintenance dialog it shows over an earlier installation.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "TRinstFileOper_testutil.h"
#include "gui_harness.h"
#include "media_fixture.h"

namespace {

const char *kConfigs =
    "ConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n3 CusDlg \"Typical\" \"\" \"\" 1 10 11\n"
    "10 Suite \"Base\" \"\" \"\" 1\n11 Suite \"Docs\" \"\" \"\" 1\nConfigEnd\n";

// The way out of the maintenance dialog: Exit Setup, confirmed.
const char *kLeave = "clickbox *mbMaintenance cancel\n"
                     "answer \"Are you sure\" \"Exit Setup\"\n"
                     "answer \"interrupted\" \"OK\"\n";

// A first installation's first pages: welcome, licence, destination.
const std::string kToDestination = "wait *mbWelcome\nclickbox *mbWelcome ok\n"
                                   "wait *mbEULA\nclickbox *mbEULA ok\nwait *mbChangeDestination\n";

// The ways out of the welcome and the destination pages: Exit Setup,
// confirmed.
const std::string kConfirmExit = "answer \"Are you sure\" \"Exit Setup\"\n"
                                 "answer \"interrupted\" \"OK\"\n";
const std::string kExitBoxes =
    "box: Are you sure you want to Exit?\nSetup has not yet modified any files. "
    "[Resume Setup|Exit Setup|-]\n"
    "box:  Setup was interrupted before your\nnew software was fully installed [OK|-|-]\n";
const std::string kLeaveWelcome = "wait *mbWelcome\nclickbox *mbWelcome cancel\n" + kConfirmExit;
const std::string kLeaveDestination = "clickbox *mbChangeDestination cancel\n" + kConfirmExit;

std::string listing(const std::string &dir)
{
    // Beside the folder, never inside the tree being listed.
    std::string out = dir + ".listing";
    media::Medium::run("cd '" + dir + "' && find . -printf '%y %m %s %p\\n' | LC_ALL=C sort > '" +
                       out + "'");
    std::string text = trinst_test::readFile(out);
    std::remove(out.c_str());
    return text;
}

const char *kSampleMedium = TRINST_SAMPLE_MEDIUM "/cdinst.dat";

// The sample medium (or the one given) installed with -cmdline below
// scratch (into the root of that name, HOME beside it), ending with the
// status given; the root.
std::string installSample(const trinst_test::ScratchDir &scratch, const std::string &name = "root",
                          const std::string &medium = kSampleMedium, int status = 0)
{
    std::string root = scratch / name, home = scratch / (name + "-home");
    std::string command = "mkdir -p '" + home + "' && HOME='" + home + "' '" TRINST_SETUP
                          "' -cmdline -noroot -from '" + medium + "' -dest '" + root +
                          "' >/dev/null 2>&1";
    int got = std::system(command.c_str());
    if (got == -1 || !WIFEXITED(got) || WEXITSTATUS(got) != status)
        std::abort();
    return root;
}

// After a command-line installation of the sample medium the graphical
// start shows the maintenance dialog. Remove all answered No, Exit Setup
// answered Resume Setup, Escape and a Close all keep it; Exit Setup
// confirmed ends with 10. The installation is as it was.
TEST(Setup, SampleMediumInstalledOpensTheMaintenanceDialog)
{
    trinst_test::ScratchDir scratch;
    const std::string medium = kSampleMedium, root = installSample(scratch);
    std::string before = listing(root);
    ASSERT_NE(std::string::npos, before.find("SetupFiles/.example.his")) << before;

    gui::ProgramResult r = gui::runDriven(
        {TRINST_SETUP, "-noroot", "-from", medium, "-dest", root},
        std::string("wait \"TREVALIS Example Product setup\"\n"
                    "shot setup_maintenance \"TREVALIS Example Product setup\"\n"
                    "say title *mbMaintenance\n"
                    "say lines *laMaintenanceWelcome\n"
                    "say box *mbMaintenance\n"
                    "click *pbMaintenanceRemoveall\n"
                    "answer \"Remove all files - are you sure ?\" \"No\"\n"
                    "boxgone \"Remove all files\"\n"
                    "clickbox *mbMaintenance cancel\n"
                    "answer \"Are you sure\" \"Resume Setup\"\n"
                    "boxgone \"Are you sure\"\n"
                    "close \"TREVALIS Example Product setup\"\n"
                    "answer \"Are you sure\" \"Resume Setup\"\n"
                    "boxgone \"Are you sure\"\n"
                    "click *pbMaintenanceRemoveall\n"
                    "answer \"Remove all files - are you sure ?\" \"No\"\n"
                    "focus *pbMaintenanceRemoveall\n"
                    "key Escape\n"
                    "focusbox \"Are you sure\"\n"
                    "key Escape\n"
                    "gone *mbExitSetup\n"
                    "say title *mbMaintenance\n") + kLeave);
    EXPECT_EQ(r.status, 10) << r.err << r.report;
    const std::string confirmation =
        "box: Are you sure you want to Exit?\nSetup has not yet modified any files "
        "[Resume Setup|Exit Setup|-]\n";
    const std::string question = "box: Remove all files - are you sure ? [Yes|No|-]\n";
    EXPECT_EQ(r.report,
              "title *mbMaintenance: TREVALIS Example Product setup\n"
              "lines *laMaintenanceWelcome: 1: Welcome to the TREVALIS Example Product "
              "installation maintenance program.\n"
              "box *mbMaintenance:  [-|Exit Setup|-]\n" +
                  question + confirmation + confirmation + question +
                  "title *mbMaintenance: TREVALIS Example Product setup\n" + confirmation +
                  "box:  Setup was interrupted before your\nnew software was fully installed [OK|-|-]\n");
    EXPECT_EQ(before, listing(root));
}

// Remove all answered Yes removes the installation through the progress
// dialog: the view-log dialog, then the closing box, exit 0, and of what the
// command-line installation made only the folders, the log and the lock
// stay; the history file is gone, so the next start finds no installation.
// The same after a command-line installation that failed for want of the
// samples' archive (put back before Remove all): the suite Samples that it
// left incomplete goes too.
TEST(Setup, RemoveAllRemovesTheSampleInstallation)
{
    for (bool failedRun : {false, true}) {
        SCOPED_TRACE(failedRun ? "after a failed run" : "after a clean run");
        trinst_test::ScratchDir scratch;
        std::string medium = kSampleMedium;
        const std::string archive = scratch / "medium/archives/samples.tar.bz2";
        if (failedRun) {
            media::Medium::run("cp -r '" TRINST_SAMPLE_MEDIUM "' '" + scratch / "medium" + "' && mv '" +
                               archive + "' '" + scratch / "samples.tar.bz2" + "'");
            medium = scratch / "medium/cdinst.dat";
        }
        const std::string root = installSample(scratch, "root", medium, failedRun ? 1 : 0);
        ASSERT_NE(std::string::npos, listing(root).find("SetupFiles/.example.his"));
        if (failedRun) {
            std::string history = trinst_test::readFile(root + "/Example/SetupFiles/.example.his");
            ASSERT_NE(std::string::npos, history.find("Package \"shared\" Installed\n")) << history;
            ASSERT_NE(std::string::npos, history.find("Failed \"samples\"\n")) << history;
            media::Medium::run("mv '" + scratch / "samples.tar.bz2" + "' '" + archive + "'");
        }

        gui::ProgramResult r = gui::runDriven(
            {TRINST_SETUP, "-noroot", "-from", medium, "-dest", root},
            "wait \"TREVALIS Example Product setup\"\n"
            "click *pbMaintenanceRemoveall\n"
            "answer \"Remove all files - are you sure ?\" \"Yes\"\n"
            "wait *mbViewlog\n"
            "shot setup_remove_all_viewlog *mbViewlog\n"
            "clickbox *mbViewlog ok\n"
            "answer \"Setup completed\" \"OK\"\n");
        EXPECT_EQ(r.status, 0) << r.err << r.report;
        EXPECT_EQ(r.report, "box: Remove all files - are you sure ? [Yes|No|-]\n"
                            "box: Setup completed successfully\n [OK|-|-]\n");
        // Only directories, the log and what the stand-in registry tools wrote
        // for themselves are left: the run's lock went with the installation.
        std::string files, line;
        std::istringstream left(listing(root));
        while (std::getline(left, line))
            if (line.compare(0, 2, "d ") != 0)
                files += line.substr(line.rfind(' ') + 1) + "\n";
        EXPECT_EQ(files, "./Example/Application/registry\n./Example/Application/cmdreg.log\n"
                         "./Example/SetupFiles/setup.log\n");
        EXPECT_NE(std::string::npos,
                  trinst_test::readFile(root + "/Example/SetupFiles/setup.log").find("Removing All Files"));
    }
}

// Remove all that can't remove one of the installed files (it was made
// immutable, and with it its second name, a hard link) says so in a
// question for each, and answered Yes goes on: the closing
// box says it did not complete, the status is 1, the file stays and the
// history still names its package, so the next start finds the
// installation again.
TEST(Setup, RemoveAllThatLeavesAFileSaysSo)
{
    trinst_test::ScratchDir scratch;
    const std::string medium = kSampleMedium, root = installSample(scratch);
    const std::string stuck = root + "/Example/README.txt";
    opstest::Immutable immutable;
    if (!immutable.set(stuck))
        GTEST_SKIP() << "the file system can't make files immutable here";
    gui::ProgramResult r = gui::runDriven(
        {TRINST_SETUP, "-noroot", "-from", medium, "-dest", root},
        "wait \"TREVALIS Example Product setup\"\n"
        "click *pbMaintenanceRemoveall\n"
        "answer \"Remove all files - are you sure ?\" \"Yes\"\n"
        "answer \"Can't remove\" \"Yes\" setup_remove_all_cant_remove\n"
        "answer \"Can't remove\" \"Yes\"\n"
        "wait *mbViewlog\n"
        "clickbox *mbViewlog ok\n"
        "answer \"Setup did not complete\" \"OK\"\n");
    EXPECT_EQ(r.status, 1) << r.err << r.report;
    EXPECT_EQ(r.report, "box: Remove all files - are you sure ? [Yes|No|-]\n"
                        "box: Can't remove " + stuck + ": Operation not permitted\n"
                        "Do you wish to continue? [Yes|No|-]\n"
                        "box: Can't remove " + root + "/Example/./README: Operation not permitted\n"
                        "Do you wish to continue? [Yes|No|-]\n"
                        "box: Setup did not complete successfully\n [OK|-|-]\n");
    EXPECT_TRUE(trinst_test::exists(stuck));
    std::string history = trinst_test::readFile(root + "/Example/SetupFiles/.example.his");
    EXPECT_EQ(std::string::npos, history.find("Package \"docs\"")) << history;
    EXPECT_NE(std::string::npos, history.find("Package \"program\" Installed\n")) << history;
}

// The sample medium installed by the command line: maintenance,
// Add/Remove..., one suite cleared and Continue remove it through the
// progress dialog and the closing boxes, status 0. The next start shows the
// suite unchecked, and checking it installs it again.
TEST(Setup, AddRemoveRemovesASuiteAndAddsItBack)
{
    trinst_test::ScratchDir scratch;
    const std::string medium = kSampleMedium, root = installSample(scratch);
    const std::string home = scratch / "root-home", dest = root + "/Example";
    ASSERT_TRUE(trinst_test::exists(dest + "/samples/colors.dat"));
    const std::string samples = "*rcCustomOptions.foCustomOptionsItem[3]";
    auto change = [&](const char *shot) {
        return "wait \"TREVALIS Example Product setup\"\n"
               "click *pbMaintenanceAddRemove\n"
               "wait *mbCustom\n" +
               std::string(shot ? std::string("shot ") + shot + " *mbCustom\n" : "") +
               "say label " + samples + ".laCustomItemName\n"
               "say toggle " + samples + ".tbCustomItem\n"
               "click " + samples + ".tbCustomItem\n"
               "say label *laCustomRequiredValue1\n"
               "say label *laCustomAvailableValue1\n"
               "clickbox *mbCustom ok\n"
               "wait *mbViewlog 30000\n"
               "clickbox *mbViewlog ok\n"
               "answer \"Setup completed successfully\" \"OK\"\n";
    };
    std::vector<std::string> args = {TRINST_SETUP, "-noroot", "-from", medium, "-dest", root};
    std::string row = "label " + samples + ".laCustomItemName: Samples\ntoggle " + samples +
                      ".tbCustomItem: ";
    gui::ProgramResult removed = gui::runDriven(args, change("setup_custom_maintenance"),
                                                {"HOME=" + home});
    EXPECT_EQ(removed.status, 0) << removed.err << removed.report;
    EXPECT_EQ(removed.report, row + "on\nlabel *laCustomRequiredValue1: 0\n"
                                    "label *laCustomAvailableValue1: 1\n"
                                    "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_FALSE(trinst_test::exists(dest + "/samples/colors.dat"));
    EXPECT_TRUE(trinst_test::exists(dest + "/doc/guide.txt"));
    EXPECT_EQ(std::string::npos, trinst_test::readFile(dest + "/SetupFiles/.example.his")
                                     .find("\"samples\""));

    gui::ProgramResult added = gui::runDriven(args, change(nullptr), {"HOME=" + home});
    EXPECT_EQ(added.status, 0) << added.err << added.report;
    EXPECT_EQ(added.report, row + "off\nlabel *laCustomRequiredValue1: 1\n"
                                  "label *laCustomAvailableValue1: 0\n"
                                  "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_TRUE(trinst_test::exists(dest + "/samples/colors.dat"));
    EXPECT_NE(std::string::npos, trinst_test::readFile(dest + "/SetupFiles/.example.his")
                                     .find("\"samples\""));
}

// Every regular file below dir with its content, the root's own path in it
// written "<root>" and the log's time "<time>": what two installations of
// one medium into two roots have alike.
std::string contents(const std::string &dir)
{
    std::string text, line;
    std::istringstream entries(listing(dir));
    while (std::getline(entries, line)) {
        if (line.compare(0, 2, "f ") != 0)
            continue;
        std::string path = line.substr(line.rfind(' ') + 1);
        std::string content = trinst_test::readFile(dir + "/" + path);
        for (size_t at; (at = content.find(dir)) != std::string::npos;)
            content.replace(at, dir.size(), "<root>");
        size_t banner = content.find("Log File created on ");
        if (banner != std::string::npos)
            content.replace(banner + 20, content.find(' ', banner + 20) - banner - 20, "<time>");
        text += "== " + path + "\n" + content;
    }
    return text;
}

// The road of a first installation through the real program on the sample
// medium: welcome, licence, destination, main choice, the custom options
// with every component, the run's view-log dialog and closing box, status
// 0. The installation is the command line's: the same files, modes and
// sizes, the same history file, log and toolchest line but for the root's
// name and the log's time. The next start opens the maintenance dialog.
TEST(Setup, WizardInstallsTheSampleMediumAsTheCommandLineDoes)
{
    trinst_test::ScratchDir scratch;
    const std::string medium = kSampleMedium, cli = installSample(scratch, "cli");
    const std::string gui = scratch / "gui", home = scratch / "gui-home";
    media::Medium::run("mkdir -p '" + home + "'");
    const std::string samples = "*rcCustomOptions.foCustomOptionsItem[3]";
    const std::vector<std::string> args = {TRINST_SETUP, "-noroot", "-from", medium, "-dest", gui};
    gui::ProgramResult r = gui::runDriven(
        args,
        "wait *mbWelcome\n"
        "shot setup_welcome *mbWelcome\n"
        "say title *mbWelcome\n"
        "say label *laWelcomeTop\n"
        "clickbox *mbWelcome ok\n"
        "wait *mbEULA\n"
        "shot setup_licence *mbEULA\n"
        "say title *mbEULA\n"
        "say text *txEULA\n"
        "clickbox *mbEULA ok\n"
        "wait *mbChangeDestination\n"
        "shot setup_destination *mbChangeDestination\n"
        "say title *mbChangeDestination\n"
        "say text *tfChangeDestination\n"
        "clickbox *mbChangeDestination ok\n"
        "wait *mbMainDlg\n"
        "shot setup_main_dialog *mbMainDlg\n"
        "say title *mbMainDlg\n"
        "say label *laMainDlg1Product\n"
        "say label *laMainDlg2Product\n"
        "say label *laMainDlg3Product\n"
        "say label *laMainDlg3Description\n"
        "click *pbMainDlg1\n"
        "wait *mbCustom\n"
        "click *pbCustomDescriptionItem\n"
        "shot setup_custom *mbCustom\n"
        "say title *mbCustom\n"
        "say label " + samples + ".laCustomItemName\n"
        "say toggle " + samples + ".tbCustomItem\n"
        "clickbox *mbCustom ok\n"
        "wait *mbViewlog 30000\n"
        "shot setup_viewlog *mbViewlog\n"
        "clickbox *mbViewlog ok\n"
        "answer \"Setup completed\" \"OK\" setup_closing\n",
        {"HOME=" + home});
    EXPECT_EQ(r.status, 0) << r.err << r.report;
    const std::string title = "TREVALIS Example Product setup";
    EXPECT_EQ(r.report, "title *mbWelcome: " + title + "\n"
                        "label *laWelcomeTop: Welcome to the \"TREVALIS Example Product\" setup "
                        "program.\n"
                        "title *mbEULA: End User License Agreement\n"
                        "text *txEULA: " + trinst_test::readFile(medium.substr(0, medium.rfind('/')) +
                                                                 "/SetupFiles/eula.txt") + "\n"
                        "title *mbChangeDestination: " + title + "\n"
                        "text *tfChangeDestination: " + gui + "/\n"
                        "title *mbMainDlg: " + title + "\n"
                        "label *laMainDlg1Product: Custom\n"
                        "label *laMainDlg2Product: Typical\n"
                        "label *laMainDlg3Product: Program\n"
                        "label *laMainDlg3Description: The program alone, without manuals and "
                        "samples\n"
                        "title *mbCustom: " + title + "\n"
                        "label " + samples + ".laCustomItemName: Samples\n"
                        "toggle " + samples + ".tbCustomItem: on\n"
                        "box: Setup completed successfully\n [OK|-|-]\n");
    std::string installed = listing(gui);
    EXPECT_NE(std::string::npos, installed.find("./Example/samples/colors.dat")) << installed;
    EXPECT_EQ(installed, listing(cli));
    EXPECT_EQ(contents(gui), contents(cli));
    EXPECT_EQ(trinst_test::readFile(gui + "/Example/SetupFiles/.example.his"),
              trinst_test::readFile(cli + "/Example/SetupFiles/.example.his"));
    auto toolchest = [](const std::string &root) {
        std::string text = trinst_test::readFile(root + "-home/.auxchestrc");
        return text.replace(text.find(root), root.size(), "<root>");
    };
    EXPECT_EQ(toolchest(gui), toolchest(cli));

    gui::ProgramResult again = gui::runDriven(
        args, "wait *mbMaintenance\nsay label *laMaintenanceWelcome\n" + std::string(kLeave),
        {"HOME=" + home});
    EXPECT_EQ(again.status, 10) << again.err << again.report;
    EXPECT_EQ(again.report.substr(0, again.report.find('\n') + 1),
              "label *laMaintenanceWelcome: Welcome to the TREVALIS Example Product installation "
              "maintenance program.\n");
}

// "No" to the maintenance question over an earlier installation, then
// another folder, made on request: the installation there installs every
// selected component, from the medium, not from the source the earlier
// installation's history names; the progress dialog shows on the way.
TEST(Setup, DecliningMaintenanceInstallsEverythingIntoAnotherFolder)
{
    std::string body = media::packages();
    media::Medium m;
    const std::string hold = m.scratch / "hold", oldSource = m.scratch / "old source";
    const std::string other = m.scratch / "other/place";
    const std::string record = "\"record\" \"run_record.so\" \"core\"";
    body.replace(body.find(record), record.size(),
                 "\"record_hold\" \"run_record.so\" \"3 0 " + hold + "\"");
    m.write(body + "ConfigBegin\n1 MainDlg \"Setup\" \"\" \"\" 2\n"
                   "2 CusDlg \"Custom\" \"\" \"\" 1 10 11 12\n3 CusDlg \"Typical\" \"\" \"\" 1 10 11\n"
                   "10 Suite \"Base\" \"\" \"\" 1\n11 Suite \"Docs\" \"\" \"\" 1\n"
                   "12 Suite \"Extra\" \"\" \"\" 1\nConfigEnd\n");
    media::Medium::run("mkdir -p '" + oldSource + "'");
    m.plantHistory({"core", "docs"});
    media::Medium::run("sed -i '4s|.*|" + oldSource + "|' '" + m.dest + "/SetupFiles/.small.his'");
    const std::string chooser = "*fsbChangeDestinationSelection";
    gui::ProgramResult r = gui::runDriven(
        {TRINST_SETUP, "-noroot", "-from", m.cdinst(), "-dest", m.scratch / "first"},
        kToDestination +
            "click *mbChangeDestination*pushButton\n"
            "wait " + chooser + "\n"
            "click " + chooser + "*Text\n"
            "key ctrl+slash\n"
            "type \"" + m.root + "\"\n"
            "key Return\n"
            "answer \"Previous installation found\" \"No\"\n"
            "boxgone \"Previous installation found\"\n"
            "wait " + chooser + "\n"
            "click " + chooser + "*Text\n"
            "key ctrl+slash\n"
            "type \"" + other + "\"\n"
            "key Return\n"
            "answer \"does not exist\" \"Yes\"\n"
            "gone " + chooser + "\n"
            "say text *tfChangeDestination\n"
            "clickbox *mbChangeDestination ok\n"
            "wait *mbMainDlg\n"
            "click *pbMainDlg1\n"
            "wait *mbCustom\n"
            "clickbox *mbCustom ok\n"
            "wait *mbProgress 30000\n"
            "shot setup_progress *mbProgress\n"
            "touch " + hold + "\n"
            "wait *mbViewlog 30000\n"
            "clickbox *mbViewlog ok\n"
            "answer \"Setup completed\" \"OK\"\n",
        {});
    EXPECT_EQ(r.status, 0) << r.err << r.report;
    EXPECT_EQ(r.report, "box: Previous installation found.\nDo you want to run setup in "
                        "maintenance mode ? [Yes|No|-]\n"
                        "box: The destination folder:\n'" + other + "'\ndoes not exist. Do you "
                        "want to create it? [Yes|No|-]\n"
                        "text *tfChangeDestination: " + other + "/\n"
                        "box: Setup completed successfully\n [OK|-|-]\n");
    const std::string dest = other + "/SmallProd";
    EXPECT_EQ(trinst_test::readFile(dest + "/bin/tool"), "tool\n");
    EXPECT_EQ(trinst_test::readFile(dest + "/guide"), "guide\n");
    EXPECT_EQ(trinst_test::readFile(dest + "/extra"), "extra\n");
    std::string history = trinst_test::readFile(dest + "/SetupFiles/.small.his");
    EXPECT_EQ(history.substr(0, history.find("Package")),
              "HistoryFileVersion 2\nSmall Product\n3\n" + m.dir + "\n");
    EXPECT_NE(std::string::npos, history.find("Package \"docs\" Installed")) << history;
    // The earlier installation is as it was.
    EXPECT_FALSE(trinst_test::exists(m.dest + "/bin/tool"));
}

// A module whose unload code reads the first suite's name and looks
// configuration 2 up through the program: the check after
// reading unloads it before there is a setup description, the installer
// child's end and the installer's own end with the record whole. The run
// ends as finished: its closing box, its history, status 0.
TEST(Setup, AModulesUnloadCodeFindsTheSetupDescriptionWhole)
{
    std::string body = media::packages();
    const std::string record = "Function \"record\" \"run_record.so\" \"core\"\n";
    body.insert(body.find(record) + record.size(), "Function \"noop\" \"unload_reader.so\" \"\"\n");
    media::Medium m;
    m.write(body + "ConfigBegin\n1 MainDlg \"Setup\" \"\" \"\" 2\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
                   "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
    media::Medium::run("cp '" TRINST_FIXTURE_BUILD_DIR "/modules/unload_reader.so' '" + m.dir +
                       "/SetupFiles/'");
    const std::string unload = m.scratch / "unload";
    gui::ProgramResult r = gui::runDriven(
        m.args(),
        kToDestination + "clickbox *mbChangeDestination ok\n"
                         "wait *mbMainDlg\n"
                         "click *pbMainDlg1\n"
                         "wait *mbCustom\n"
                         "clickbox *mbCustom ok\n"
                         "wait *mbViewlog 30000\n"
                         "clickbox *mbViewlog ok\n"
                         "answer \"Setup completed\" \"OK\"\n",
        {"UNLOAD_RECORD=" + unload});
    EXPECT_EQ(r.status, 0) << r.err << r.report;
    EXPECT_EQ(r.report, "box: Setup completed successfully\n [OK|-|-]\n");
    std::string history = trinst_test::readFile(m.dest + "/SetupFiles/.small.his");
    EXPECT_NE(std::string::npos, history.find("Package \"core\" Installed")) << history;
    std::vector<std::string> read;
    std::istringstream lines(trinst_test::readFile(unload));
    for (std::string line; std::getline(lines, line);)
        read.push_back(line);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{"no setup description", "suite Base config 2 1",
                                              "suite Base config 2 1"}));
}

// A setup description that can't be read, or has no packages to size,
// says so in its box, whose OK ends the start with 1.
TEST(Setup, UnusableSetupDescriptionShowsItsBoxAndEndsWithOne)
{
    struct Case {
        const char *name, *text, *box;
    };
    static const Case cases[] = {
        {"missing", nullptr, "Error reading setup configuration file"},
        {"broken header", "SetupVersion 1\nProductVersion 3\n", "Error reading setup configuration file"},
        {"no packages", "", "Error during initialization of size calculation"},
    };
    for (const Case &c : cases) {
        media::Medium m("");
        if (!c.text)
            std::remove(m.cdinst().c_str());
        else if (*c.text)
            trinst_test::writeFile(m.cdinst(), c.text);
        std::string shot = std::string("setup_error_") + (c.text ? (*c.text ? "broken" : "sizes") : "missing");
        gui::ProgramResult r = gui::runDriven(
            m.args(), "answer \"" + std::string(c.box) + "\" \"OK\" " + shot + "\n");
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err << r.report;
        std::string expected = std::string("box: ") + c.box;
        if (std::string(c.box).find("reading") != std::string::npos)
            expected += "\n<" + m.cdinst() + ">\nPlease make sure to run the setup directly from the CDROM";
        EXPECT_EQ(r.report, expected + " [OK|-|-]\n") << c.name;
    }
}

// An earlier installation whose history names as its source a folder that
// resolves to a name holding a newline (every copy line and the next
// history would carry it): the start says so in a box and ends with 1,
// leaving the installation as it was.
TEST(Setup, AHistorySourceHoldingANewlineEndsTheStart)
{
    media::Medium m(media::packages() + kConfigs);
    m.plantHistory({"core", "docs"});
    const std::string named = m.scratch / "a\nb", link = m.scratch / "source";
    media::Medium::run("mkdir -p '" + named + "' && ln -s '" + named + "' '" + link + "'");
    media::Medium::run("sed -i '4s|.*|" + link + "|' '" + m.dest + "/SetupFiles/.small.his'");
    const std::string before = trinst_test::readFile(m.dest + "/SetupFiles/.small.his");
    gui::ProgramResult r = gui::runDriven(
        m.args(), "answer \"holds a newline\" \"OK\" setup_history_source_newline\n");
    EXPECT_EQ(r.status, 1) << r.err << r.report;
    EXPECT_EQ(r.report, "box: Error: the source directory holds a newline [OK|-|-]\n");
    EXPECT_EQ(before, trinst_test::readFile(m.dest + "/SetupFiles/.small.his"));
}

// Another user's history where the earlier installation's record belongs
// (their product folder and SetupFiles, a history naming their medium):
// the start shows the line that names the file and its owner in its box
// and ends with 1, the destination as it was and their medium unread.
TEST(Setup, AnotherUsersHistoryEndsTheStart)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    media::Medium m(media::packages() + kConfigs);
    media::Medium theirs;
    m.plantHistory({});
    const std::string history = m.dest + "/SetupFiles/.small.his";
    media::Medium::run("printf 'HistoryFileVersion 2\\nSmall Product\\n3\\n%s\\nFailed \"core\"\\n' '" +
                       theirs.dir + "' > '" + history + "' && chown -R 65534:65534 '" + m.dest +
                       "' '" + theirs.dir + "'");
    const std::string before = listing(m.dest);
    const std::string message = "Error: " + history +
                                " is not the installer's own history file: another user's file, "
                                "owner nobody";
    gui::ProgramResult r = gui::runDriven(
        m.args(), "answer \"not the installer's own\" \"OK\" setup_foreign_history\n");
    EXPECT_EQ(r.status, 1) << r.err << r.report;
    EXPECT_EQ(r.report, "box: " + message + " [OK|-|-]\n");
    EXPECT_EQ(before, listing(m.dest));
    EXPECT_EQ("HistoryFileVersion 2\nSmall Product\n3\n" + theirs.dir + "\nFailed \"core\"\n",
              trinst_test::readFile(history));
    EXPECT_FALSE(trinst_test::exists(m.record)) << trinst_test::readFile(m.record);
}

// The root destination of the graphical start: -dest (or the default)
// unless the setup description names one, which wins. Where it holds the
// earlier installation the maintenance dialog comes; otherwise the welcome
// page, and after it the destination page shows the root.
TEST(Setup, RootDestinationDecidesTheFirstPage)
{
    struct Case {
        const char *name;
        bool installDirectoryLine, installDirectoryHoldsIt, destGiven, destHoldsIt;
        bool maintenance;
    };
    static const Case cases[] = {
        {"-dest holds it", false, false, true, true, true},
        {"-dest holds none", false, false, true, false, false},
        {"InstallDirectory holds it, -dest not", true, true, true, false, true},
        {"InstallDirectory holds none, -dest does", true, false, true, true, false},
        {"default root", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        // The medium's root holds the installation, `empty` none.
        trinst_test::ScratchDir other;
        std::string empty = other.path();
        media::Medium m;
        std::string holds = m.root;
        std::string named = c.installDirectoryHoldsIt ? holds : empty;
        m.write(media::packages() + kConfigs,
                c.installDirectoryLine ? "InstallDirectory " + named + "\n" : "");
        m.plantHistory({"core", "docs"});
        std::vector<std::string> args = {TRINST_SETUP, "-noroot", "-from", m.cdinst()};
        if (c.destGiven) {
            args.push_back("-dest");
            args.push_back(c.destHoldsIt ? holds : empty);
        }
        std::string shown = c.installDirectoryLine ? named + "/"
                            : c.destGiven          ? (c.destHoldsIt ? holds : empty) + "/"
                                                   : "/usr/Trevalis/";
        std::string script = c.maintenance ? std::string("wait \"Small Product setup\"\n") + kLeave
                                           : kToDestination + "say text *tfChangeDestination\n" +
                                                 kLeaveDestination;
        gui::ProgramResult r = gui::runDriven(args, script);
        EXPECT_EQ(r.status, 10) << c.name << ": " << r.err << r.report;
        if (!c.maintenance) {
            EXPECT_EQ(r.report, "text *tfChangeDestination: " + shown + "\n" + kExitBoxes) << c.name;
        }
    }
}

// Add/Remove... is insensitive exactly when configuration 2 is a custom
// dialog whose only entry is a suite; a sensitive one opens the custom
// options dialog (whose Cancel comes back), or says in a box that there is
// nothing to choose from.
TEST(Setup, AddRemoveIsInsensitiveOnlyForASingleSuite)
{
    enum Outcome { kInsensitive, kOpens, kNone };
    struct Case {
        const char *name, *configs;
        Outcome outcome;
    };
    static const Case cases[] = {
        {"one suite entry", "2 CusDlg \"Custom\" \"\" \"\" 1 10\n", kInsensitive},
        {"one custom dialog entry", "2 CusDlg \"Custom\" \"\" \"\" 1 20\n20 CusDlg \"More\" \"\" \"\" 1 30\n",
         kOpens},
        {"two entries", "2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n", kOpens},
        {"configuration 2 a suite", "2 Suite \"Base\" \"\" \"\" 1\n", kNone},
        {"no configuration 2", "", kNone},
        {"first entry names nothing", "2 CusDlg \"Custom\" \"\" \"\" 1 50\n", kOpens},
    };
    for (const Case &c : cases) {
        media::Medium m(media::packages() + "ConfigBegin\n" + c.configs +
                        "10 Suite \"Base\" \"\" \"\" 1\n11 Suite \"Docs\" \"\" \"\" 1\n"
                        "30 Suite \"Docs\" \"\" \"\" 1\nConfigEnd\n");
        m.plantHistory({"core"});
        std::string script = "wait \"Small Product setup\"\nclick *pbMaintenanceAddRemove\n";
        if (c.outcome == kOpens)
            script += "wait *mbCustom\nclickbox *mbCustom cancel\nwait *mbMaintenance\n";
        else if (c.outcome == kNone)
            script += "answer \"offers no components\" \"OK\"\nboxgone \"offers no components\"\n";
        else
            script += "pause 400\nshells\n";
        gui::ProgramResult r = gui::runDriven(m.args(), script + kLeave);
        EXPECT_EQ(r.status, 10) << c.name << ": " << r.err << r.report;
        if (c.outcome == kNone) {
            EXPECT_NE(std::string::npos, r.report.find("offers no components")) << c.name << ": " << r.report;
        } else {
            EXPECT_EQ(std::string::npos, r.report.find("Trevalis Message\" on screen"))
                << c.name << ": " << r.report;
        }
    }
}

// The environment main prepares, as a module sees it in the graphical
// start (its size query runs while the start computes the sizes): an empty
// LD_LIBRARY_PATH, the fixed PATH, and the two settings, which an empty
// value turns on (debug) or empties (the redirection).
TEST(Setup, EnvironmentIsPreparedForTheGraphicalRun)
{
    struct Case {
        std::vector<std::string> env;
        const char *debug, *redirect;
    };
    static const Case cases[] = {
        {{"LD_LIBRARY_PATH=/nowhere"}, "TR_instDebug=0", "TR_instRedirect=[> /dev/null]"},
        {{"LD_LIBRARY_PATH=/nowhere", "TRINST_DEBUG_MODE=", "TRINST_REDIRECT="}, "TR_instDebug=1",
         "TR_instRedirect=[]"},
    };
    for (const Case &c : cases) {
        media::Medium m;
        std::string out = m.scratch / "env.out";
        m.write("Package \"env\" \"\"\nFunction \"writeEnvironment\" \"valid_env.so\" \"" + out + "\"\n");
        gui::ProgramResult r = gui::runDriven(m.args(), kLeaveWelcome, c.env);
        EXPECT_EQ(r.status, 10) << r.err << r.report;
        EXPECT_EQ(trinst_test::readFile(out),
                  "LD_LIBRARY_PATH=[]\n"
                  "PATH=/usr/local/sbin:/usr/sbin:/sbin:/bin:/sbin:/usr/bin:/usr/sbin:/usr/local/bin:"
                  "/usr/local/sbin:/usr/bin/X11:/usr/X11R6/bin:/root/bin\n" +
                      std::string(c.debug) + "\n" + c.redirect + "\n");
    }
}

// Under the user's language, German here (its numbers have a decimal
// comma), the real program writes its sizes in the C form ("65.24 GB"):
// the destination page's free space, and on the custom options dialog the
// space required and available and each component's size.
TEST(Setup, SizesKeepTheirDecimalPointUnderTheUserLanguage)
{
    trinst_test::ScratchDir scratch;
    const std::string items = "*rcCustomOptions.foCustomOptionsItem";
    std::string script = kToDestination + "shot setup_destination_de_DE *mbChangeDestination\n"
                                          "say label *laChangeDestinationAvailableSpace\n"
                                          "clickbox *mbChangeDestination ok\n"
                                          "wait *mbMainDlg\nclick *pbMainDlg1\nwait *mbCustom\n"
                                          "shot setup_custom_de_DE *mbCustom\n"
                                          "say label *laCustomRequiredValue\n"
                                          "say label *laCustomAvailableValue\n";
    for (int i = 1; i <= 3; ++i)
        script += "say label " + items + "[" + std::to_string(i) + "].laCustomItemSize\n";
    script += "clickbox *mbCustom cancel\nwait *mbMainDlg\nclickbox *mbMainDlg cancel\n" +
              kConfirmExit;
    gui::ProgramResult r = gui::runDriven(
        {TRINST_SETUP, "-noroot", "-from", kSampleMedium, "-dest", scratch / "root"}, script,
        {"HOME=" + scratch.path(), "LOCPATH=" TRINST_TEST_LOCPATH, "LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(r.status, 10) << r.err << r.report;
    std::istringstream report(r.report);
    std::string line, sizes;
    const std::regex size(".*: *[0-9]+\\.[0-9][0-9] [KMG]B");
    while (std::getline(report, line))
        if (line.compare(0, 6, "label ") == 0)
            sizes += std::regex_match(line, size) ? "." : "[" + line + "]";
    EXPECT_EQ(sizes, "......") << r.report;
}

}  // namespace
