// Whole graphical runs: TR_instMoveFiles from a page, the installer child
// with its own windows, the progress dialog following it, the questions
// about error lines and Cancel, the registry notice and the closing dialogs,
// on small media of their own. Gates of the recording module hold the child
// where a test wants to look.
#include <gtest/gtest.h>

#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "Maintenancecr.h"
#include "ProgressCB.h"
#include "Progresscr.h"
#include "TRinst.h"
#include "TRinstCommandLine.h"
#include "TRinstFileOper_testutil.h"
#include "TRinstGraphicalRun.h"
#include "TRinstHistory.h"
#include "TRinstLogfile.h"
#include "TRinstParse.h"
#include "TRinstSize.h"
#include "gui_harness.h"
#include "lock_holder.h"
#include "progress_probe.h"

namespace {

using opstest::exists;
using opstest::readFile;

const char *kTools[] = {"mainwin/mw/bin-i86_linux/mwperl", "mainwin/mw/scripts/mwgeneric.pl",
                        "mainwin/mw/bin-linux_optimized/regkey", "bin/cmdreg"};

// A medium in a scratch folder: MEDIUM, ROOT, DEST, GATES and OTHER in the
// package lines stand for its folders.
struct Medium {
    opstest::Scratch scratch;
    std::string medium = scratch / "medium", root = scratch / "root",
                dest = scratch / "root/Small/", gates = scratch / "gates",
                other = scratch / "other";

    Medium(const std::string &header, const std::string &packages)
    {
        for (const std::string &dir : {medium + "/SetupFiles", gates, other, medium + "/files"})
            mkdirs(dir);
        run("cp '" TRINST_FIXTURE_BUILD_DIR "/modules/run_record.so' '" + medium + "/SetupFiles/'");
        file("files/one", 40000);
        file("files/two", 40000);
        opstest::writeFile(other + "/two.dat", "two from the other folder\n");
        opstest::writeFile(other + "/three.dat", "three\n");
        std::string text = "SetupVersion 1\nProductName Small Product\nProductVersion 3\n"
                           "ProductDirectory Small\nLogFile setup.log\nHistoryFile small\n" +
                           header + packages;
        opstest::writeFile(medium + "/cdinst.dat", named(text));
    }

    static void run(const std::string &command)
    {
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    }
    static void mkdirs(const std::string &dir) { run("mkdir -p '" + dir + "'"); }
    void file(const std::string &name, size_t size)
    {
        opstest::writeFile(medium + "/" + name, std::string(size, 'x'));
    }
    std::string named(std::string text) const
    {
        for (auto [from, to] : {std::pair<std::string, std::string>{"MEDIUM", medium},
                                {"ROOT", root}, {"DEST", dest}, {"GATES", gates},
                                {"OTHER", other}})
            for (size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), to);
        return text;
    }

    // Copy lines installing the stand-ins of the product's registry tools.
    std::string tools()
    {
        std::string lines;
        for (const char *tool : kTools) {
            std::string src = std::string(TRINST_SOURCE_DIR "/tests/fixtures/tools/Application/") + tool;
            mkdirs(medium + "/tools/" + std::string(tool).substr(0, std::string(tool).rfind('/')));
            run("cp '" + src + "' '" + medium + "/tools/" + tool + "'");
            lines += "Copy \"tools/" + std::string(tool) + "\" \"Application/" + tool + "\" " +
                     std::to_string(readFile(src).size()) + " 0755 0 0\n";
        }
        return lines;
    }

    std::string gate(const std::string &name) const { return gates + "/" + name; }
    bool reached(const std::string &name) const { return exists(gate(name) + ".pid"); }
    void open(const std::string &name) const { opstest::writeFile(gate(name), ""); }
    pid_t holder(const std::string &name) const
    {
        return static_cast<pid_t>(std::atoi(readFile(gate(name) + ".pid").c_str()));
    }
    std::string history() const { return dest + "SetupFiles/.small.his"; }
    std::string log() const { return readFile(dest + "SetupFiles/setup.log"); }

    // In the run's process: the command line as setup takes it, the setup
    // description read, the root destination set and the sizes computed.
    void load() const
    {
        std::string from = medium + "/cdinst.dat";
        char program[] = "setup", noroot[] = "-noroot", fromOption[] = "-from",
             destOption[] = "-dest";
        std::string rootCopy = root;
        char *args[] = {program, noroot, fromOption, &from[0], destOption, &rootCopy[0], nullptr};
        char *setupPath = nullptr, *destination = nullptr;
        TR_instProcessArgs(6, args, &setupPath, &destination);
        free(setupPath);
        free(destination);
        CDInstPtr = TR_instReadCDinst(from.c_str(), nullptr);
        if (CDInstPtr == nullptr) gui::fail("the medium does not parse");
        free(CDInstPtr->pInstallDirectory);
        CDInstPtr->pInstallDirectory = strdup(root.c_str());
        TR_instSetSizes(CDInstPtr);
    }

    // The first installation of configuration 3 by the command line.
    void installByCommandLine() const
    {
        std::string command = std::string("HOME='") + scratch.path() + "' '" TRINST_SETUP
                              "' -cmdline -noroot -from '" + medium + "/cdinst.dat' -dest '" +
                              root + "' > /dev/null 2>&1";
        int status = std::system(command.c_str());
        EXPECT_EQ(0, status) << command;
    }
};

// The page the run starts from, as the custom dialog's Continue does.
Widget startPage(Widget main)
{
    Widget shell = XtVaCreatePopupShell("dsStart", xmDialogShellWidgetClass, main, nullptr);
    Widget box = XtVaCreateManagedWidget("mbStart", xmMessageBoxWidgetClass, shell, nullptr);
    return box;
}

// Starts the run of configuration id from a page and follows it; the
// process ends in the run.
[[noreturn]] void runFromPage(gui::App &app, int id)
{
    TR_InstConfigList *config = TR_instGetConfigFromId(CDInstPtr, id);
    if (config->iType == TR_CONFIG_SUITE)
        config->trSelected = 1;
    Widget page = startPage(app.main);
    gui::say("moved %d", TR_instMoveFiles(page, config));
    XtAppMainLoop(app.context);
    gui::fail("the run returned to the main loop's end");
}

std::string action()
{
    return mbProgress != nullptr ? gui::label(laProgressAction) : "(no dialog)";
}

std::string file()
{
    return gui::label(laProgressDestination);
}

// The one medium of the first installation: the registry tools, a gate
// before any file (pass 2), one at about half (pass 3), one in the
// registry pass (4).
std::string firstPackages(Medium &m)
{
    return "Package \"core\" \"Program\"\n" + m.tools() +
           "Function \"record_hold\" \"run_record.so\" \"2 0 GATES/start\"\n"
           "Copy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
           "Function \"record_wait\" \"run_record.so\" \"GATES/half\"\n"
           "Copy \"files/two\" \"bin/two\" 40000 0644 0 0\n"
           "RegData \"HKEY_LOCAL_MACHINE\" \"Software\\Small\" \"Path\" \"%dbin\"\n"
           "Function \"record_hold\" \"run_record.so\" \"4 0 GATES/registry\"\n"
           "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
           "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n";
}

}  // namespace

