// The log viewer and the forked live file viewer.
#include <gtest/gtest.h>

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <X11/Xatom.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TRinstLogfile.h"
#include "TRinstSettings.h"
#include "gui_harness.h"
#include "media_fixture.h"
#include "uiut.h"

namespace {

const char *viewer = "*Interactive Message";
const char *viewerText = "*Interactive Message*text";
const char *viewerDone = "*Interactive Message.OK";

// Moves the keyboard focus to the widget at path and waits until it is there.
void focusOn(gui::Script &s, const char *path)
{
    s.then([path] { XmProcessTraversal(gui::find(path), XmTRAVERSE_CURRENT); });
    s.waitFocus(path);
}

// Says what the viewer shows: title, message, buttons and whether its
// text is the given content.
void describeViewer(const std::string &content)
{
    Widget box = gui::need(viewer);
    Widget text = gui::need("*Interactive Message*text");
    char *shown = XmTextGetString(text);
    gui::say("title %s | message %s | %s %s cancel %d | editable %d | text %s (%zu)",
             gui::title(box).c_str(), gui::label(box, XmDIALOG_MESSAGE_LABEL).c_str(),
             gui::label(box, XmDIALOG_OK_BUTTON).c_str(),
             gui::label(box, XmDIALOG_HELP_BUTTON).c_str(),
             XtIsManaged(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON)),
             XmTextGetEditable(text), content == shown ? "same" : "different", std::strlen(shown));
    XtFree(shown);
}

TEST(LogViewer, ShowsTheLogUnchangedAndReturnsOnDone)
{
    trinst_test::ScratchDir dir;
    std::string log = dir / "setup.log";
    // Lines around and far beyond the viewer's 511-character pieces.
    std::string content = "\n>>>>>>> SETUP Log File created on 2024-03-05-14h07 <<<<<<<\n"
                          "Starting Installation\n" +
                          std::string(511, 'a') + "\n" + std::string(1500, 'b') + "|end\n" +
                          std::string(510, 'c') + "\nlast line without newline";
    trinst_test::writeFile(log, content);
    gui::Result r = gui::run([&] {
        gui::App app;
        TR_instInitLogfile(log.c_str());
        gui::Script s;
        s.waitFor(viewer);
        s.shotWindow("logviewer", viewer);
        s.then([&] { describeViewer(content); });
        s.clickBox(viewer, XmDIALOG_OK_BUTTON);
        s.start();
        ViewLogfile(app.main);
        gui::say("returned, viewer left %d", gui::find(viewer) != nullptr);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "title " + log + " | message " + log +
                         " | Done Help cancel 0 | editable 0 | text same (" +
                         std::to_string(content.size()) + ")\nreturned, viewer left 0\n");
}

// A log that is missing, or that something other than a regular file has
// taken the place of, shows an empty text: a FIFO is not waited on, a link
// not followed.
TEST(LogViewer, MissingOrForeignLogShowsAnEmptyText)
{
    trinst_test::ScratchDir dir;
    const std::string other = dir / "other";
    trinst_test::writeFile(other, "not the log\n");
    const struct {
        const char *name;
        std::function<void(const std::string &)> plant;
    } cases[] = {
        {"no-such-dir/setup.log", [](const std::string &) {}},
        {"fifo.log", [](const std::string &log) { gui::check(mkfifo(log.c_str(), 0644) == 0, "mkfifo"); }},
        {"link.log",
         [&](const std::string &log) { gui::check(symlink(other.c_str(), log.c_str()) == 0, "symlink"); }},
    };
    for (const auto &c : cases) {
        const std::string log = dir / c.name;
        gui::Result r = gui::run([&] {
            gui::App app;
            TR_instInitLogfile(log.c_str());
            unlink(log.c_str());  // the set-up's own file, if it made one
            c.plant(log);
            gui::Script s;
            s.waitFor(viewer);
            s.then([] { describeViewer(""); });
            s.clickBox(viewer, XmDIALOG_OK_BUTTON);
            s.start();
            ViewLogfile(app.main);
            gui::say("returned");
        });
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "Unable to open " + log + "\ntitle " + log + " | message " + log +
                             " | Done Help cancel 0 | editable 0 | text same (0)\nreturned\n")
            << c.name;
    }
}

