// The test driver preloaded into a real program (LD_PRELOAD): it runs a
// script of steps on a toolkit timer inside the program's own event loops
// (the main loop and every nested modal loop alike), acts through real input
// and writes what it read into a report. A watchdog ends the program when a
// script never finishes. It wraps two toolkit calls that are reached through
// the symbol table, so the program needs no change and setup is driven as
// built: XtAppCreateShell, through which Motif creates the display object of
// each new toolkit connection (the script starts there, in the connection's
// application context), and XtDispatchEvent, whose events tell the widget
// trees that the script searches (the application shell itself is created
// inside libXt, where no wrapper sees it).
//
// Environment:
//   TRINST_DRIVER_SCRIPT   the script (below); without it the driver is idle
//   TRINST_DRIVER_REPORT   the report file, appended to (stderr without it)
//   TRINST_DRIVER_SHOTS    the folder for screenshots
//   TRINST_DRIVER_TIMEOUT  seconds before the watchdog ends the program
//                          (gui::kDriverWatchdogSeconds)
//
// Script: one step a line; words separated by blanks, "quoted" words may
// hold blanks and \" \\ \n. A target is a widget path (beginning with '*')
// or a shell's name or window title.
//   wait TARGET [ms]            until it is on screen (default gui::kWaitMs)
//   gone TARGET [ms]            until it is gone or off screen
//   focus PATH [ms]             until PATH has the keyboard focus
//   focusbox "MESSAGE PART" [ms]  until the focus is in that box
//   boxgone "MESSAGE PART" [ms]   until no such box is on screen (after answer)
//   click PATH                  a real click at its middle
//   clickbox BOX ok|cancel|help|text|apply
//   item LIST N                 a real click on item N (1 first) of a list
//   key KEYS...                 real keys: Return Escape Tab shift+Tab ...
//   type "TEXT"                 the text as real key presses
//   close TARGET                the window manager's Close
//   box "MESSAGE PART"          waits for such a box, reports "box: ..."
//   answer "MESSAGE PART" "BUTTON LABEL" [SHOT]   the same, then clicks it
//   say label|lines|text|toggle|items|selection|title|box TARGET
//   shot NAME [TARGET]          the screen, or one window with its frame
//   shells                      reports every shell: name, title, on screen
//   focused                     reports the widget that has the keyboard focus
//   pause MS
//   @ APPNAME                   the steps below run in the process whose
//                               application has this name (blanks allowed)
// Steps before the first "@" run in the program that was started; a forked
// process that starts a toolkit of its own (the installer child) runs only
// the section named after its application.
#include <X11/Intrinsic.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gui_input.h"

namespace {

struct Line {
    int number;
    std::vector<std::string> words;
};

// The driver's state in this process.
pid_t owner = 0;           // the process that runs the script
bool finished = false;     // reported its end already
// Never destroyed: a process may end while its toolkit is half gone.
gui::Script *script = nullptr;
char watchdogNote[512] = "driver: watchdog: the program did not finish its script\n";
int reportFd = 2;

std::vector<std::string> splitWords(const std::string &line, bool *ok)
{
    std::vector<std::string> words;
    *ok = true;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e;
                } else {
                    word += c;
                }
            }
            *ok = *ok && closed;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

// The lines of the section that this process runs: those before the first
// "@" for the program itself, those after "@ appName" for a forked one.
std::vector<Line> sectionFor(const std::string &path, const std::string &appName, bool started)
{
    std::ifstream in(path);
    std::vector<Line> lines;
    std::string text;
    std::string section;
    bool inSection = started;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        bool ok = true;
        std::vector<std::string> words = splitWords(text, &ok);
        if (!ok)
            gui::fail("script line " + std::to_string(number) + ": unclosed quote");
        if (words.empty() || words[0][0] == '#')
            continue;
        if (words[0] == "@") {
            std::string name;
            for (size_t i = 1; i < words.size(); ++i)
                name += (i > 1 ? " " : "") + words[i];
            inSection = name == appName;
            continue;
        }
        if (inSection)
            lines.push_back(Line{number, words});
    }
    return lines;
}

unsigned char boxChild(const std::string &name)
{
    if (name == "ok")
        return XmDIALOG_OK_BUTTON;
    if (name == "cancel")
        return XmDIALOG_CANCEL_BUTTON;
    if (name == "help")
        return XmDIALOG_HELP_BUTTON;
    if (name == "apply")
        return XmDIALOG_APPLY_BUTTON;
    if (name == "text")
        return XmDIALOG_TEXT;
    gui::fail("clickbox: unknown child " + name);
}

