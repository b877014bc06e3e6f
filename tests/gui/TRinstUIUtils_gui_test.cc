// The window title, the icons of the configurations, and the source browser
// that the installer child opens for a missing package file, alone and
// behind the question of a copy.
#include <gtest/gtest.h>

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/DialogS.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "TRinst.h"
#include "TRinstFileOper.h"
#include "TRinstFileOper_testutil.h"
#include "TRinstUIUtils.h"
#include "gui_harness.h"

namespace {

const char *kBrowser = "*Browser Install Directory";

// src (the source directory the question starts from) and other, which
// holds the missing files.
struct Media {
    opstest::Scratch scratch;
    std::string src = scratch / "src";
    std::string other = scratch / "other";
    Media()
    {
        mkdir(src.c_str(), 0755);
        mkdir(other.c_str(), 0755);
        opstest::writeFile(other + "/pkg.dat", "package data");
        opstest::writeFile(other + "/second.dat", "second");
    }
};

std::string selection()
{
    Widget text = gui::child(kBrowser, XmDIALOG_TEXT);
    char *value = XmTextFieldGetString(text);
    std::string out = value ? value : "";
    XtFree(value);
    return out;
}

}  // namespace

// The pages' title follows the product name, whichever widget of the page
// the map callback hands over; an empty name still gives " setup".
TEST(WindowTitle, NamesTheProductOnTheNearestShell)
{
    gui::Result r = gui::run([] {
        gui::App app;
        TR_instCDinst setup{};
        CDInstPtr = &setup;
        Widget shell = XmCreateDialogShell(app.main, (char *)"dsTitle", nullptr, 0);
        Widget box = XmCreateMessageBox(shell, (char *)"mbTitle", nullptr, 0);
        Widget inner = XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON);
        TR_instSetWindowTitle(nullptr);
        char product[] = "Trevalis Studio";
        setup.pProductName = product;
        TR_instSetWindowTitle(inner);
        gui::say("%s", gui::title(box).c_str());
        char empty[] = "";
        setup.pProductName = empty;
        TR_instSetWindowTitle(shell);
        gui::say("[%s]", gui::title(box).c_str());
        CDInstPtr = nullptr;
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Trevalis Studio setup\n[ setup]\n");
}

TEST(SourceBrowser, CancelLeavesTheDirectoryUnset)
{
    Media m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        gui::Script s;
        s.waitFor(kBrowser);
        s.shot("source_browser");
        s.then([&m] {
            Widget box = gui::need(kBrowser);
            gui::say("title=%s", gui::title(box).c_str());
            gui::say("start=%s", selection() == m.scratch.path() + "/" ? "parent of src" : selection().c_str());
            gui::say("list=%s", gui::label(kBrowser, XmDIALOG_LIST_LABEL).c_str());
            gui::check(!XtIsManaged(gui::child(kBrowser, XmDIALOG_HELP_BUTTON)), "help shown");
        });
        s.clickBox(kBrowser, XmDIALOG_CANCEL_BUTTON);
        s.start();
        char *dir = nullptr;
        TR_instBrowseForSource("pkg.dat", &dir, m.src.c_str());
        gui::say("dir=%s", dir ? dir : "NULL");
        gui::check(gui::find(kBrowser) == nullptr, "browser left open");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "title=Locate pkg.dat\nstart=parent of src\nlist=Source\ndir=NULL\n");
}

// Closing the browser through the window manager, or Escape in it, is its
// Cancel: the caller's directory stays unset and the browser is gone.
TEST(SourceBrowser, ClosedOrEscapedBrowserLeavesTheDirectoryUnset)
{
    Media m;
    for (bool byClose : {true, false}) {
        gui::Result r = gui::run([&m, byClose] {
            gui::App app;
            gui::Script s;
            s.waitFor(kBrowser);
            if (byClose) {
                s.close(kBrowser);
            } else {
                s.waitFocus("*Browser Install Directory*Text");
                s.key("Escape");
            }
            s.start();
            char *dir = nullptr;
            TR_instBrowseForSource("pkg.dat", &dir, m.src.c_str());
            gui::say("dir=%s browser left %d", dir ? dir : "NULL", gui::find(kBrowser) != nullptr);
        });
        EXPECT_EQ(r.status, 0) << (byClose ? "close: " : "Escape: ") << r.err;
        EXPECT_EQ(r.out, "dir=NULL browser left 0\n") << (byClose ? "close" : "Escape");
    }
}

