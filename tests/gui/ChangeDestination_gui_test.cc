// The destination page and its folder chooser in process, on a small
// medium: the root destination and its free space, the exit confirmation,
// OK on to the main choice dialog; the chooser's entries (relative,
// missing and made, empty, a file), its ways out, and a folder that holds
// an earlier installation, accepted for maintenance or declined. Real
// clicks and keys; long scratch paths are set into the chooser directly.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "ChangeDestinationcr.h"
#include "MainDlgcr.h"
#include "MaintenanceCB.h"
#include "Maintenancecr.h"
#include "TRinst.h"
#include "TRinstFileUtils.h"
#include "TRinstNavigation.h"
#include "TRinstSize.h"
#include "TRinstText.h"
#include "gui_harness.h"
#include "media_fixture.h"
#include "uiut.h"

namespace {

const char *kPage = "*mbChangeDestination";
const char *kChooser = "*fsbChangeDestinationSelection";

const char *kConfigs =
    "ConfigBegin\n1 MainDlg \"Setup\" \"Choose\" \"\" 2\n"
    "2 CusDlg \"Custom\" \"Pick\" \"\" 1 10 11\n3 CusDlg \"Typical\" \"\" \"\" 1 10 11\n"
    "10 Suite \"Base\" \"\" \"\" 1\n11 Suite \"Docs\" \"\" \"\" 0\nConfigEnd\n";

struct DestinationMedium : media::Medium {
    explicit DestinationMedium(const std::string &configs = kConfigs)
        : media::Medium(media::packages() + configs)
    {
    }
};

void showPage()
{
    XtManageChild(CreatembChangeDestination(TR_instGetMainTopLevelShell()));
}

void openChooser(gui::Script &s)
{
    s.click("*mbChangeDestination*pushButton");
    s.waitFor(kChooser);
}

Widget chooserText()
{
    return gui::child(kChooser, XmDIALOG_TEXT);
}

std::string root()
{
    return trinst::OrEmpty(TR_instGetRootDestinationDirectory());
}

// What the user sees of the destination: the page's field and whether the
// chooser is open, with the root destination behind them.
std::string where()
{
    return "root " + root() + ", page " + gui::text(tfChangeDestination) + ", chooser " +
           (gui::viewable(gui::find(kChooser)) ? "open" : "closed");
}

// The space shown near what the file system has free now (others' files
// change it meanwhile), in the page's format.
void checkSpace()
{
    char *dir = TR_instGetPartitionDirectory(TR_instGetDestinationDirectory());
    double free = static_cast<double>(TR_instGetAvailableSpace(dir));
    std::free(dir);
    std::string shown = gui::label(laChangeDestinationAvailableSpace);
    double value = 0;
    char unit[3] = "";
    std::sscanf(shown.c_str(), "%lf %2s", &value, unit);
    double bytes = value * (unit[0] == 'G' ? 1073741824.0 : unit[0] == 'M' ? 1048576.0 : 1024.0);
    gui::check(bytes > free * 0.95 && bytes < free * 1.05, "space " + shown);
}

const std::string kConfirmation =
    "box: Are you sure you want to Exit?\nSetup has not yet modified any files. "
    "[Resume Setup|Exit Setup|-]\n";

// The page shows the root destination and its free space under the
// instructions, titled after the product, with OK and Exit Setup; Exit
// Setup, Escape and the window manager's Close ask first and Resume Setup
// keeps it. OK gives way to the main choice dialog of configuration 1,
// with no way back but Exit Setup.
TEST(ChangeDestination, ShowsTheRootAndLeadsToTheMainDialog)
{
    DestinationMedium m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        gui::check(!media::startLikeSetup(m), "a first installation");
        TR_instGetConfigFromId(CDInstPtr, 1)->pPrevious = TR_instGetConfigFromId(CDInstPtr, 2);
        showPage();
        gui::Script s;
        auto page = [] {
            Widget box = gui::need(kPage);
            checkSpace();
            gui::say("title %s; %s; field %s, editable %d", gui::title(box).c_str(),
                     gui::describeBox(box).c_str(), gui::text(tfChangeDestination).c_str(),
                     XmTextFieldGetEditable(tfChangeDestination));
        };
        s.waitFor(kPage);
        s.shotWindow("destination", kPage);
        s.then([page] {
            page();
            for (const char *name : {"*mbChangeDestination*label", "*mbChangeDestination*label2",
                                     "*mbChangeDestination*label1",
                                     "*mbChangeDestination*pushButton"})
                gui::say("%s", gui::label(gui::need(name)).c_str());
        });
        s.clickBox(kPage, XmDIALOG_CANCEL_BUTTON);
        s.answer("Are you sure", "Resume Setup");
        s.waitBoxGone("Are you sure").then(page);
        s.click("*mbChangeDestination*label2");
        s.key("Escape");
        s.answer("Are you sure", "Resume Setup");
        s.waitBoxGone("Are you sure");
        s.close(kPage);
        s.answer("Are you sure", "Resume Setup");
        s.waitBoxGone("Are you sure").then(page);
        s.clickBox(kPage, XmDIALOG_OK_BUTTON);
        s.waitFor("*mbMainDlg");
        s.then([] {
            TR_InstConfigList *first = TR_instGetConfigFromId(CDInstPtr, 1);
            gui::say("page %s; main dialog of %d, previous %s, cancel %s",
                     gui::find(kPage) ? "left" : "gone", TR_InstGetLastConfig()->iId,
                     first->pPrevious ? "set" : "none",
                     gui::label(mbMainDlg, XmDIALOG_CANCEL_BUTTON).c_str());
        });
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string page = "title Small Product setup;  [OK|Exit Setup|-]; field " + m.root +
                             "/, editable 0\n";
    EXPECT_EQ(r.out, page +
                         "Setup will install the program in the following destination directory.\n"
                         "\nTo install to this directory, click OK.\n\n"
                         "To install to a different directory, click the Change Destination button.\n"
                         "\nYou can choose not to install, or change the destination directory later "
                         "during setup.\n"
                         "If this is a network installation,\n"
                         "please type the network path (/MountPoint/Trevalis)\n"
                         "Available space: \nChange Destination\n" +
                         kConfirmation + page + kConfirmation + kConfirmation + page +
                         "page gone; main dialog of 1, previous none, cancel Exit Setup\n");
}

// Without configuration 1, or with one that is no dialog, there is no main
// dialog to go on to: OK says so, and the box's Exit Setup ends with 1.
TEST(ChangeDestination, OKWithoutAFirstMainDialogEndsWithOne)
{
    for (const char *first : {"", "1 Suite \"Base\" \"\" \"\" 1\n"}) {
        DestinationMedium m(std::string("ConfigBegin\n") + first +
                            "2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
                            "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\n"
                            "ConfigEnd\n");
        gui::Result r = gui::run([&m, first] {
            gui::App app;
            media::startLikeSetup(m);
            showPage();
            gui::Script s;
            s.waitFor(kPage);
            s.clickBox(kPage, XmDIALOG_OK_BUTTON);
            s.answer("invalid or incomplete", "Exit Setup",
                     *first ? nullptr : "destination_no_configuration_1");
            gui::runUntilExit(s);
        });
        EXPECT_EQ(r.status, 1) << first << r.err;
        EXPECT_EQ(r.out, "box: Error: invalid or incomplete setup configuration file "
                         "[Exit Setup|-|-]\n")
            << first;
        EXPECT_EQ(r.err.find("CHECK FAILED"), std::string::npos) << r.err;
    }
}

// The chooser opens in the working directory while the root destination
// does not exist, with the root as its selection. OK takes the entry: a
// relative one below the working directory (the empty one is the working
// directory itself), a missing folder after "Yes" with every missing level
// made 0755 ("No" leaves the chooser open and the root as it was), an
// existing file as it is. The page then shows the new root.
TEST(ChangeDestination, ChooserTakesTheFolderEntered)
{
    struct Case {
        const char *name;
        std::string entry;  // typed when relative, set when absolute
        bool declineFirst, asks;
        std::string root;   // relative to the working directory
        std::vector<std::string> made;
    };
    const Case cases[] = {
        {"relative", "opt/x", true, true, "opt/x/", {"opt", "opt/x"}},
        {"three levels", "/deep/a/b", false, true, "deep/a/b/", {"deep", "deep/a", "deep/a/b"}},
        {"empty", "", false, false, "", {}},
        {"a file", "/file", false, false, "file/", {}},
    };
    for (const Case &c : cases) {
        DestinationMedium m;
        media::Medium::run("rmdir '" + m.root + "'");
        const std::string work = m.scratch / "work";
        media::Medium::run("mkdir -p '" + work + "'");
        trinst_test::writeFile(work + "/file", "a file\n");
        gui::Result r = gui::run([&m, &c, work] {
            umask(0);
            if (chdir(work.c_str()) != 0)
                gui::fail("chdir");
            gui::App app;
            media::startLikeSetup(m);
            showPage();
            gui::Script s;
            s.waitFor(kPage);
            openChooser(s);
            if (c.name == std::string("relative"))
                s.shotWindow("destination_chooser", kChooser);
            s.then([] {
                XmString dir = nullptr;
                XtVaGetValues(gui::need(kChooser), XmNdirectory, &dir, NULL);
                gui::say("%s: lists %s, selection %s, list label %s, help %d",
                         gui::title(gui::need(kChooser)).c_str(), xms::lines(dir).c_str(),
                         gui::text(chooserText()).c_str(),
                         gui::label(kChooser, XmDIALOG_LIST_LABEL).c_str(),
                         XtIsManaged(gui::child(kChooser, XmDIALOG_HELP_BUTTON)));
                XmStringFree(dir);
            });
            if (c.entry.empty() || c.entry[0] == '/') {
                s.then([&c, work] {
                    gui::type(chooserText(), c.entry.empty() ? "" : (work + c.entry).c_str());
                });
                s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
            } else {
                s.then([] { gui::type(chooserText(), ""); });
                s.click("*fsbChangeDestinationSelection*Text");
                s.typeText(c.entry);
                s.key("Return");
            }
            if (c.declineFirst) {
                s.answer("does not exist", "No");
                s.waitBoxGone("does not exist").then([] { gui::say("%s", where().c_str()); });
                s.click("*fsbChangeDestinationSelection*Text");
                s.key("Return");
            }
            if (c.asks)
                s.answer("does not exist", "Yes", c.declineFirst ? "destination_create" : nullptr);
            s.waitGone(kChooser);
            s.pause(200).then([] { gui::say("%s", where().c_str()); });
            s.then([&c, work] {
                for (const std::string &dir : c.made) {
                    struct stat st;
                    gui::check(stat((work + "/" + dir).c_str(), &st) == 0, "made " + dir);
                    gui::say("%s %o", dir.c_str(), static_cast<unsigned>(st.st_mode & 07777));
                }
            });
            gui::runSteps(s);
        });
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        std::string out = "Small Product setup: lists " + work + "/, selection " + m.root +
                          "/, list label Destination, help 0\n";
        std::string asked = "box: The destination folder:\n'" + work + "/" +
                            c.root.substr(0, c.root.size() - 1) +
                            "'\ndoes not exist. Do you want to create it? [Yes|No|-]\n";
        if (c.declineFirst)
            out += asked + "root " + m.root + "/, page " + m.root + "/, chooser open\n";
        if (c.asks)
            out += asked;
        out += "root " + work + "/" + c.root + ", page " + work + "/" + c.root +
               ", chooser closed\n";
        for (const std::string &dir : c.made)
            out += dir + " 755\n";
        EXPECT_EQ(r.out, out) << c.name;
    }
}

// Cancel, Escape and the window manager's Close each close the chooser
// and change nothing, whatever was entered; a folder that can't be made
// and a relative entry without a working directory say so and leave the
// chooser open.
TEST(ChangeDestination, ChooserClosesUnchangedEveryWayOut)
{
    DestinationMedium m;
    const std::string gone = m.scratch / "gone";
    gui::Result r = gui::run([&m, gone] {
        gui::App app;
        media::startLikeSetup(m);
        showPage();
        gui::Script s;
        s.waitFor(kPage);
        for (int way = 0; way < 3; ++way) {
            openChooser(s);
            s.then([&m] { gui::type(chooserText(), (m.scratch / "elsewhere").c_str()); });
            gui::leaveFolderChooser(s, way);
            s.pause(200).then([] { gui::say("%s", where().c_str()); });
        }
        openChooser(s);
        s.then([&m] {
            trinst_test::writeFile(m.scratch / "a file", "");
            gui::type(chooserText(), (m.scratch / "a file/below").c_str());
        });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.answer("does not exist", "Yes");
        s.answer("Unable to create", "OK");
        s.waitBoxGone("Unable to create").then([] { gui::say("%s", where().c_str()); });
        s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
        s.waitGone(kChooser);
        s.then([gone] {
            media::Medium::run("mkdir '" + gone + "'");
            if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0)
                gui::fail("no working directory");
        });
        openChooser(s);
        s.then([] { gui::type(chooserText(), "relative"); });
        s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
        s.answer("Internal error", "OK", "destination_internal_error");
        s.waitBoxGone("Internal error").then([] { gui::say("%s", where().c_str()); });
        s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
        s.waitGone(kChooser);
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string same = "root " + m.root + "/, page " + m.root + "/, chooser ";
    const std::string below = m.scratch / "a file/below";
    EXPECT_EQ(r.out, same + "closed\n" + same + "closed\n" + same + "closed\n" +
                         "box: The destination folder:\n'" + below + "'\ndoes not exist. Do you "
                         "want to create it? [Yes|No|-]\n"
                         "box: Unable to create install directory:\n" + below + " [OK|-|-]\n" +
                         same + "open\n" +
                         "box: Internal error:\n(TR_instChangeDestinationBrowseOkCB) can't get "
                         "current working directory [OK|-|-]\n" +
                         same + "open\n");
}

// The marks the history read sets, and the source directory: what a
// declined installation must not leave behind.
std::string marks()
{
    std::string text = "installed";
    for (TR_InstPackageNode *n = CDInstPtr->pPackageList; n; n = n->pNext)
        if (n->pPackage->iInstalled)
            text += std::string(" ") + n->pPackage->pName;
    for (TR_InstSuiteList *suite = CDInstPtr->pSuiteList; suite; suite = suite->pNext)
        if (suite->iInstalled)
            text += std::string(" suite ") + suite->pName;
    text += "; states";
    for (TR_InstConfigList *c = CDInstPtr->pConfigList; c; c = c->pNext)
        text += " " + std::to_string(c->iId) + ":" + std::to_string(c->trSelected) +
                std::to_string(c->trInstalled);
    return text + "; source " + trinst::OrEmpty(TR_instGetSourceDirectory());
}

// A folder that holds an earlier installation asks whether to run in
// maintenance mode. Yes: the page gives way to the maintenance dialog in
// maintenance mode. No: the chooser stays open and the root is that
// folder, but nothing of the installation found stays marked (its
// packages, suites and configurations as before, the source directory the
// medium's, not the one its history names); Cancel then leaves the page on
// that folder.
TEST(ChangeDestination, FolderWithAnInstallationOffersMaintenance)
{
    for (bool yes : {true, false}) {
        DestinationMedium m;
        const std::string elsewhere = m.scratch / "elsewhere";
        const std::string oldSource = m.scratch / "old source";
        media::Medium::run("mkdir -p '" + elsewhere + "' '" + oldSource + "'");
        m.plantHistory({"core", "docs"});
        media::Medium::run("sed -i '4s|.*|" + oldSource + "|' '" + m.dest +
                           "/SetupFiles/.small.his'");
        gui::Result r = gui::run([&m, yes, elsewhere] {
            gui::App app;
            gui::check(!media::startWith({TRINST_SETUP, "-noroot", "-from", m.cdinst(), "-dest",
                                          elsewhere}),
                       "a first installation");
            showPage();
            gui::Script s;
            s.waitFor(kPage);
            s.then([] { gui::say("before: %s", marks().c_str()); });
            openChooser(s);
            s.then([&m] { gui::type(chooserText(), m.root.c_str()); });
            s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
            s.answer("Previous installation found", yes ? "Yes" : "No",
                     yes ? "destination_maintenance_question" : nullptr);
            if (yes) {
                s.waitFor("*mbMaintenance");
                s.then([] {
                    gui::say("maintenance dialog, mode %d, page %s, chooser %s",
                             TR_instInstallationMode, gui::find(kPage) ? "left" : "gone",
                             gui::find(kChooser) ? "left" : "gone");
                    gui::say("after: %s", marks().c_str());
                });
            } else {
                s.waitBoxGone("Previous installation found").then([] {
                    gui::say("%s, mode %d", where().c_str(), TR_instInstallationMode);
                    gui::say("after: %s", marks().c_str());
                });
                s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
                s.waitGone(kChooser);
                s.pause(200).then([] { gui::say("%s", where().c_str()); });
            }
            gui::runSteps(s);
        });
        EXPECT_EQ(r.status, 0) << yes << ": " << r.err;
        const std::string before = "installed; states 1:00 2:10 3:10 10:10 11:00; source " +
                                   m.dir;
        const std::string question =
            "box: Previous installation found.\nDo you want to run setup in maintenance mode ? "
            "[Yes|No|-]\n";
        if (yes) {
            EXPECT_EQ(r.out, "before: " + before + "\n" + question +
                                 "maintenance dialog, mode 1, page gone, chooser gone\n"
                                 "after: installed core docs suite Base suite Docs; states 1:00 "
                                 "2:11 3:10 10:11 11:11; source " + oldSource + "\n");
        } else {
            const std::string there = "root " + m.root + "/, page " + elsewhere + "/, chooser ";
            EXPECT_EQ(r.out, "before: " + before + "\n" + question + there + "open, mode 0\n" +
                                 "after: " + before + "\n" + "root " + m.root + "/, page " +
                                 m.root + "/, chooser closed\n");
        }
    }
}

// An installer kept inside an installed product finds that installation
// through the history's search when the folder chosen holds none, and the
// root moves there for the question. Declined, the root is the folder
// chosen again, not the installation's.
// A copy of the medium kept inside the installed product, as an installer
// run from there finds it: the history search looks two levels above it.
// Also makes the scratch folder "other" to choose instead.
std::string keepMediumInProduct(const DestinationMedium &m)
{
    const std::string kept = m.dest + "/Setup/medium";
    media::Medium::run("mkdir -p '" + kept + "' '" + std::string(m.scratch / "other") +
                       "' && cp -R '" + m.dir + "/.' '" + kept + "/'");
    return kept;
}

// The page's chooser opened and the folder entered and accepted.
void chooseFolder(gui::Script &s, const std::string &folder)
{
    s.waitFor(kPage);
    openChooser(s);
    s.then([folder] { gui::type(chooserText(), folder.c_str()); });
    s.clickBox(kChooser, XmDIALOG_OK_BUTTON);
}

TEST(ChangeDestination, DecliningAnInstallationFoundElsewhereKeepsTheFolderChosen)
{
    DestinationMedium m;
    m.plantHistory({"core"});
    const std::string kept = keepMediumInProduct(m);
    const std::string other = m.scratch / "other";
    gui::Result r = gui::run([kept, other] {
        gui::App app;
        media::startWith({TRINST_SETUP, "-noroot", "-from", kept + "/cdinst.dat"}, false);
        showPage();
        gui::Script s;
        chooseFolder(s, other);
        s.waitUntil("the question", [] {
            return gui::messageBoxWith("Previous installation found") != nullptr;
        });
        s.then([] { gui::say("asked with %s", where().c_str()); });
        s.answer("Previous installation found", "No");
        s.waitBoxGone("Previous installation found").then([] {
            gui::say("declined: %s; %s", where().c_str(), marks().c_str());
        });
        s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "asked with root " + m.root + "/, page /usr/Trevalis/, chooser open\n"
                     "box: Previous installation found.\nDo you want to run setup in maintenance "
                     "mode ? [Yes|No|-]\n"
                     "declined: root " + other + "/, page /usr/Trevalis/, chooser open; installed; "
                     "states 1:00 2:10 3:10 10:10 11:00; source " + kept + "\n");
}

// An unusable history found by the search beyond a fresh folder does not
// take the folder's place: the chooser closes on the folder chosen.
TEST(ChangeDestination, UnusableHistoryFoundElsewhereKeepsTheFolderChosen)
{
    DestinationMedium m;
    m.plantHistory({"core"});
    trinst_test::writeFile(m.dest + "/SetupFiles/.small.his", "HistoryFileVersion 1\n");
    const std::string kept = keepMediumInProduct(m);
    const std::string other = m.scratch / "other";
    gui::Result r = gui::run([kept, other] {
        gui::App app;
        media::startWith({TRINST_SETUP, "-noroot", "-from", kept + "/cdinst.dat"}, false);
        showPage();
        gui::Script s;
        chooseFolder(s, other);
        s.waitUntil("the chooser closed", [] { return gui::find(kChooser) == nullptr; });
        s.then([] { gui::say("%s", where().c_str()); });
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "History file empty, corrupt, or out-of-date\nroot " + other + "/, page " +
                         other + "/, chooser closed\n");
}

// Whether any rendition of w's render table is a font set, as the fonts
// of a multibyte language are made (one font draws only single bytes).
bool drawnWithAFontSet(Widget w)
{
    XmRenderTable table = nullptr;
    XtVaGetValues(w, XmNrenderTable, &table, NULL);
    XmStringTag *tags = nullptr;
    int count = table != nullptr ? XmRenderTableGetTags(table, &tags) : 0;
    bool fontSet = false;
    for (int i = 0; i < count; ++i) {
        XmRendition rendition = XmRenderTableGetRendition(table, tags[i]);
        XmFontType type = XmFONT_IS_FONT;
        Arg arg;
        XtSetArg(arg, XmNfontType, &type);
        XmRenditionRetrieve(rendition, &arg, 1);
        fontSet = fontSet || type == XmFONT_IS_FONTSET;
        XmRenditionFree(rendition);
        XtFree(tags[i]);
    }
    XtFree(reinterpret_cast<char *>(tags));
    return fontSet;
}

// Under the user's language, German here (its numbers have a decimal
// comma), the free space keeps the form of the C locale ("65.24 GB"), as
// the page shows it first and again after the chooser. The rest of the
// language stays: its messages category is taken, the labels are drawn
// with the font set of a multibyte language, and a folder typed with
// umlauts comes back whole.
TEST(ChangeDestination, SizesKeepTheirDecimalPointUnderTheUserLanguage)
{
    DestinationMedium m;
    gui::Result r = gui::run([&m] {
        setenv("LOCPATH", TRINST_TEST_LOCPATH, 1);
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        gui::App app;
        gui::check(std::string(std::setlocale(LC_MESSAGES, nullptr)) == "de_DE.UTF-8",
                   "the German language is taken");
        gui::check(!media::startLikeSetup(m), "a first installation");
        showPage();
        gui::Script s;
        auto space = [](const char *when) {
            return [when] {
                std::string shown = gui::label(laChangeDestinationAvailableSpace);
                gui::check(std::regex_match(shown, std::regex(" *[0-9]+\\.[0-9][0-9] [KMG]B")),
                           std::string(when) + ": space [" + shown + "]");
                checkSpace();
                gui::say("%s: %s font set %d", when,
                         shown.find(',') == std::string::npos ? "no comma," : "a comma,",
                         drawnWithAFontSet(laChangeDestinationAvailableSpace));
            };
        };
        s.waitFor(kPage);
        s.shotWindow("destination_de_DE", kPage);
        s.then(space("shown"));
        openChooser(s);
        s.then([] { gui::type(chooserText(), ""); });
        s.click("*fsbChangeDestinationSelection*Text");
        s.typeText("Gr\xc3\xb6\xc3\x9f" "e");
        s.waitHandled().then([] {
            std::string typed = gui::text(chooserText());
            gui::check(typed == "Gr\xc3\xb6\xc3\x9f" "e", "typed [" + typed + "]");
            gui::say("typed as UTF-8");
        });
        s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
        s.waitGone(kChooser).then(space("after the chooser"));
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "shown: no comma, font set 1\ntyped as UTF-8\n"
                     "after the chooser: no comma, font set 1\n");
}

}  // namespace

namespace {

// A folder whose name holds a newline, and one whose installation came from
// a folder that resolves to such a name, are refused with a box: the
// chooser stays open and the root stays what it was.
TEST(ChangeDestination, FoldersThatWouldCarryANewlineAreRefused)
{
    struct Case {
        const char *what, *message;
    };
    for (const Case &c : {Case{"name", "Error: the destination holds a newline"},
                          Case{"source", "Error: the source directory holds a newline"}}) {
        DestinationMedium m;
        const std::string elsewhere = m.scratch / "elsewhere";
        const std::string named = m.scratch / "a\nb";
        media::Medium::run("mkdir -p '" + elsewhere + "' '" + named + "'");
        if (std::string(c.what) == "source") {
            m.plantHistory({"core", "docs"});
            const std::string link = m.scratch / "source";
            gui::check(symlink(named.c_str(), link.c_str()) == 0, "the link");
            media::Medium::run("sed -i '4s|.*|" + link + "|' '" + m.dest + "/SetupFiles/.small.his'");
        }
        const std::string chosen = std::string(c.what) == "name" ? named : m.root;
        const std::string message = c.message;
        const std::string shot = std::string("destination_newline_") + c.what;
        gui::Result r = gui::run([&m, elsewhere, chosen, message, shot] {
            gui::App app;
            media::startWith({TRINST_SETUP, "-noroot", "-from", m.cdinst(), "-dest", elsewhere});
            showPage();
            gui::Script s;
            chooseFolder(s, chosen);
            s.answer(message, "OK", shot.c_str());
            s.waitBoxGone(message).then([] {
                gui::say("%s; %s", where().c_str(), marks().c_str());
            });
            s.clickBox(kChooser, XmDIALOG_CANCEL_BUTTON);
            s.waitGone(kChooser);
            gui::runSteps(s);
        });
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "box: " + message + " [OK|-|-]\nroot " + elsewhere + "/, page " +
                             elsewhere + "/, chooser open; installed; states 1:00 2:10 3:10 "
                             "10:10 11:00; source " + m.dir + "\n")
            << c.what;
    }
}

// A folder chosen whose installation's record is another user's file: the
// box shows the line that names it and its owner, and the setup ends with 1
// before anything is installed or removed.
TEST(ChangeDestination, AnotherUsersHistoryEndsTheSetup)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    DestinationMedium m;
    const std::string elsewhere = m.scratch / "elsewhere";
    media::Medium::run("mkdir -p '" + elsewhere + "'");
    m.plantHistory({"core", "docs"});
    const std::string history = m.dest + "/SetupFiles/.small.his";
    media::Medium::run("chown 65534:65534 '" + history + "'");
    const std::string before = trinst_test::readFile(history);
    const std::string message = "Error: " + history +
                                " is not the installer's own history file: another user's file, "
                                "owner nobody";
    gui::Result r = gui::run([&m, elsewhere, message] {
        gui::App app;
        media::startWith({TRINST_SETUP, "-noroot", "-from", m.cdinst(), "-dest", elsewhere});
        showPage();
        gui::Script s;
        chooseFolder(s, m.root);
        s.answer(message, "OK", "destination_foreign_history");
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "box: " + message + " [OK|-|-]\n");
    EXPECT_EQ(before, trinst_test::readFile(history));
    // Nothing but the history's folder in the destination.
    std::string names;
    if (DIR *dir = opendir(m.dest.c_str())) {
        while (dirent *e = readdir(dir))
            if (e->d_name[0] != '.') names += std::string(e->d_name) + "\n";
        closedir(dir);
    }
    EXPECT_EQ("SetupFiles\n", names);
}

}  // namespace