TEST(GraphicalRun, FirstInstallationFromShownDialogToTheClosingBox)
{
    Medium m("", "");
    opstest::writeFile(m.medium + "/cdinst.dat",
                       m.named(readFile(m.medium + "/cdinst.dat") + firstPackages(m)));
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        s.waitFor("*mbProgress");
        s.waitUntil("the start gate", [&m] { return m.reached("start"); });
        // The child's last line before the gate, once the parent has read it.
        s.waitUntil("the installing phase", [] { return action() == "Destination files:"; });
        s.then([] {
            gui::say("start: %s | %s | [%s] | %s", gui::title(mbProgress).c_str(), action().c_str(),
                     file().c_str(), gui::bar().c_str());
            gui::check(gui::find("*mbStart") == nullptr, "the page was not destroyed");
        });
        s.shotWindow("run_progress_start", "*mbProgress");
        s.then([&m] { m.open("start"); });
        s.waitUntil("the half gate", [&m] { return m.reached("half") && file() == m.dest + "bin/one"; });
        s.pause(200);
        s.then([] { gui::say("half: %s | %s | %s", action().c_str(), gui::bar().c_str(),
                               gui::textSides(50).c_str()); });
        s.shotWindow("run_progress_half", "*mbProgress");
        s.then([&m] { m.open("half"); });
        s.waitFor("*mbMessage");
        s.waitUntil("the registry gate", [&m] { return m.reached("registry"); });
        s.then([] {
            gui::say("registry: %s | progress dialog %s", gui::label("*mbMessage", XmDIALOG_MESSAGE_LABEL).c_str(),
                     gui::find("*mbProgress") ? "left" : "gone");
        });
        s.shotWindow("run_registry_notice", "*mbMessage");
        s.then([&m] { m.open("registry"); });
        s.waitGone("*mbMessage");
        s.waitFor("*mbViewlog");
        s.then([&m] {
            // The child is done; the run's lock stays until the process ends.
            opstest::LockHolder other(m.dest);
            gui::say("lock during the closing dialogs: %s", other.held() ? "free" : "held");
        });
        s.shotWindow("run_viewlog", "*mbViewlog");
        s.click("*mbViewlog*pushButton");
        s.waitFor("*Interactive Message");
        s.then([] { gui::say("viewer: %s", gui::title(gui::need("*Interactive Message")).c_str()); });
        s.clickBox("*Interactive Message", XmDIALOG_OK_BUTTON);
        s.waitGone("*Interactive Message");
        s.clickBox("*mbViewlog", XmDIALOG_OK_BUTTON);
        s.answer("Setup completed", "OK", "run_completed_box");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "moved 0\n"
                     "start: Small Product setup | Destination files: | [] | ........\n"
                     "half: Destination files: | BBBB.... | light text on the bar, dark text beside it\n"
                     "registry: Updating the system registry | progress dialog gone\n"
                     "lock during the closing dialogs: held\n"
                     "viewer: " + m.dest + "SetupFiles/setup.log\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_EQ(std::string(40000, 'x'), readFile(m.dest + "bin/one"));
    EXPECT_EQ(std::string(40000, 'x'), readFile(m.dest + "bin/two"));
    EXPECT_EQ("-r\nHKEY_LOCAL_MACHINE\nSoftware\\Small\nPath\n" + m.dest + "bin\n--\n",
              readFile(m.dest + "Application/registry"));
    EXPECT_NE(std::string::npos, m.log().find("SETUP Log File created on")) << m.log();
    EXPECT_NE(std::string::npos, m.log().find("Installation Completed\n")) << m.log();
    EXPECT_NE(std::string::npos, readFile(m.history()).find("Package \"core\" Installed")) << readFile(m.history());
    EXPECT_TRUE(exists(m.dest + "cdinst.dat"));
}

namespace {

const char *kQuiet = "NoChestRC\nNoDisplayLog\n";

// Nothing failed silently in a process that ended in the run.
void expectNoFailedCheck(const gui::Result &r)
{
    EXPECT_EQ(std::string::npos, r.err.find("CHECK FAILED")) << r.err;
}

// A package whose copy into a directory fails with one error line, and a
// copy after it.
const char *kErrorPackages =
    "Package \"core\" \"\"\nMkdir \"bin\" 0755 0 0\n"
    "Copy \"files/one\" \"bin\" 40000 0644 0 0\n"
    "Copy \"files/two\" \"bin/two\" 40000 0644 0 0\n"
    "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
    "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n";

}  // namespace

// A package whose bzip2 archive is cut in half: its first stream ends
// between two entries, so that tar meets a clean end and only bunzip2 fails.
const char *kCutArchivePackages =
    "Package \"core\" \"\"\nUntarZ \"cut.tar.bz2\" 60000 \"doc/guide.txt\" 10 \"doc/big\" 50000\n"
    "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
    "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n";

// "Yes" to an error line: its text goes to the log, the run goes on, and
// its end says it did not complete; the history records the installation
// without the package that failed: a copy that fails, and an archive whose
// decompressor fails.
TEST(GraphicalRun, ErrorAnsweredYesGoesOnAndEndsAsFailed)
{
    struct Case {
        const char *packages;
        const char *error;  // DEST and MEDIUM stand for the folders
        const char *installed;  // a file the run installed after the error, or ""
        const char *shot;
    } cases[] = {
        {kErrorPackages, "Copyfile can't create file DESTbin", "DESTbin/two", "run_error_question"},
        {kCutArchivePackages, "Untar failed extracting MEDIUM/cut.tar.bz2", "",
         "run_archive_error_question"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        Medium m(kQuiet, c.packages);
        Medium::run("cd '" + m.medium + "' && mkdir -p stage/doc && echo guide > stage/doc/guide.txt && "
                    "head -c 50000 /dev/urandom > stage/doc/big && tar -C stage -cf cut.tar "
                    "doc/guide.txt doc/big && { head -c 1024 cut.tar | bzip2; tail -c +1025 cut.tar "
                    "| bzip2; } > two.bz2 && head -c $(($(stat -c %s two.bz2) / 2)) two.bz2 > cut.tar.bz2");
        const std::string error = m.named(c.error);
        gui::Result r = gui::run([&m, &error, &c] {
            m.load();
            gui::App app;
            gui::Script s;
            s.answer(error, "Yes", c.shot);
            s.answer("Setup did not complete", "OK", "run_failed_box");
            s.start();
            runFromPage(app, 10);
        });
        EXPECT_EQ(r.status, 1) << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ(r.out, "moved 0\nbox: " + error + "\nDo you wish to continue? [Yes|No|-]\n"
                         "box: Setup did not complete successfully\n [OK|-|-]\n");
        EXPECT_NE(std::string::npos, m.log().find("\n" + error + "\n")) << m.log();
        EXPECT_NE(std::string::npos, m.log().find("Error during the installation\n")) << m.log();
        if (*c.installed) {
            EXPECT_TRUE(exists(m.named(c.installed)));
        }
        EXPECT_EQ("HistoryFileVersion 2\nSmall Product\n3\n" + m.medium + "\nFailed \"core\"\n",
                  readFile(m.history()));
    }
}

// "No" ends the run: the child is killed, and a first installation leaves
// no history.
TEST(GraphicalRun, ErrorAnsweredNoEndsAFirstInstallationWithoutHistory)
{
    Medium m(kQuiet, kErrorPackages);
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        s.answer("Copyfile can't create file", "No");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nbox: Copyfile can't create file " + m.dest +
                         "bin\nDo you wish to continue? [Yes|No|-]\n");
    EXPECT_FALSE(exists(m.history()));
    EXPECT_FALSE(exists(m.history() + ".new")) << "the scratch history stays";
}