TEST(LogViewer, HelpOpensTheOnlineHelpAndTheViewerStays)
{
    struct stat st;
    if (stat(TR_INST_DEFAULT_HTML_BROWSER, &st) == 0)
        GTEST_SKIP() << TR_INST_DEFAULT_HTML_BROWSER " exists here";
    trinst_test::ScratchDir dir;
    std::string log = dir / "setup.log", browser = gui::recordingBrowser(dir);
    trinst_test::writeFile(log, "logged\n");
    gui::Result r = gui::run([&] {
        gui::App app;
        TR_instInitLogfile(log.c_str());
        gui::Script s;
        s.waitFor(viewer);
        s.clickBox(viewer, XmDIALOG_HELP_BUTTON);
        s.answerBox(0, "logviewer_help");
        // Locate a stand-in browser, which records the address it is given.
        s.waitFor("*fsbHtmlBrowser");
        s.then([&] { gui::type(gui::child("*fsbHtmlBrowser", XmDIALOG_TEXT), browser.c_str()); });
        s.clickBox("*fsbHtmlBrowser", XmDIALOG_OK_BUTTON);
        s.waitGone("*fsbHtmlBrowser");
        s.then([] { gui::say("viewer still open %d", gui::viewable(gui::find(viewer))); });
        s.clickBox(viewer, XmDIALOG_OK_BUTTON);
        s.start();
        ViewLogfile(app.main);
        gui::say("returned");
        gui::say("%s", gui::recordedCalls(dir, 1).c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("box: The HTML Browser (" TR_INST_DEFAULT_HTML_BROWSER ") was not found."),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("[Find...|Cancel|-]\nviewer still open 1\nreturned\n" + browser + "|" +
                         TR_INST_ONLINE_HELP_ADDRESS + "\n"),
              std::string::npos)
        << r.out;
}

// A window-manager Close, and Escape with the focus on Done or in the text,
// end the viewer as Done does.
TEST(LogViewer, WindowCloseAndEscapeEndTheViewerAsDone)
{
    trinst_test::ScratchDir dir;
    std::string log = dir / "setup.log";
    trinst_test::writeFile(log, "logged\n");
    gui::Result r = gui::run([&] {
        gui::App app;
        TR_instInitLogfile(log.c_str());
        const std::function<void(gui::Script &)> ways[] = {
            [](gui::Script &s) { s.close(viewer); },
            [](gui::Script &s) {
                focusOn(s, viewerDone);
                s.key("Escape");
            },
            [](gui::Script &s) {
                focusOn(s, viewerText);
                s.key("Escape");
            },
        };
        for (const auto &way : ways) {
            gui::Script s;
            s.waitFor(viewer);
            way(s);
            s.start();
            ViewLogfile(app.main);
            gui::say("returned, viewer left %d", gui::find(viewer) != nullptr);
        }
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "returned, viewer left 0\nreturned, viewer left 0\nreturned, viewer left 0\n");
}

// The PRIMARY selection as text, after the viewer selected all of it.
std::string primarySelection(Widget w)
{
    static std::string got;
    static bool done;
    got.clear();
    done = false;
    XtGetSelectionValue(
        w, XA_PRIMARY, XA_STRING,
        [](Widget, XtPointer, Atom *, Atom *, XtPointer value, unsigned long *length, int *) {
            if (value)
                got.assign(static_cast<char *>(value), *length);
            XtFree(static_cast<char *>(value));
            done = true;
        },
        // CurrentTime: the viewer owns the selection from its key's time,
        // later than any event this process has handled.
        nullptr, CurrentTime);
    XtAppContext app = XtWidgetToApplicationContext(w);
    gui::eventually([app] {
        while (!done && XtAppPending(app))
            XtAppProcessEvent(app, XtIMAll);
        return done;
    });
    return got;
}

// The live viewer of file started from the harness's shell, once its
// window is on screen.
struct LiveViewer {
    pid_t pid;
    Window window;
};

LiveViewer startViewer(const gui::App &app, const std::string &file)
{
    LiveViewer v{ViewFile(app.main, file.c_str()), 0};
    gui::check(v.pid > 0, "no viewer process");
    gui::eventually([&] { return (v.window = gui::foreignWindow(file)) != 0; });
    gui::check(v.window != 0, "no viewer window");
    return v;
}

// Whether a menu of another client is on screen: a viewable
// override-redirect child of the root that no widget of this process owns.
bool foreignMenuShown(Display *dpy)
{
    gui::OthersWindows others(dpy);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    bool shown = false;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !shown; ++i) {
            XWindowAttributes attrs;
            shown = XGetWindowAttributes(dpy, children[i], &attrs) && attrs.override_redirect &&
                    attrs.map_state == IsViewable && !XtWindowToWidget(dpy, children[i]);
        }
        if (children)
            XFree(children);
    }
    return shown;
}

// The viewer's exit status once it has ended; kills it and fails after
// kWaitMs.
int viewerExit(pid_t pid)
{
    int status = -1;
    if (gui::eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }))
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    gui::fail("the viewer did not quit");
}