Widget onScreen(const std::string &what, const std::string &t)
{
    Widget w = gui::target(t);
    if (!w)
        gui::fail(what + ": " + t + " is not on screen");
    return w;
}

std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

void sayValue(const std::string &kind, const std::string &t)
{
    Widget w = onScreen("say", t);
    std::string value;
    if (kind == "label")
        value = gui::label(w);
    else if (kind == "lines")
        value = std::to_string(gui::labelLines(w).size()) + ": " + joined(gui::labelLines(w));
    else if (kind == "text")
        value = gui::text(w);
    else if (kind == "toggle")
        value = gui::toggled(w) ? "on" : "off";
    else if (kind == "items")
        value = joined(gui::listItems(w));
    else if (kind == "selection")
        value = joined(gui::listSelection(w));
    else if (kind == "title")
        value = gui::title(w);
    else if (kind == "box")
        value = gui::describeBox(w);
    else
        gui::fail("say: unknown kind " + kind);
    gui::say("%s %s: %s", kind.c_str(), t.c_str(), value.c_str());
}

int number(const std::string &word)
{
    char *end = nullptr;
    long n = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end)
        gui::fail("not a number: " + word);
    return static_cast<int>(n);
}

// Adds the step of one script line.
void addStep(gui::Script &s, const Line &line)
{
    const std::vector<std::string> &w = line.words;
    const std::string &cmd = w[0];
    auto arg = [&](size_t i) -> const std::string & {
        if (i >= w.size())
            gui::fail("script line " + std::to_string(line.number) + ": " + cmd +
                      " needs more words");
        return w[i];
    };
    int timeout = gui::kWaitMs;
    if (cmd == "wait" || cmd == "gone" || cmd == "focus" || cmd == "focusbox" ||
        cmd == "boxgone") {
        if (w.size() > 2)
            timeout = number(w[2]);
        std::string t = arg(1);
        if (cmd == "wait")
            s.waitUntil("wait for " + t, [t] { return gui::target(t) != nullptr; }, timeout);
        else if (cmd == "gone")
            s.waitUntil("wait until gone " + t, [t] { return gui::target(t) == nullptr; }, timeout);
        else if (cmd == "focus")
            s.waitFocus(t.c_str(), timeout);
        else if (cmd == "boxgone")
            s.waitBoxGone(t, timeout);
        else
            s.waitBoxFocus(t, timeout);
    } else if (cmd == "click") {
        s.click(arg(1).c_str());
    } else if (cmd == "clickbox") {
        s.clickBox(arg(1).c_str(), boxChild(arg(2)));
    } else if (cmd == "item") {
        s.clickItem(arg(1).c_str(), number(arg(2)));
    } else if (cmd == "key") {
        std::string keys;
        for (size_t i = 1; i < w.size(); ++i)
            keys += (i > 1 ? " " : "") + w[i];
        s.key(keys);
    } else if (cmd == "type") {
        s.typeText(arg(1));
    } else if (cmd == "close") {
        s.close(arg(1).c_str());
    } else if (cmd == "box") {
        std::string message = arg(1);
        s.waitUntil("wait for a box saying " + message,
                    [message] { return gui::messageBoxWith(message) != nullptr; });
        s.then([message] {
            gui::say("box: %s", gui::describeBox(gui::messageBoxWith(message)).c_str());
        });
    } else if (cmd == "answer") {
        s.answer(arg(1), arg(2), w.size() > 3 ? w[3].c_str() : nullptr);
    } else if (cmd == "say") {
        std::string kind = arg(1), t = arg(2);
        s.then([kind, t] { sayValue(kind, t); });
    } else if (cmd == "shot") {
        if (w.size() > 2)
            s.shotWindow(arg(1), w[2].c_str());
        else
            s.shot(arg(1));
    } else if (cmd == "shells") {
        s.then([] {
            for (Widget root : gui::roots())
                gui::forEach(root, [](Widget w) {
                    if (XtIsShell(w))
                        gui::say("shell %s \"%s\" %s", XtName(w), gui::title(w).c_str(),
                                 gui::viewable(w) ? "on screen" : "hidden");
                });
        });
    } else if (cmd == "focused") {
        s.then([] {
            Widget w = gui::focused();
            gui::say("focused: %s", w ? XtName(w) : "(none)");
        });
    } else if (cmd == "pause") {
        s.pause(number(arg(1)));
    } else if (cmd == "touch") {
        std::string path = arg(1);
        s.then([path] {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0)
                gui::fail("touch " + path);
            close(fd);
        });
    } else {
        gui::fail("script line " + std::to_string(line.number) + ": unknown step " + cmd);
    }
}