// A maintenance run that drops Base and adds Extra: the dialog says
// "Removing files:" while Base goes, then "Destination files:"; "No" to
// Extra's error keeps the history of before.
TEST(GraphicalRun, ErrorAnsweredNoInMaintenanceKeepsTheOldHistory)
{
    Medium m(kQuiet,
             "Package \"core\" \"\"\nCopy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
             "Function \"record_hold\" \"run_record.so\" \"2 1 GATES/remove\"\n"
             "Package \"extra\" \"\"\nMkdir \"xdir\" 0755 0 0\n"
             "Copy \"files/two\" \"xdir\" 40000 0644 0 0\n"
             "Suite \"Base\" core\nSuite \"Extra\" extra\nConfigBegin\n"
             "2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n3 CusDlg \"Typical\" \"\" \"\" 1 10\n"
             "10 Suite \"Base\" \"\" \"\" 1\n11 Suite \"Extra\" \"\" \"\" 1\nConfigEnd\n");
    m.installByCommandLine();
    std::string before = readFile(m.history());
    ASSERT_NE(std::string::npos, before.find("Package \"core\" Installed")) << before;
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        TR_InstConfigList *top = TR_instGetConfigFromId(CDInstPtr, 2);
        gui::check(TR_UpdateSuiteHistory(CDInstPtr, top, CDInstPtr->pSuiteList, m.dest.c_str(),
                                         CDInstPtr->pProductName, CDInstPtr->pProductVersion) == 1,
                   "no history read");
        mbMaintenance = app.main;  // the maintenance dialog was shown
        TR_instGetConfigFromId(CDInstPtr, 10)->trSelected = 0;
        TR_instGetConfigFromId(CDInstPtr, 11)->trSelected = 1;
        gui::Script s;
        s.waitFor("*mbProgress");
        s.waitUntil("the removal gate", [&m] { return m.reached("remove"); });
        s.waitUntil("the removing phase", [] { return action() == "Removing files:"; });
        s.then([&m] {
            gui::say("removal: %s", action().c_str());
            m.open("remove");
        });
        s.waitUntil("the error question", [] { return gui::messageBoxWith("Copyfile") != nullptr; });
        s.then([] { gui::say("question: %s", action().c_str()); });
        s.answer("Copyfile can't create file", "No");
        s.start();
        TR_InstConfigList *config = TR_instGetConfigFromId(CDInstPtr, 2);
        Widget page = startPage(app.main);
        gui::say("moved %d", TR_instMoveFiles(page, config));
        XtAppMainLoop(app.context);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nremoval: Removing files:\nquestion: Destination files:\n"
                     "box: Copyfile can't create file " + m.dest +
                     "xdir\nDo you wish to continue? [Yes|No|-]\n");
    EXPECT_EQ(before, readFile(m.history()));
    EXPECT_NE(std::string::npos, m.log().find("Running in Maintenance mode\n")) << m.log();
}

namespace {

// Two files that only the other folder holds, after one of the medium.
const char *kMissingPackages =
    "Package \"core\" \"\"\nCopy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
    "Copy \"two.dat\" \"bin/two.dat\" 26 0644 0 0\n"
    "Copy \"three.dat\" \"bin/three.dat\" 6 0644 0 0\n"
    "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
    "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n";

// The state of a process: 'T' stopped, 'S' or 'R' going, "" when gone.
std::string processState(pid_t pid)
{
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "";
}

// The keyboard focus for another process's window, as the window manager
// gives it to a window clicked (the window may be gone meanwhile).
void giveFocus(Window w)
{
    Display *dpy = XtDisplay(gui::roots().front());
    gui::OthersWindows others(dpy);
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
}

// Until the installer child's window titled title (another one than
// *before, when given) is on screen and has the keyboard focus (the child
// draws it on its own connection). The focus is given to it, as a user's
// click would give it, when a window of the parent holds it (a click there,
// or, on a loaded machine, the progress dialog mapped after it).
void focusChildWindow(gui::Script &s, const std::string &title, Window *before = nullptr)
{
    s.waitUntil("the child's window " + title, [title, before] {
        Window w = gui::foreignWindow(title);
        if (w == 0 || (before != nullptr && w == *before))
            return false;
        if (!gui::focusWithin(w)) {
            giveFocus(w);
            return false;
        }
        if (before != nullptr)
            *before = w;
        return true;
    });
}

// The same, then a screenshot of the window.
void waitForChildWindow(gui::Script &s, const std::string &title, const std::string &shot,
                        Window *before = nullptr)
{
    focusChildWindow(s, title, before);
    s.pause(300);
    s.then([title, shot] {
        gui::foreignWindowShot(shot, gui::foreignWindow(title));
        gui::say("child shows %s", title.c_str());
    });
}

// The missing two.dat asked about in the child's window, Browse... there,
// and in the browser the other folder, which holds it; `meanwhile` runs its
// steps once each of the two windows is shown (with its title).
void browseToTheOtherFolder(gui::Script &s,
                            const std::function<void(const std::string &)> &meanwhile)
{
    waitForChildWindow(s, "Trevalis Message", "run_child_source_question");
    meanwhile("Trevalis Message");
    s.key("Right Return");  // Browse...
    waitForChildWindow(s, "Locate two.dat", "run_child_source_browser");
    meanwhile("Locate two.dat");
    // The list holds ".", "..", gates, medium, other and root: from the
    // selection field Home chooses the first, the arrows move along, and
    // the selection follows.
    s.key("Home Down Down Down Down");
    s.pause(300);
    s.then([] {
        gui::foreignWindowShot("run_child_source_browser_other", gui::foreignWindow("Locate two.dat"));
    });
    s.key("Return");
}

}  // namespace

// The missing file is asked about in the child's own window; Browse...
// there to the other folder copies from it, and the later file too.
TEST(GraphicalRun, MissingSourceBrowsedInTheChildsWindow)
{
    Medium m(kQuiet, kMissingPackages);
    // The other folder is another copy of the medium: the setup description
    // is copied from the source folder too.
    Medium::run("cp '" + m.medium + "/cdinst.dat' '" + m.other + "/'");
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        browseToTheOtherFolder(s, [](const std::string &) {});
        s.answer("Setup completed", "OK");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nchild shows Trevalis Message\nchild shows Locate two.dat\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_EQ("two from the other folder\n", readFile(m.dest + "bin/two.dat"));
    EXPECT_EQ("three\n", readFile(m.dest + "bin/three.dat"));
    EXPECT_TRUE(exists(m.history()));
}

