// The GUI test harness (see gui_harness.h).
#include "gui_harness.h"

#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "TRinstUtils.h"
#include "bxutils.h"
#include "xmstring_components.h"

namespace gui {

namespace {

App *theApp = nullptr;
bool failed = false;

long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char *boxChildName(unsigned char which)
{
    switch (which) {
    case XmDIALOG_OK_BUTTON:
        return "OK";
    case XmDIALOG_CANCEL_BUTTON:
        return "Cancel";
    case XmDIALOG_HELP_BUTTON:
        return "Help";
    case XmDIALOG_MESSAGE_LABEL:
        return "message";
    default:
        return "child";
    }
}

}  // namespace

Result run(const std::function<void()> &body, unsigned timeoutSeconds)
{
    trinst_test::ScratchDir scratch;
    std::string outPath = scratch / "stdout", errPath = scratch / "stderr";
    std::string home = scratch / "home";
    mkdir(home.c_str(), 0700);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("harness: fork");
        return Result{};
    }
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(120);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
        setenv("HOME", home.c_str(), 1);
        alarm(timeoutSeconds);
        body();
        std::fflush(nullptr);
        std::exit(failed ? 2 : 0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

App::App()
{
    if (!std::getenv("DISPLAY"))
        fail("no DISPLAY: run the GUI tests through tests/gui/xvfb-run.sh");
    static char name[] = "setup";
    static char *args[] = {name, nullptr};
    int argc = 1;
    char **argv = TR_instNewArgv(&argc, args);
    shell = XtVaAppInitialize(&context, "TREVALIS Setup", nullptr, 0, &argc, argv, nullptr, NULL);
    RegisterBxConverters(context);
    main = TR_instCreateMainTopLevelShell(shell);
    theApp = this;
}

void say(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
    std::putchar('\n');
    std::fflush(stdout);
}

bool check(bool ok, const std::string &what)
{
    if (!ok) {
        std::fprintf(stderr, "CHECK FAILED: %s\n", what.c_str());
        std::fflush(stderr);
        failed = true;
    }
    return ok;
}

void fail(const std::string &what)
{
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    std::fflush(nullptr);
    std::exit(3);
}

Widget find(const char *path)
{
    if (!theApp)
        fail("no gui::App");
    Widget w = XtNameToWidget(theApp->shell, path);
    if (!w && theApp->main)
        w = XtNameToWidget(theApp->main, path);
    return w;
}

Widget need(const char *path)
{
    Widget w = find(path);
    if (!w)
        fail(std::string("no widget ") + path);
    return w;
}

Widget child(Widget box, unsigned char which)
{
    Widget w = XmIsMessageBox(box) ? XmMessageBoxGetChild(box, which)
                                   : XmSelectionBoxGetChild(box, which);
    if (!w)
        fail(std::string("no ") + boxChildName(which) + " in " + XtName(box));
    return w;
}

Widget child(const char *box, unsigned char which)
{
    return child(need(box), which);
}

bool viewable(Widget w)
{
    if (!w || !XtIsManaged(w) || !XtIsRealized(w))
        return false;
    Widget shell = TR_instGetShell(w);
    XWindowAttributes attrs;
    return shell && XtIsRealized(shell) &&
           XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attrs) &&
           attrs.map_state == IsViewable;
}

void press(Widget button)
{
    if (!button)
        fail("press: no button");
    if (!XtIsManaged(button))
        fail(std::string("press: ") + XtName(button) + " is not shown");
    if (!XtIsSensitive(button))
        fail(std::string("press: ") + XtName(button) + " is insensitive");
    XmPushButtonCallbackStruct cbs;
    std::memset(&cbs, 0, sizeof cbs);
    cbs.reason = XmCR_ACTIVATE;
    XtCallCallbacks(button, XmNactivateCallback, &cbs);
}

std::string label(Widget w)
{
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, NULL);
    std::string text = xms::lines(s);
    XmStringFree(s);
    return text;
}

std::string label(const char *box, unsigned char which)
{
    return label(child(box, which));
}

std::string label(Widget box, unsigned char which)
{
    return label(child(box, which));
}

std::string title(Widget w)
{
    char *t = nullptr;
    XtVaGetValues(TR_instGetShell(w), XmNtitle, &t, NULL);
    return t ? t : "";
}

void type(Widget text, const char *value)
{
    if (XmIsTextField(text))
        XmTextFieldSetString(text, const_cast<char *>(value));
    else if (XmIsText(text))
        XmTextSetString(text, const_cast<char *>(value));
    else
        fail(std::string("type: ") + XtName(text) + " is no text widget");
}

void screenshot(const std::string &name)
{
    std::string dir = TRINST_GUI_SHOT_DIR;
    mkdir(dir.c_str(), 0755);
    std::string cmd = "import -window root '" + dir + "/" + name + ".png' 2>/dev/null";
    XSync(XtDisplay(theApp->shell), False);
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "harness: screenshot %s failed\n", name.c_str());
}