TEST(SourceBrowser, OkWantsTheDirectoryThatHoldsTheFile)
{
    Media m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        gui::Script s;
        s.waitFor(kBrowser);
        s.then([&m] { gui::type(gui::child(kBrowser, XmDIALOG_TEXT), m.src.c_str()); });
        s.clickBox(kBrowser, XmDIALOG_OK_BUTTON);
        s.answerBox(0, "source_browser_try_again");
        s.waitBoxGone("Try Again");
        s.waitFor(kBrowser);  // still open for another choice
        s.then([&m] { gui::type(gui::child(kBrowser, XmDIALOG_TEXT), m.other.c_str()); });
        s.clickBox(kBrowser, XmDIALOG_OK_BUTTON);
        s.start();
        char *dir = nullptr;
        TR_instBrowseForSource("pkg.dat", &dir, m.src.c_str());
        gui::say("dir=%s", dir && m.other == dir ? "other" : dir ? dir : "NULL");
        free(dir);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: File:\n     'pkg.dat'\nDoes not exist in directory:\n     '" + m.src +
                         "'.\nTry Again [OK|-|-]\ndir=other\n");
}

// The window manager's Close of the browser while its "Try Again" box
// waits does nothing, as a click there would: the box's loop runs inside
// the browser's OK, in a box over the browser, and the browser's Cancel
// would destroy both. Once the box is answered, the Close is the browser's
// Cancel again.
TEST(SourceBrowser, CloseWaitsForTheTryAgainBox)
{
    Media m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        gui::Script s;
        s.waitFor(kBrowser);
        s.then([&m] { gui::type(gui::child(kBrowser, XmDIALOG_TEXT), m.src.c_str()); });
        s.clickBox(kBrowser, XmDIALOG_OK_BUTTON);
        s.waitUntil("the box", [] { return gui::messageBoxWith("Try Again") != nullptr; });
        s.close(kBrowser);
        s.waitHandled().pause(300).then([] {
            gui::say("closed: browser %s, box %s", gui::find(kBrowser) ? "shown" : "gone",
                     gui::messageBoxWith("Try Again") ? "shown" : "gone");
        });
        s.answer("Try Again", "OK");
        s.waitBoxGone("Try Again");
        s.close(kBrowser);
        s.start();
        char *dir = nullptr;
        TR_instBrowseForSource("pkg.dat", &dir, m.src.c_str());
        gui::say("dir=%s browser left %d", dir ? dir : "NULL", gui::find(kBrowser) != nullptr);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "closed: browser shown, box shown\n"
                     "box: File:\n     'pkg.dat'\nDoes not exist in directory:\n     '" + m.src +
                         "'.\nTry Again [OK|-|-]\ndir=NULL browser left 0\n");
}