// A folder that resolves to a name holding a newline is refused in the
// child's browser (every copy line would carry it): a box says so, the
// browser stays open, and another folder can be chosen. (The browser's
// text field drops a newline itself; a link leads past it.)
TEST(GraphicalRun, ABrowsedFolderHoldingANewlineIsRefused)
{
    Medium m(kQuiet, kMissingPackages);
    Medium::run("cp '" + m.medium + "/cdinst.dat' '" + m.other + "/'");
    const std::string named = m.scratch / "deep/a\nb";
    Medium::run("mkdir -p '" + named + "' && cp '" + m.other + "/'* '" + named + "/' && ln -s '" +
                named + "' '" + std::string(m.scratch / "hop") + "'");
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        static Window question = 0;
        waitForChildWindow(s, "Trevalis Message", "run_child_source_question", &question);
        s.key("Right Return");  // Browse...
        waitForChildWindow(s, "Locate two.dat", "run_child_source_browser");
        // ".", "..", deep, gates, hop (the link), medium, other, root.
        s.key("Home Down Down Down Down");
        s.pause(300);
        s.key("Return");
        waitForChildWindow(s, "Trevalis Message", "run_child_source_newline", &question);
        s.key("Return");
        waitForChildWindow(s, "Locate two.dat", "run_child_source_browser_again");
        s.key("Down Down");
        s.pause(300);
        s.key("Return");
        s.answer("Setup completed", "OK");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nchild shows Trevalis Message\nchild shows Locate two.dat\n"
                     "child shows Trevalis Message\nchild shows Locate two.dat\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_EQ("two from the other folder\n", readFile(m.dest + "bin/two.dat"));
    EXPECT_EQ(std::string::npos, readFile(m.history()).find("a\nb"));
}

// The child's question about a missing file, and its browser, stay above
// the progress dialog: the child tells the window manager that they belong
// to the parent's dialog, so a click on the dialog's title bar leaves them
// on top.
TEST(GraphicalRun, ChildsQuestionsStayAboveTheProgressDialog)
{
    Medium m(kQuiet, kMissingPackages);
    Medium::run("cp '" + m.medium + "/cdinst.dat' '" + m.other + "/'");
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        browseToTheOtherFolder(s, [&s](const std::string &title) {
            s.waitFor("*mbProgress");
            s.clickTitleBar("*mbProgress");
            s.waitWindowManager();
            s.shot(title == "Trevalis Message" ? "run_child_source_question_after_title_click"
                                               : "run_child_source_browser_after_title_click");
            s.then([title] {
                gui::say("after the title bar: %s %s the dialog", title.c_str(),
                         gui::stackedAbove(gui::foreignWindow(title), gui::shellWindow(mbProgress))
                             ? "above"
                             : "below");
            });
            focusChildWindow(s, title);
        });
        s.answer("Setup completed", "OK");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nchild shows Trevalis Message\n"
                     "after the title bar: Trevalis Message above the dialog\n"
                     "child shows Locate two.dat\n"
                     "after the title bar: Locate two.dat above the dialog\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_EQ("two from the other folder\n", readFile(m.dest + "bin/two.dat"));
}