// The exit handlers of the process that started the viewer, and the
// unload code of its modules, are that process's: the viewer quits without
// running them again.
std::string exitHandlerRecord;

void recordExitHandler()
{
    int fd = open(exitHandlerRecord.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    std::string line = "exit handler ran in " + std::to_string(getpid()) + "\n";
    gui::check(write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()), "record");
    close(fd);
}

TEST(FileViewer, WindowCloseQuitsTheViewerWithoutItsCallersExitHandlers)
{
    trinst_test::ScratchDir dir;
    std::string file = dir / "live.log";
    trinst_test::writeFile(file, "line\n");
    exitHandlerRecord = dir / "exit-handlers";
    gui::Result r = gui::run([&] {
        gui::App app;
        gui::check(std::atexit(recordExitHandler) == 0, "atexit");
        LiveViewer v = startViewer(app, file);
        gui::wmCloseWindow(XtDisplay(app.main), v.window);
        gui::say("viewer exited %d", viewerExit(v.pid));
        gui::say("[%s]", trinst_test::readFile(exitHandlerRecord).c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "viewer exited 0\n[]\n");
}

// What the viewer process holds open: fd -> what it names, with sockets and
// pipes by kind alone (their numbers change from run to run).
std::string openDescriptors(pid_t pid)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd", held;
    DIR *dir = opendir(fds.c_str());
    gui::check(dir != nullptr, "no " + fds);
    std::vector<int> numbers;
    for (struct dirent *e; dir && (e = readdir(dir));)
        if (e->d_name[0] != '.')
            numbers.push_back(std::atoi(e->d_name));
    if (dir)
        closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers) {
        char target[4097];
        ssize_t len = readlink((fds + "/" + std::to_string(n)).c_str(), target, sizeof target - 1);
        std::string named = len > 0 ? std::string(target, len) : "?";
        named = named.substr(0, named.find(":["));
        held += (n <= 2 ? std::to_string(n) : std::string("n")) + " " + named + "\n";
    }
    return held;
}

