// The log viewer and the forked live file viewer.
#include <gtest/gtest.h>

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <X11/Xatom.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "TRinstLogfile.h"
#include "TRinstSettings.h"
#include "gui_harness.h"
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

TEST(FileViewer, WindowCloseQuitsTheViewer)
{
    trinst_test::ScratchDir dir;
    std::string file = dir / "live.log";
    trinst_test::writeFile(file, "line\n");
    gui::Result r = gui::run([&] {
        gui::App app;
        LiveViewer v = startViewer(app, file);
        gui::wmCloseWindow(XtDisplay(app.main), v.window);
        gui::say("viewer exited %d", viewerExit(v.pid));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "viewer exited 0\n");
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

}  // namespace