// A file missing before the run has reported anything is asked about over
// the progress dialog too, also when the parent is slow to show the dialog
// (a loaded machine): the child sends the run's start, which shows the
// dialog, before it asks, and its question waits for the dialog.
TEST(GraphicalRun, FirstFileMissingIsAskedOverTheProgressDialog)
{
    Medium m(kQuiet,
             "Package \"core\" \"\"\nCopy \"two.dat\" \"bin/two.dat\" 26 0644 0 0\n"
             "Copy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
             "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
             "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        s.then([] { usleep(1500 * 1000); });  // busy while the child starts and asks
        focusChildWindow(s, "Trevalis Message");
        s.waitFor("*mbProgress");
        s.clickTitleBar("*mbProgress");
        s.waitWindowManager();
        s.then([] {
            gui::say("asked: progress dialog %s, question %s it",
                     mbProgress != nullptr && gui::viewable(mbProgress) ? "shown" : "hidden",
                     gui::stackedAbove(gui::foreignWindow("Trevalis Message"),
                                       gui::shellWindow(mbProgress))
                         ? "above"
                         : "not above");
        });
        s.shot("run_child_first_file_question_after_title_click");
        focusChildWindow(s, "Trevalis Message");
        s.key("Right Right Return");  // Abort
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nasked: progress dialog shown, question above it\n");
}

// While the child asks about a missing file, the progress dialog's Cancel
// (a click, or the window manager's Close) asks nothing of its own: the
// child's question is the one to answer, and the child is not stopped
// under it. Its Abort then ends the run.
TEST(GraphicalRun, CancelWaitsForTheChildsQuestion)
{
    for (bool byClose : {false, true}) {
        Medium m(kQuiet, kMissingPackages);
        gui::Result r = gui::run([&m, byClose] {
            m.load();
            gui::App app;
            gui::Script s;
            waitForChildWindow(s, "Trevalis Message", "run_child_source_question");
            s.waitFor("*mbProgress");
            if (byClose)
                s.close("*mbProgress");
            else
                s.clickBox("*mbProgress", XmDIALOG_CANCEL_BUTTON);
            s.waitHandled().pause(300).then([] {
                XtPointer child = nullptr;
                XtVaGetValues(mbProgress, XmNuserData, &child, nullptr);
                std::string state = processState(static_cast<pid_t>(reinterpret_cast<intptr_t>(child)));
                gui::say("after Cancel: question %s, child %s",
                         gui::messageBoxWith("Quit Setup?") ? "asked" : "none",
                         state == "T" ? "stopped" : "going");
            });
            focusChildWindow(s, "Trevalis Message");
            s.key("Right Right Return");  // Abort
            s.start();
            runFromPage(app, 10);
        });
        const char *way = byClose ? "Close" : "Cancel";
        EXPECT_EQ(r.status, 1) << way << ": " << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ(r.out, "moved 0\nchild shows Trevalis Message\n"
                         "after Cancel: question none, child going\n") << way;
        EXPECT_FALSE(exists(m.history())) << way;
    }
}

namespace {

// The two missing files as CopyZ lines, whose copies do not count in the
// child's status: skipping them fails the run all the same.
const char *kMissingZPackages =
    "Package \"core\" \"\"\nCopy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
    "CopyZ \"two.dat\" \"\" 26 0644 0 0\n"
    "CopyZ \"three.dat\" \"\" 6 0644 0 0\n"
    "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
    "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n";

}  // namespace

// Continue in the child's window is not asked about again by the parent:
// the log keeps what was skipped and the run ends as failed, also when the
// skipped copies do not count. Abort ends it at once, without a question.
TEST(GraphicalRun, MissingSourceContinuedOrAbortedInTheChildsWindow)
{
    struct Case {
        const char *what;
        const char *packages;
        bool abort;
    };
    for (const Case &c : {Case{"Continue", kMissingPackages, false},
                          Case{"Continue CopyZ", kMissingZPackages, false},
                          Case{"Abort", kMissingPackages, true}}) {
        const bool abort = c.abort;
        const char *what = c.what;
        Medium m(kQuiet, c.packages);
        gui::Result r = gui::run([&m, abort] {
            m.load();
            gui::App app;
            gui::Script s;
            static Window question = 0;
            waitForChildWindow(s, "Trevalis Message", "run_child_source_question", &question);
            s.key(abort ? "Right Right Return" : "Return");
            if (!abort) {
                // three.dat is asked about next, in a box of its own.
                waitForChildWindow(s, "Trevalis Message", "run_child_source_question", &question);
                s.key("Return");
                s.answer("Setup did not complete", "OK");
            }
            s.start();
            runFromPage(app, 10);
        });
        EXPECT_EQ(r.status, 1) << what << ": " << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ(r.out, std::string("moved 0\nchild shows Trevalis Message\n") +
                             (abort ? "" : "child shows Trevalis Message\n"
                                           "box: Setup did not complete successfully\n [OK|-|-]\n"))
            << what;
        // A run that went on records core as not installed; Abort broke it off.
        EXPECT_EQ(abort ? "" : "HistoryFileVersion 2\nSmall Product\n3\n" + m.medium +
                                   "\nFailed \"core\"\n",
                  exists(m.history()) ? readFile(m.history()) : "")
            << what;
        EXPECT_FALSE(exists(m.dest + "bin/two.dat") || exists(m.dest + "two.dat")) << what;
        // The parent appends what it is told while the child writes its
        // own lines: each is there, in no fixed order between the two.
        for (const char *skipped : {"\nCopyfile can't open file: two.dat\n",
                                    "\nCopyfile can't open file: three.dat\n"})
            EXPECT_EQ(!abort, m.log().find(skipped) != std::string::npos) << what << ": " << m.log();
        EXPECT_EQ(!abort, m.log().find("Error during the installation\n") != std::string::npos)
            << what << ": " << m.log();
    }
}

namespace {

// The first installation's medium with a gate at about half.
std::string gatedPackages()
{
    return "Package \"core\" \"\"\nCopy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
           "Function \"record_wait\" \"run_record.so\" \"GATES/half\"\n"
           "Copy \"files/two\" \"bin/two\" 40000 0644 0 0\n"
           "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
           "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n";
}

// The gated run held at about half, then Cancel clicked, until its
// question is on screen.
void askToQuit(gui::Script &s, const Medium &m)
{
    s.waitFor("*mbProgress");
    s.waitUntil("the half gate", [&m] { return m.reached("half"); });
    s.clickBox("*mbProgress", XmDIALOG_CANCEL_BUTTON);
    s.waitUntil("the question", [] { return gui::messageBoxWith("Quit Setup?") != nullptr; });
}

}  // namespace

// Cancel stops the child while it asks; "No" lets the run go on to its
// end. A second Close while the question waits opens no second box.
TEST(GraphicalRun, CancelAnsweredNoResumesTheRun)
{
    Medium m(kQuiet, gatedPackages());
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        askToQuit(s, m);
        s.then([&m] {
            gui::say("asking: child %s", processState(m.holder("half")).c_str());
            m.open("half");  // the stopped child can't see it yet
        });
        s.close("*mbProgress");
        s.pause(300);
        s.then([] {
            int boxes = 0;
            // The application shell's tree holds the main shell's.
            gui::forEach(gui::roots().front(), [&boxes](Widget w) {
                boxes += XmIsMessageBox(w) && std::string(XtName(w)) == "mbOkCancel" && gui::viewable(w);
            });
            gui::say("boxes: %d", boxes);
        });
        s.answer("Quit Setup?", "No", "run_cancel_question");
        s.answer("Setup completed", "OK");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nasking: child T\nboxes: 1\n"
                     "box: Setup is not yet completed.\n\nIf you quit now, the product will not be installed\n"
                     "properly.\n\nQuit Setup? [Yes|No|-]\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_TRUE(exists(m.dest + "bin/two"));
    EXPECT_TRUE(exists(m.history()));
}

// "Yes" (after Cancel, Escape, or the window manager's Close of the
// dialog) ends the child and the setup with status 10; a first
// installation leaves no history.
TEST(GraphicalRun, CancelAnsweredYesEndsWithStatus10)
{
    for (const char *what : {"Cancel", "Escape", "Close"}) {
        Medium m(kQuiet, gatedPackages());
        gui::Result r = gui::run([&m, what] {
            m.load();
            gui::App app;
            gui::Script s;
            s.waitFor("*mbProgress");
            s.waitUntil("the half gate", [&m] { return m.reached("half"); });
            if (std::string(what) == "Close") {
                s.close("*mbProgress");
            } else if (std::string(what) == "Escape") {
                s.waitFocus("*mbProgress.Cancel");
                s.key("Escape");
            } else {
                s.clickBox("*mbProgress", XmDIALOG_CANCEL_BUTTON);
            }
            s.answer("Quit Setup?", "Yes");
            s.start();
            runFromPage(app, 10);
        });
        EXPECT_EQ(r.status, 10) << what << ": " << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ("", processState(m.holder("half"))) << what << ": the child lives on";
        EXPECT_FALSE(exists(m.history())) << what;
        EXPECT_FALSE(exists(m.dest + "bin/two")) << what;
    }
}

// The Cancel question stays above the progress dialog that it is about: a
// click on the dialog's title bar leaves it on top (it is the dialog's
// own, not the invisible main shell's), and Escape there answers it.
TEST(GraphicalRun, CancelQuestionStaysAboveTheProgressDialog)
{
    Medium m(kQuiet, gatedPackages());
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        askToQuit(s, m);
        s.clickTitleBar("*mbProgress");
        s.waitWindowManager();
        s.shot("run_cancel_question_after_title_click");
        s.then([&m] {
            gui::say("after the title bar: question %s the dialog",
                     gui::stackedAbove(gui::shellWindow(gui::messageBoxWith("Quit Setup?")),
                                       gui::shellWindow(mbProgress))
                         ? "above"
                         : "below");
            m.open("half");  // the stopped child can't see it yet
        });
        s.waitBoxFocus("Quit Setup?");
        s.key("Escape");
        s.waitBoxGone("Quit Setup?");
        s.answer("Setup completed", "OK");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nafter the title bar: question above the dialog\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_TRUE(exists(m.dest + "bin/two"));
}

// Breaking off the run ends what the child started too: a command that a
// module left running in the background (its process id in GATES/spawned)
// and a daemon in a session of its own (GATES/daemon) go with the child,
// whether the run ends on "No" to an error or on Cancel then "Yes", and
// the command never touches GATES/late.
TEST(GraphicalRun, BreakingOffEndsTheCommandsTheChildStarted)
{
    for (bool cancel : {false, true}) {
        Medium m(kQuiet,
                 "Package \"core\" \"\"\n"
                 "Function \"record_system\" \"run_record.so\" "
                 "\"2 0 (sleep 60; touch GATES/late) & echo $! > GATES/spawned; "
                 "(setsid sh -c 'echo $$ > GATES/daemon; exec sleep 600' &); "
                 "while [ ! -s GATES/daemon ]; do sleep 0.05; done\"\n" +
                     std::string(cancel ? "Function \"record_wait\" \"run_record.so\" \"GATES/half\"\n"
                                        : "Function \"record_fail\" \"run_record.so\" \"x\"\n") +
                     "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
                     "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
        gui::Result r = gui::run([&m, cancel] {
            m.load();
            gui::App app;
            gui::Script s;
            if (cancel) {
                s.waitFor("*mbProgress");
                s.waitUntil("the half gate", [&m] { return m.reached("half"); });
                s.clickBox("*mbProgress", XmDIALOG_CANCEL_BUTTON);
                s.answer("Quit Setup?", "Yes");
            } else {
                s.answer("record_fail", "No");
            }
            s.start();
            runFromPage(app, 10);
        });
        const char *what = cancel ? "Cancel" : "No";
        EXPECT_EQ(r.status, cancel ? 10 : 1) << what << ": " << r.err;
        expectNoFailedCheck(r);
        // The command sleeps a minute before it would leave its mark: a
        // command the run's end did not take with it is still there when
        // the wait gives up.
        for (const char *started : {"spawned", "daemon"}) {
            pid_t pid = static_cast<pid_t>(std::atoi(readFile(m.gate(started)).c_str()));
            ASSERT_GT(pid, 0) << what << ": " << started;
            EXPECT_TRUE(gui::eventually([pid] {
                std::string state = processState(pid);
                return state == "" || state == "Z";
            })) << what << ": " << started << " runs on";
            kill(pid, SIGKILL);
        }
        EXPECT_FALSE(exists(m.gate("late"))) << what << ": the command went on after the run";
    }
}

// A graphical run is one job of the shell: a signal that asks the whole
// job to end (Ctrl-C, Ctrl-\, a termination, a hang-up) breaks the run off
// and ends the process by it; what the module started goes with it, a
// daemon of a session of its own included, and a first installation
// records nothing.
TEST(GraphicalRun, ASignalToTheJobBreaksTheRunOffAndEndsTheProcessByIt)
{
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        Medium m(kQuiet,
                 "Package \"core\" \"\"\n"
                 "Function \"record_system\" \"run_record.so\" "
                 "\"2 0 setsid sh -c 'echo $$ > GATES/daemon; exec sleep 600' & "
                 "(sleep 60; touch GATES/late) & echo $! > GATES/spawned\"\n"
                 "Function \"record_wait\" \"run_record.so\" \"GATES/half\"\n"
                 "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
                 "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
        gui::Result r = gui::run([&m, sig] {
            setpgid(0, 0);  // a job of its own, as a shell starts it
            struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            m.load();
            gui::App app;
            gui::Script s;
            s.waitUntil("the half gate", [&m] { return m.reached("half") && exists(m.gate("daemon")); });
            s.then([sig] { kill(0, sig); });  // to the job, as the terminal sends it
            s.start();
            runFromPage(app, 10);
        });
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        expectNoFailedCheck(r);
        for (const char *started : {"daemon", "spawned"}) {
            pid_t pid = static_cast<pid_t>(std::atoi(readFile(m.gate(started)).c_str()));
            ASSERT_GT(pid, 0) << started;
            EXPECT_TRUE(gui::eventually([pid] {
                std::string state = processState(pid);
                return state == "" || state == "Z";
            })) << started << " runs on";
            kill(pid, SIGKILL);
        }
        EXPECT_FALSE(exists(m.gate("late")));
        EXPECT_FALSE(exists(m.history()));
    }
}

// The child and what its modules start are in the process's own group:
// in the foreground of a terminal, a module's command that asks there gets
// what is typed, and the run goes on to its end.
TEST(GraphicalRun, AModulesCommandThatAsksOnTheTerminalIsAnswered)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, grantpt(master));
    ASSERT_EQ(0, unlockpt(master));
    const std::string terminal = ptsname(master);
    Medium m(kQuiet,
             "Package \"core\" \"\"\n"
             "Function \"record_system\" \"run_record.so\" "
             "\"3 0 printf 'Accept? ' > /dev/tty; read answer < /dev/tty; "
             "echo $answer > GATES/answer\"\n"
             "Copy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
             "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
             "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
    // What the user types waits in the terminal until the command reads
    // it; what the terminal shows (the question and the echo) fits in it.
    ASSERT_EQ(4, write(master, "yes\n", 4));
    gui::Result r = gui::run([&m, &terminal] {
        // A session of its own with the terminal as its controlling one,
        // in its foreground, as a shell starts a job there.
        setsid();
        int fd = open(terminal.c_str(), O_RDWR);
        if (fd < 0 || tcgetpgrp(fd) != getpgrp())
            gui::fail("no terminal of its own");
        m.load();
        gui::App app;
        gui::Script s;
        s.answer("Setup completed successfully", "OK");
        s.start();
        runFromPage(app, 10);
    });
    close(master);
    EXPECT_EQ(r.status, 0) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ("yes\n", readFile(m.gate("answer")));
    EXPECT_NE(std::string::npos, readFile(m.history()).find("Package \"core\" Installed"));
}

// A child that dies, is killed or can't open its display ends the pipe
// before the run is complete: the parent says so and ends with 1.
TEST(GraphicalRun, ChildGoneEndsWithTheFailedBox)
{
    for (bool killed : {true, false}) {
        Medium m(kQuiet, gatedPackages());
        gui::Result r = gui::run([&m, killed] {
            m.load();
            gui::App app;
            gui::Script s;
            if (killed) {
                s.waitUntil("the half gate", [&m] { return m.reached("half"); });
                s.then([&m] { kill(m.holder("half"), SIGKILL); });
            }
            s.answer("Setup did not complete", "OK", killed ? "run_child_killed_box" : nullptr);
            s.start();
            if (!killed)
                setenv("DISPLAY", ":4095", 1);  // the child's connection fails
            runFromPage(app, 10);
        });
        const char *what = killed ? "killed" : "no display";
        EXPECT_EQ(r.status, 1) << what << ": " << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ(r.out, "moved 0\nbox: Setup did not complete successfully\n [OK|-|-]\n") << what;
        EXPECT_FALSE(exists(m.history())) << what;
    }
}

// Only the child's own end finishes a run: a module that writes the
// completion line and then ends the child itself, with status 0, leaves a
// run broken off: the box says so, exit 1, and a first installation
// records nothing.
TEST(GraphicalRun, AModuleThatEndsTheChildBreaksTheRunOff)
{
    // The gated medium whose module ends the child where it would wait.
    std::string packages = gatedPackages();
    const std::string wait = "\"record_wait\" \"run_record.so\" \"GATES/half\"";
    packages.replace(packages.find(wait), wait.size(), "\"record_exit\" \"run_record.so\" \"3 0 0\"");
    Medium m(kQuiet, packages);
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        s.answer("Setup did not complete", "OK", "run_module_ended_child_box");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nbox: Setup did not complete successfully\n [OK|-|-]\n");
    EXPECT_FALSE(exists(m.history()));
    EXPECT_FALSE(exists(m.history() + ".new"));
    EXPECT_FALSE(exists(m.dest + "bin/two"));
}

// The run ends with its pipe, not with a completion line: a module writes
// one early, then an error line and more than the pipe holds. Every line is
// read, the error asked about, and the end says the run did not complete;
// the module returned 0, so its package is installed all the same.
TEST(GraphicalRun, AnEarlyCompletionLineDoesNotEndTheRun)
{
    Medium m(kQuiet,
             "Package \"core\" \"\"\nCopy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
             "Function \"record_say\" \"run_record.so\" "
             "\"1|# Installation completed|-1 late trouble\"\n"
             "Function \"record_say\" \"run_record.so\" \"8000|+0 padding-past-the-pipe\"\n"
             "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
             "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        s.answer("late trouble", "Yes");
        s.answer("Setup did not complete", "OK");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nbox: late trouble\nDo you wish to continue? [Yes|No|-]\n"
                     "box: Setup did not complete successfully\n [OK|-|-]\n");
    std::string history = readFile(m.history());
    EXPECT_NE(std::string::npos, history.find("Package \"core\" Installed")) << history;
    EXPECT_EQ(std::string::npos, history.find("Failed")) << history;
}

// The run is over at the child's own end: a command that a module left in
// the background, which writes an error line on the pipe once the child has
// ended (its end line written before) and then holds the pipe for a minute,
// neither holds the run nor is asked about, however fast the machine.
TEST(GraphicalRun, ACommandHoldingThePipeAfterTheChildsEndChangesNothing)
{
    Medium m(kQuiet,
             "Package \"core\" \"\"\nCopy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
             "Function \"record_system\" \"run_record.so\" "
             "\"3 0 sh GATES/late.sh $PPID GATES/wrote & echo $! > GATES/spawned\"\n"
             "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
             "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
    opstest::writeFile(m.gate("late.sh"), trinst_test::kAfterTheChildsEnd);
    trinst_test::EndsSpawnedGroup spawned{m.gate("spawned")};
    auto start = std::chrono::steady_clock::now();
    gui::Result r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        s.answer("Setup completed", "OK", "run_pipe_held_completed_box");
        s.start();
        runFromPage(app, 10);
    });
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nbox: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 40);
    std::string history = readFile(m.history());
    EXPECT_NE(std::string::npos, history.find("Package \"core\" Installed")) << history;
    EXPECT_EQ(std::string::npos, history.find("Failed")) << history;
    EXPECT_TRUE(gui::eventually([&m] { return exists(m.gate("wrote")); }))
        << "the command never wrote its line";
}