// The viewer holds its own display connection and nothing of the process
// that started it: not its pipes (a reader of the installer's output, or
// the installer's own reader, is not kept waiting for the viewer), not its
// files (a lock the installer held is free once the installer lets it go),
// not its display connection; standard input, output and error are
// /dev/null, so that no descriptor of the viewer's own lands on them.
TEST(FileViewer, TheViewerHoldsOnlyItsOwnDisplayConnection)
{
    trinst_test::ScratchDir dir;
    std::string file = dir / "live.log", lock = dir / "run.lock";
    trinst_test::writeFile(file, "line\n");
    gui::Result r = gui::run([&] {
        gui::App app;
        int held = open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        gui::check(held >= 0 && flock(held, LOCK_EX | LOCK_NB) == 0, "the first lock");
        int pipeFds[2];
        gui::check(pipe(pipeFds) == 0, "pipe");
        LiveViewer v = startViewer(app, file);
        gui::say("%s", openDescriptors(v.pid).c_str());
        // The installer's run ends; the next one locks the destination.
        close(held);
        int next = open(lock.c_str(), O_RDWR);
        gui::say("the next locker %s", flock(next, LOCK_EX | LOCK_NB) == 0 ? "has it" : "waits");
        close(next);
        gui::wmCloseWindow(XtDisplay(app.main), v.window);
        gui::say("viewer exited %d", viewerExit(v.pid));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 /dev/null\n1 /dev/null\n2 /dev/null\nn socket\n\n"
                     "the next locker has it\nviewer exited 0\n");
}

TEST(FileViewer, ShowsTheFileInAProcessOfItsOwnAndQuitsFromItsMenu)
{
    trinst_test::ScratchDir dir;
    std::string file = dir / "live.log";
    trinst_test::writeFile(file, "first line\nsecond line\n");
    gui::Result r = gui::run([&] {
        gui::App app;
        LiveViewer v = startViewer(app, file);
        std::string id = std::to_string(v.window);
        // Select all of the text (Ctrl+/) and read it back, again until it
        // is the file's: the viewer fills its text a while after it shows.
        std::string keys = "xdotool windowfocus --sync " + id + " key ctrl+slash", selected;
        gui::eventually([&] {
            gui::check(std::system(keys.c_str()) == 0, "xdotool");
            selected = primarySelection(app.main);
            return selected == "first line\nsecond line\n";
        });
        gui::screenshot("fileviewer");
        gui::say("[%s]", selected.c_str());
        // File > Quit from the keyboard: F10 arms the menu bar, Down posts
        // the File menu with Quit highlighted, Return activates it.
        // Return goes where the focus is when the server takes it: only once
        // the menu is posted (and holds the keyboard) does it reach Quit.
        keys = "xdotool windowfocus --sync " + id + " key F10 Down";
        gui::check(std::system(keys.c_str()) == 0, "xdotool");
        Display *dpy = XtDisplay(app.main);
        gui::check(gui::eventually([dpy] { return foreignMenuShown(dpy); }), "no File menu shown");
        usleep(300 * 1000);
        gui::screenshot("fileviewer_menu");
        gui::check(std::system("xdotool key Return") == 0, "xdotool");
        gui::say("viewer exited %d", viewerExit(v.pid));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[first line\nsecond line\n]\nviewer exited 0\n");
}

// The lines "<what> <pid>" of the file viewer module's record, as "<what>
// viewer" for the viewer's pid and "<what> other" for any other.
std::string viewerRecord(const std::string &record, pid_t *viewer)
{
    std::string said, line;
    std::istringstream lines(trinst_test::readFile(record));
    while (std::getline(lines, line)) {
        std::string what = line.substr(0, line.find(' '));
        pid_t pid = std::atoi(line.substr(line.find(' ') + 1).c_str());
        if (what == "viewer")
            *viewer = pid;
        said += what + (pid == *viewer ? " viewer" : " other") + "\n";
    }
    return said;
}

// A viewer that a module starts in the installer child of a graphical run
// outlives the run and holds nothing of it: the next run into the same
// destination, while the viewer is up, is not refused as one running
// beside it, and the module's unload code runs in the installer's own
// processes only, not once more when the viewer quits.
TEST(FileViewer, AViewerAModuleStartedHoldsNothingOfTheRun)
{
    std::string body = media::packages();
    const std::string record = "Function \"record\" \"run_record.so\" \"core\"\n";
    media::Medium m;
    const std::string log = m.dest + "/SetupFiles/setup.log", viewed = m.scratch / "viewer";
    body.insert(body.find(record) + record.size(),
                "Function \"view\" \"file_viewer.so\" \"" + log + "\"\n");
    m.write(body + "ConfigBegin\n1 MainDlg \"Setup\" \"\" \"\" 2\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
                   "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n");
    media::Medium::run("cp '" TRINST_FIXTURE_BUILD_DIR "/modules/file_viewer.so' '" + m.dir +
                       "/SetupFiles/'");
    gui::Result r = gui::run([&] {
        // The viewer outlives the installer child that started it: it
        // becomes this process's child, which can wait for it.
        gui::check(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0, "subreaper");
        gui::App app;
        gui::ProgramResult run = gui::runDriven(
            m.args(),
            "wait *mbWelcome\nclickbox *mbWelcome ok\nwait *mbEULA\nclickbox *mbEULA ok\n"
            "wait *mbChangeDestination\nclickbox *mbChangeDestination ok\n"
            "wait *mbMainDlg\nclick *pbMainDlg1\nwait *mbCustom\nclickbox *mbCustom ok\n"
            "wait *mbViewlog 30000\nclickbox *mbViewlog ok\nanswer \"Setup completed\" \"OK\"\n",
            {"VIEWER_RECORD=" + viewed});
        gui::say("run %d %s", run.status, run.report.c_str());
        pid_t viewer = -1;
        viewerRecord(viewed, &viewer);
        gui::check(viewer > 0, "no viewer started");
        Window window = 0;
        gui::check(gui::eventually([&] { return (window = gui::foreignWindow(log)) != 0; }),
                   "no viewer window");
        std::string next = m.scratch / "next-run";
        int status = std::system(("HOME='" + m.home + "' '" TRINST_SETUP "' -cmdline -noroot -from '" +
                                  m.cdinst() + "' -dest '" + m.root + "' >'" + next + "' 2>&1")
                                     .c_str());
        gui::say("next run %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        if (status != 0)
            gui::say("%s", trinst_test::readFile(next).c_str());
        gui::wmCloseWindow(XtDisplay(app.main), window);
        gui::say("viewer exited %d", viewerExit(viewer));
        // The module was loaded in the installer, its child and the
        // viewer; its unload code ran in the first two alone.
        std::string said = viewerRecord(viewed, &viewer);
        gui::say("%s", said.substr(said.find("viewer viewer\n")).c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "run 0 box: Setup completed successfully\n [OK|-|-]\n\nnext run 0\n"
                     "viewer exited 0\nviewer viewer\nunloaded other\nunloaded other\n\n");
}

}  // namespace