void wake()
{
    if (!theApp || !theApp->main || !XtIsRealized(theApp->main))
        return;
    Display *dpy = XtDisplay(theApp->main);
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.display = dpy;
    ev.xclient.window = XtWindow(theApp->main);
    ev.xclient.message_type = XInternAtom(dpy, "TRINST_TEST_WAKE", False);
    ev.xclient.format = 32;
    XSendEvent(dpy, XtWindow(theApp->main), False, NoEventMask, &ev);
    XFlush(dpy);
}

std::string recordingBrowser(const trinst_test::ScratchDir &dir)
{
    std::string script = dir / "browser.sh";
    trinst_test::writeFile(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$0\" \"$*\" >> '" +
                                       (dir / "args") + "'\n");
    chmod(script.c_str(), 0755);
    return script;
}

std::string recordedCalls(const trinst_test::ScratchDir &dir, size_t n)
{
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text = trinst_test::readFile(dir / "args");
        size_t lines = 0;
        for (char c : text)
            lines += c == '\n';
        if (lines >= n)
            break;
        usleep(10000);
    }
    return text;
}

Script::~Script()
{
    if (timer_)
        XtRemoveTimeOut(timer_);
    if (next_ < steps_.size())
        check(false, "script ended before step " + std::to_string(next_ + 1) + " (" +
                         steps_[next_].what + ")");
}

Script &Script::waitFor(const char *path, int timeoutMs)
{
    std::string p = path;
    return waitUntil(std::string("wait for ") + path, [p] { return viewable(find(p.c_str())); },
                     timeoutMs);
}

Script &Script::waitGone(const char *path, int timeoutMs)
{
    std::string p = path;
    return waitUntil(std::string("wait until gone ") + path,
                     [p] { return !viewable(find(p.c_str())); }, timeoutMs);
}

Script &Script::waitUntil(const std::string &what, std::function<bool()> ready, int timeoutMs)
{
    steps_.push_back(Step{what, std::move(ready), [] {}, timeoutMs, 0});
    return *this;
}

Script &Script::then(std::function<void()> action)
{
    steps_.push_back(Step{"action", [] { return true; }, std::move(action), 0, 0});
    return *this;
}

Script &Script::press(const char *path)
{
    std::string p = path;
    steps_.push_back(Step{"press " + p, [] { return true; }, [p] { gui::press(need(p.c_str())); }, 0, 0});
    return *this;
}

Script &Script::pressBox(const char *box, unsigned char which)
{
    std::string b = box;
    steps_.push_back(Step{std::string("press ") + boxChildName(which) + " of " + b,
                          [] { return true; },
                          [b, which] { gui::press(child(b.c_str(), which)); }, 0, 0});
    return *this;
}

Script &Script::type(const char *path, const char *value)
{
    std::string p = path, v = value;
    steps_.push_back(Step{"type into " + p, [] { return true; },
                          [p, v] { gui::type(need(p.c_str()), v.c_str()); }, 0, 0});
    return *this;
}

Script &Script::shot(const std::string &name)
{
    steps_.push_back(Step{"screenshot " + name, [] { return true; }, [name] { screenshot(name); },
                          0, 300});
    return *this;
}

Script &Script::answerBox(int button, const char *shotName)
{
    waitFor("*mbOkCancel");
    if (shotName)
        shot(shotName);
    static const unsigned char buttons[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON,
                                            XmDIALOG_HELP_BUTTON};
    then([button] {
        std::string labels;
        for (unsigned char b : buttons) {
            Widget w = child("*mbOkCancel", b);
            if (!labels.empty())
                labels += "|";
            labels += XtIsManaged(w) ? label(w) : "-";
        }
        say("box: %s [%s]", label("*mbOkCancel", XmDIALOG_MESSAGE_LABEL).c_str(), labels.c_str());
    });
    return pressBox("*mbOkCancel", buttons[button]);
}

void Script::start()
{
    if (!theApp)
        fail("Script::start: no gui::App");
    stepStart_ = nowMs();
    schedule(20);
}

void Script::schedule(int ms)
{
    timer_ = XtAppAddTimeOut(theApp->context, static_cast<unsigned long>(ms), tick, this);
}

void Script::tick(XtPointer self, XtIntervalId *)
{
    Script *s = static_cast<Script *>(self);
    s->timer_ = 0;
    if (s->next_ >= s->steps_.size())
        return;
    Step &step = s->steps_[s->next_];
    long long waited = nowMs() - s->stepStart_;
    if (waited < step.settleMs || !step.ready()) {
        if (waited > step.timeoutMs + step.settleMs)
            fail("timed out: " + step.what);
        s->schedule(20);
        return;
    }
    std::function<void()> action = step.action;
    ++s->next_;
    s->stepStart_ = nowMs();
    if (s->next_ < s->steps_.size())
        s->schedule(20);
    action();
    wake();
}

}  // namespace gui