namespace {

// A medium of one suite Base whose package core copies a file, then runs
// the given lines, with the late writer (tests/fixtures/modules/late_writer.c)
// on the medium beside the recording module.
struct LateMedium : Medium {
    explicit LateMedium(const std::string &lines)
        : Medium(kQuiet, "Package \"core\" \"\"\nCopy \"files/one\" \"bin/one\" 40000 0644 0 0\n" +
                             lines +
                             "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
                             "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\n"
                             "ConfigEnd\n")
    {
        run("cp '" TRINST_FIXTURE_BUILD_DIR "/modules/late_writer.so' '" + medium + "/SetupFiles/'");
    }
};

// The run of configuration 10 from a page, its closing box answered,
// whichever it is.
gui::Result runToTheClosingBox(const Medium &m)
{
    return gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        s.answer("successfully", "OK");
        s.start();
        runFromPage(app, 10);
    });
}

}  // namespace

// A thread that a module started at the size query (in the installer
// itself) or in the last pass (in the installer child) still runs the
// module's code as the process ends: no process ends by a signal for it,
// and the run ends as finished.
TEST(GraphicalRun, AModulesThreadEndsNoProcessBySignal)
{
    for (const char *when : {"1 0", "5 0"}) {
        LateMedium m(std::string("Function \"thread\" \"late_writer.so\" \"") + when + "\"\n");
        gui::Result r = runToTheClosingBox(m);
        EXPECT_EQ(r.status, 0) << when << ": " << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ(r.out, "moved 0\nbox: Setup completed successfully\n [OK|-|-]\n") << when;
        EXPECT_NE(std::string::npos, readFile(m.history()).find("Package \"core\" Installed")) << when;
    }
}