// Browse... cancelled asks again; Browse... with the right directory copies
// from it, and later files are read from there too without a question.
TEST(SourceBrowser, CopyContinuesFromTheChosenDirectory)
{
    Media m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        opstest::SetupRecord setup(m.src, m.scratch / "root", "Prod");
        std::string dest = m.scratch / "root/Prod/";
        gui::Script s;
        s.answerBox(1, "source_question");
        s.waitFor(kBrowser);
        s.clickBox(kBrowser, XmDIALOG_CANCEL_BUTTON);
        s.answerBox(1);
        s.waitFor(kBrowser);
        s.then([&m] { gui::type(gui::child(kBrowser, XmDIALOG_TEXT), m.other.c_str()); });
        s.clickBox(kBrowser, XmDIALOG_OK_BUTTON);
        s.start();
        opstest::Updates up;
        int first = TR_instCopyFile("pkg.dat", (dest + "pkg.dat").c_str(), 0644, 12, up.fp(),
                                    TR_INST_INSTALL_MODE);
        int second = TR_instCopyFile("second.dat", (dest + "second.dat").c_str(), 0644, 6, up.fp(),
                                     TR_INST_INSTALL_MODE);
        gui::say("results=%d %d", first, second);
        gui::say("copied=%s", opstest::readFile(dest + "pkg.dat").c_str());
        gui::check(std::string(setup.rec()->pSourceDirectory) == m.other, "source directory");
        for (const std::string &line : up.lines())
            gui::say("%s", line.c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    std::string question = "box: Copyfile can't open file: pkg.dat [Continue|Browse...|Abort]\n";
    EXPECT_EQ(r.out, question + question + "results=0 0\ncopied=package data\n" +
                         "+12 " + m.other + "/pkg.dat " + m.scratch.path() + "/root/Prod/pkg.dat\n" +
                         "+6 " + m.other + "/second.dat " + m.scratch.path() + "/root/Prod/second.dat\n");
}

TEST(SourceBrowser, AbortSendsTheAbortLine)
{
    Media m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        opstest::SetupRecord setup(m.src, m.scratch / "root", "Prod");
        gui::Script s;
        s.answerBox(2);
        s.start();
        opstest::Updates up;
        char name[] = "pkg.tar";
        TR_InstTar tar = {name, 0, nullptr, nullptr};
        gui::say("result=%d", TR_instUntar(&tar, m.src.c_str(), m.other.c_str(), 0, 0, up.fp(),
                                           TR_INST_INSTALL_MODE));
        gui::say("%s", up.text().c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: Can't open tarfile: pkg.tar [Continue|Browse...|Abort]\nresult=1\n-1 abort\n\n");
}

namespace {

// A medium whose SetupFiles hold the checkerboard icon library; the setup
// description beside it is the one the command line names.
struct IconMedium {
    opstest::Scratch scratch;
    std::string dir = scratch / "medium";
    std::string library = dir + "/SetupFiles/checker.so";
    IconMedium()
    {
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/SetupFiles").c_str(), 0755);
        opstest::writeFile(dir + "/cdinst.dat", "SetupVersion 1\n");
        std::string copy = "cp '" TRINST_FIXTURE_BUILD_DIR "/icons/checker.so' '" + library + "'";
        if (std::system(copy.c_str()) != 0) gui::fail("no icon library");
        // A FIFO is no library: loading it would wait for a writer.
        if (mkfifo((dir + "/SetupFiles/fifo.so").c_str(), 0644) != 0) gui::fail("no FIFO");
    }
    void useIt()
    {
        std::string from = dir + "/cdinst.dat";
        char program[] = "setup", noroot[] = "-noroot", fromOption[] = "-from";
        char *args[] = {program, noroot, fromOption, &from[0], nullptr};
        char *setupPath = nullptr, *destination = nullptr;
        TR_instProcessArgs(4, args, &setupPath, &destination);
        free(setupPath);
        free(destination);
    }
};

}  // namespace

// The icon's picture from the library beside the setup description; a
// library or symbol that is not there, or a FIFO in place of the library,
// says so at once and leaves the text.
TEST(Icon, PictureFromTheLibraryBesideTheSetupDescription)
{
    IconMedium m;
    gui::Result r = gui::run([&m] {
        m.useIt();
        gui::App app;
        Widget shell = XtVaCreatePopupShell("dsIcon", xmDialogShellWidgetClass, app.main, XmNtitle,
                                            "Icons", nullptr);
        Widget row = XtVaCreateWidget("rcIcons", xmRowColumnWidgetClass, shell, XmNorientation,
                                      XmHORIZONTAL, nullptr);
        const struct {
            const char *name, *library, *symbol;
        } cases[] = {{"pbChecker", "checker.so", "checker_xpm"},
                     {"pbNoLibrary", "absent.so", "checker_xpm"},
                     {"pbFifo", "fifo.so", "checker_xpm"},
                     {"pbNoSymbol", "checker.so", "absent_xpm"},
                     {"pbNoSpec", nullptr, "checker_xpm"}};
        for (const auto &c : cases) {
            Widget button = XtVaCreateManagedWidget(c.name, xmPushButtonWidgetClass, row, nullptr);
            TR_InstIcon icon = {(char *)c.library, (char *)c.symbol};
            TR_instSetPixmapOnWidget(button, &icon);
            unsigned char type = 0;
            XtVaGetValues(button, XmNlabelType, &type, nullptr);
            gui::say("%s: %s", c.name, type == XmPIXMAP ? "picture" : "text");
        }
        TR_instSetPixmapOnWidget(nullptr, nullptr);
        XtManageChild(row);
        XtPopup(shell, XtGrabNone);
        gui::Script s;
        s.waitFor("*pbChecker");
        s.shotWindow("icon_buttons", "*rcIcons");
        s.then([] {
            // The picture itself: a checkerboard of squares of 4 pixels.
            Widget button = gui::need("*pbChecker");
            Pixmap pixmap = 0;
            XtVaGetValues(button, XmNlabelPixmap, &pixmap, nullptr);
            XImage *image = XGetImage(XtDisplay(button), pixmap, 0, 0, 16, 16, AllPlanes, ZPixmap);
            gui::say("corner %06lx, next square %06lx, diagonal %06lx", XGetPixel(image, 0, 0) & 0xffffff,
                     XGetPixel(image, 4, 0) & 0xffffff, XGetPixel(image, 5, 5) & 0xffffff);
            XDestroyImage(image);
        });
        s.start();
        XtAppContext context = app.context;
        while (s.done() < s.size()) XtAppProcessEvent(context, XtIMAll);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "pbChecker: picture\npbNoLibrary: text\npbFifo: text\npbNoSymbol: text\n"
                     "pbNoSpec: text\n"
                     "corner 204080, next square f0e040, diagonal 204080\n");
    std::string path = m.dir + "/SetupFiles/";
    EXPECT_EQ(r.err, "Error: TR_instSetPixmapOnWidget, can't locate '" + path + "absent.so'\n"
                     "Error: TR_instSetPixmapOnWidget, can't locate '" + path + "fifo.so'\n"
                     "Error: TR_instSetPixmapOnWidget, 'absent_xpm' not in '" + path + "checker.so'\n");
}