void onWatchdog(int)
{
    ssize_t ignored = write(reportFd, watchdogNote, std::strlen(watchdogNote));
    (void)ignored;
    _exit(124);
}

// Keeps the watchdog's note on the step that runs now, so that the handler
// only writes a ready text, also when the program blocks outside its loops.
void noteStep(size_t done)
{
    if (done < script->size())
        std::snprintf(watchdogNote, sizeof watchdogNote,
                      "driver: watchdog: the script stopped at step %zu of %zu (%s)\n", done + 1,
                      script->size(), script->current().c_str());
    else
        std::snprintf(watchdogNote, sizeof watchdogNote,
                      "driver: watchdog: the program went on after the script's last step\n");
}

// Exec'd children of the program (tar, a browser) run without the driver.
__attribute__((constructor)) void notForChildren()
{
    unsetenv("LD_PRELOAD");
}

void atProgramExit()
{
    // A forked process inherits this handler but not the script; a failed
    // step has said why already.
    if (!script || finished || getpid() != owner || gui::failedHard())
        return;
    finished = true;
    if (script->done() < script->size())
        gui::say("driver: the program ended before step %zu of %zu (%s)", script->done() + 1,
                 script->size(), script->current().c_str());
}

void startScript(Widget appShell)
{
    const char *path = std::getenv("TRINST_DRIVER_SCRIPT");
    if (!path)
        return;
    bool first = owner == 0;
    std::vector<Line> lines = sectionFor(path, XtName(appShell), first);
    if (lines.empty())
        return;
    owner = getpid();
    if (const char *report = std::getenv("TRINST_DRIVER_REPORT")) {
        int fd = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0)
            reportFd = fd;
    }
    gui::setOutput(reportFd, reportFd);
    if (const char *shots = std::getenv("TRINST_DRIVER_SHOTS"))
        gui::setShotDir(shots);
    script = new gui::Script;
    for (const Line &line : lines)
        addStep(*script, line);
    std::atexit(atProgramExit);
    signal(SIGALRM, onWatchdog);
    const char *timeout = std::getenv("TRINST_DRIVER_TIMEOUT");
    alarm(timeout ? static_cast<unsigned>(std::atoi(timeout)) : gui::kDriverWatchdogSeconds);
    script->onStep(noteStep);
    script->start();
}

template <typename F> F real(const char *name)
{
    F f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    if (!f) {
        std::fprintf(stderr, "driver: no %s in the toolkit\n", name);
        _exit(125);
    }
    return f;
}

bool isWake(const XEvent *ev)
{
    if (ev->type != ClientMessage)
        return false;
    static Display *dpy = nullptr;
    static Atom wake = None;
    if (dpy != ev->xclient.display) {
        dpy = ev->xclient.display;
        wake = XInternAtom(dpy, "TRINST_TEST_WAKE", False);
    }
    return ev->xclient.message_type == wake;
}

// The topmost ancestor of the event's widget joins the roots.
void learnTree(const XEvent *event)
{
    Widget w = XtWindowToWidget(event->xany.display, event->xany.window);
    if (!w)
        return;
    while (XtParent(w))
        w = XtParent(w);
    for (Widget root : gui::roots())
        if (root == w)
            return;
    gui::addRoot(w);
}

}  // namespace

extern "C" {

Widget XtAppCreateShell(const char *name, const char *cls, WidgetClass widgetClass, Display *dpy,
                        ArgList args, Cardinal count)
{
    using Fn = Widget (*)(const char *, const char *, WidgetClass, Display *, ArgList, Cardinal);
    static Fn next = real<Fn>("XtAppCreateShell");
    Widget shell = next(name, cls, widgetClass, dpy, args, count);
    // A forked process starts afresh: the trees it inherited are not on its
    // connection.
    if (owner != 0 && getpid() != owner) {
        if (owner > 0)
            gui::clearRoots();
        script = nullptr;
        owner = -1;
    }
    if (XtIsShell(shell))
        gui::addRoot(shell);
    if (!script)
        startScript(shell);
    return shell;
}

// Learns the tree of each event's widget; the driver's wake-up events are
// its own, the program never sees them.
Boolean XtDispatchEvent(XEvent *event)
{
    using Fn = Boolean (*)(XEvent *);
    static Fn next = real<Fn>("XtDispatchEvent");
    if (isWake(event))
        return True;
    if (script)
        learnTree(event);
    return next(event);
}

}  // extern "C"