// Once the child has written its end line, nothing it or its modules do
// changes the outcome, and what they write is dropped: the unload code
// writes on the stream it kept (a line, and more than the pipe holds),
// standard output pointed at the pipe is flushed as the child ends, a
// thread writes on the pipe until the process ends, the unload code
// crashes the child.
TEST(GraphicalRun, NothingAfterTheChildsEndLineChangesTheOutcome)
{
    for (const char *line :
         {"\"keep\" \"late_writer.so\" \"1\"", "\"keep\" \"late_writer.so\" \"5000\"",
          "\"stdout_line\" \"late_writer.so\" \"\"", "\"thread\" \"late_writer.so\" \"5 1\"",
          "\"crash\" \"late_writer.so\" \"unload\""}) {
        LateMedium m(std::string("Function ") + line + "\n");
        gui::Result r = runToTheClosingBox(m);
        EXPECT_EQ(r.status, 0) << line << ": " << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ(r.out, "moved 0\nbox: Setup completed successfully\n [OK|-|-]\n") << line;
        EXPECT_NE(std::string::npos, readFile(m.history()).find("Package \"core\" Installed")) << line;
        std::string log = m.log();
        EXPECT_NE(std::string::npos, log.find("Installation Completed\n")) << line << ": " << log;
        EXPECT_EQ(std::string::npos, log.find("module unloaded")) << line << ": " << log;
        EXPECT_EQ(std::string::npos, log.find("left for the end")) << line << ": " << log;
    }
}

// The run is recorded on the child's end line: a module whose unload code
// sleeps (a product's clean-up that waits on a service) holds nothing. The
// wizard's closing box comes while it sleeps, the history in place by then,
// and the unload code still runs to its end after setup has gone.
TEST(GraphicalRun, TheClosingBoxComesWhileTheChildsModuleEnds)
{
    LateMedium m("Function \"slow_end\" \"late_writer.so\" \"8\"\n");
    std::string mark = m.scratch / "unloaded";
    setenv("LATE_WRITER_MARK", mark.c_str(), 1);
    gui::Result r = gui::run([&m, &mark] {
        m.load();
        gui::App app;
        gui::Script s;
        s.waitFor("*mbOkCancel");
        s.then([&m, &mark] {
            gui::say("closing box: unload code %s, history %s",
                     exists(mark) ? "ended" : "still running",
                     readFile(m.history()).find("Package \"core\" Installed") != std::string::npos
                         ? "in place" : "missing");
        });
        s.shotWindow("run_slow_end_closing_box", "*mbOkCancel");
        s.answer("successfully", "OK");
        s.start();
        runFromPage(app, 10);
    });
    unsetenv("LATE_WRITER_MARK");
    EXPECT_EQ(r.status, 0) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "moved 0\nclosing box: unload code still running, history in place\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_FALSE(exists(m.history() + ".new"));
    EXPECT_TRUE(gui::eventually([&mark] { return exists(mark); }))
        << "the module's unload code did not run to its end";
}

// A child gone without its end line (a module ends it, or crashes it, in
// the last pass) while a command it started in the background holds the
// pipe for a minute: the run is broken off at once, the command with it,
// and the first installation records nothing.
TEST(GraphicalRun, AChildGoneWhileACommandHoldsThePipeBreaksTheRunOff)
{
    for (const char *end : {"\"record_exit\" \"run_record.so\" \"5 0 0\"",
                            "\"crash\" \"late_writer.so\" \"5 0\""}) {
        LateMedium m("Function \"record_system\" \"run_record.so\" \"5 0 sleep 60 "
                     ">&$RECORD_UPDATE_FD 2>/dev/null & echo $! > GATES/spawned\"\nFunction " +
                     std::string(end) + "\n");
        trinst_test::EndsSpawnedGroup spawned{m.gate("spawned")};
        auto start = std::chrono::steady_clock::now();
        gui::Result r = runToTheClosingBox(m);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 1) << end << ": " << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ(r.out, "moved 0\nbox: Setup did not complete successfully\n [OK|-|-]\n") << end;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 40) << end;
        EXPECT_FALSE(exists(m.history())) << end;
        EXPECT_FALSE(exists(m.history() + ".new")) << end;
        pid_t command = static_cast<pid_t>(std::atoi(readFile(m.gate("spawned")).c_str()));
        ASSERT_GT(command, 0) << end;
        EXPECT_TRUE(gui::eventually([command] {
            std::string state = processState(command);
            return state == "" || state == "Z";
        })) << end << ": the command runs on";
    }
}

// A module leaves "+0 step" without its newline just before an operation
// whose failure only its error line tells: a CopyZ onto a folder, a RegData
// whose registry tool is missing. The error is asked about, the package is
// recorded failed, and the closing box says the run did not complete.
TEST(GraphicalRun, AModulesUnfinishedLineHidesNoError)
{
    struct Case {
        const char *lines, *error;
    };
    for (const Case &c :
         {Case{"Mkdir \"files/two\" 0755 0 0\nFunction \"unfinished\" \"late_writer.so\" \"\"\n"
               "CopyZ \"files/two\" \"\" 40000 0644 0 0\n",
               "Copyfile can't create file DESTfiles/two"},
          Case{"Function \"unfinished\" \"late_writer.so\" \"\"\n"
               "RegData \"HKEY_LOCAL_MACHINE\" \"Software\\Small\" \"Path\" \"%dbin\"\n",
               "Error: adding rootkey=HKEY_LOCAL_MACHINE keyname=Software\\Small, keyvalue=Path, "
               "value=DESTbin"}}) {
        LateMedium m(c.lines);
        const std::string error = m.named(c.error);
        gui::Result r = gui::run([&m, &error] {
            m.load();
            gui::App app;
            gui::Script s;
            s.answer(error, "Yes");
            s.answer("successfully", "OK");
            s.start();
            runFromPage(app, 10);
        });
        EXPECT_EQ(r.status, 1) << error << ": " << r.err;
        expectNoFailedCheck(r);
        EXPECT_EQ(r.out, "moved 0\nbox: " + error + "\nDo you wish to continue? [Yes|No|-]\n"
                         "box: Setup did not complete successfully\n [OK|-|-]\n");
        EXPECT_EQ("HistoryFileVersion 2\nSmall Product\n3\n" + m.medium + "\nFailed \"core\"\n",
                  readFile(m.history()));
    }
}

// A run that can't start once its page is gone says why in a box and ends
// with 1: a destination another installer holds, a configuration refused.
TEST(GraphicalRun, RunThatCannotStartSaysWhyAndEnds)
{
    Medium m(kQuiet, gatedPackages());
    gui::Result r = gui::run([&m] {
        m.load();
        // Another installer's lock.
        static opstest::LockHolder other(m.dest);
        gui::check(other.held(), "no lock");
        gui::App app;
        gui::Script s;
        s.answer("another installation", "OK", "run_locked_box");
        s.start();
        runFromPage(app, 10);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    expectNoFailedCheck(r);
    EXPECT_EQ(r.out, "box: Error: another installation into " + m.dest + " is running\n [OK|-|-]\n");
    EXPECT_FALSE(exists(m.dest + "bin/one"));

    r = gui::run([&m] {
        m.load();
        gui::App app;
        gui::Script s;
        s.answer("Invalid arguments", "OK");
        s.start();
        gui::say("result %d", TR_instCommandLineInstall(CDInstPtr, nullptr, 1));
    });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "box: Invalid arguments to CommandLineInstall\n [OK|-|-]\n");
}

// Before anything is destroyed: a configuration that can't be moved ends
// the setup, a refused check leaves the page for another choice.
TEST(GraphicalRun, MoveFilesRefusals)
{
    Medium m(kQuiet,
             "Package \"core\" \"\"\nCopy \"files/one\" \"bin/one\" 40000 0644 0 0\n"
             "Suite \"Base\" core\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 20\n"
             "20 CusDlg \"Inner\" \"\" \"\" 1 30\n30 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
    for (int id : {0, 20, 30}) {
        gui::Result r = gui::run([&m, id] {
            m.load();
            gui::App app;
            TR_InstConfigList *config = id ? TR_instGetConfigFromId(CDInstPtr, id) : nullptr;
            if (id == 20)  // reached from another custom dialog
                config->pPrevious = TR_instGetConfigFromId(CDInstPtr, 2);
            if (id == 30)  // already installed and kept: nothing changes
                config->trInstalled = config->trSelected = 1;
            Widget page = startPage(app.main);
            gui::Script s;
            s.answer("Nothing to Install", "OK");
            s.start();
            gui::say("moved %d, page left %d", TR_instMoveFiles(page, config),
                     gui::find("*mbStart") != nullptr);
        });
        if (id == 30) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "box: Nothing to Install/Remove [OK|-|-]\nmoved 0, page left 1\n");
        } else {
            EXPECT_EQ(r.status, 1) << id << ": " << r.err;
            EXPECT_EQ(r.out, "*** Unable to move files\n") << id;
        }
    }
}

// The reader on a pipe of the test's own (no child: no signal goes out):
// every kind of line, a line longer than its buffer, texts that look like
// formats, and the pipe's end before the run said it was complete.
TEST(GraphicalReader, LinesOfEveryKindAndTheEndOfThePipe)
{
    opstest::Scratch dir;
    std::string log = dir / "setup.log";
    gui::Result r = gui::run([&log] {
        gui::App app;
        opstest::SetupRecord setup("/src", "/root", "Prod");
        TR_instInitLogfile(log.c_str());
        SetProgressBarTotalSize(1000);
        int fds[2];
        if (pipe(fds) != 0) gui::fail("pipe");
        TR_instCreateProgressBar(app.main, fds[0], 0);
        static FILE *w = fdopen(fds[1], "w");
        auto send = [](const std::string &text) {
            std::fputs(text.c_str(), w);
            std::fflush(w);
        };
        // Its first 4998 characters are the line; what follows, an error
        // line if it stood alone, is dropped.
        std::string prefix = "+5 /src/long /dest/";
        std::string longLine = prefix + std::string(4998 - prefix.size(), 'b') + "-1 dropped\n";
        gui::Script s;
        s.then([send] { send("+100 /src/a /dest/a\n# Start installation\n# Removing files\n"); });
        s.waitFor("*mbProgress");
        // The last line read, and the bar drawn by the first expose.
        s.waitUntil("the lines read and drawn",
                    [] { return action() == "Removing files:" && gui::bar() != "........"; });
        s.then([] { gui::say("%s | %s | %s", action().c_str(), file().c_str(), gui::bar().c_str()); });
        s.then([send, longLine] {
            send("# Installing files\n#installing files\n+400 mkdir /dest/dir\n+300\n" + longLine);
        });
        s.waitUntil("the long line", [] { return file().compare(0, 3, "...") == 0; });
        s.pause(200);
        s.then([] { gui::say("%s | %s | %s", action().c_str(), file().c_str(), gui::bar().c_str()); });
        s.then([send] { send("-1 100%s %n done\n"); });
        s.answer("100%s", "Yes");
        s.then([send] { send("#Log:%s%n logged\n-1\n"); });
        s.answer("-1\nDo you", "Yes");
        s.then([] { std::fclose(w); });
        s.answer("Setup did not complete", "OK");
        s.start();
        XtAppMainLoop(app.context);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    expectNoFailedCheck(r);
    // The map empties the file line that the first progress line set.
    EXPECT_EQ(r.out, "Removing files: |  | B.......\n"
                     "Destination files: | ..." + std::string(58, 'b') + " | BBBB....\n"
                     "box: 100%s %n done\nDo you wish to continue? [Yes|No|-]\n"
                     "box: -1\nDo you wish to continue? [Yes|No|-]\n"
                     "box: Setup did not complete successfully\n [OK|-|-]\n");
    EXPECT_EQ("100%s %n done\n%s%n logged\n", readFile(log));
}
