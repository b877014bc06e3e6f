// The custom options dialog in process, on a medium of its own: a page of
// suites of GB, MB and KB sizes with a Vital and a hidden suite and a nested
// custom dialog, a page of only suites; in a first installation and in
// maintenance over an installation made by setup -cmdline. Real clicks and
// keys throughout.
#include <gtest/gtest.h>

#include <Xm/MessageB.h>
#include <Xm/Xm.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CustomCB.h"
#include "MainDlgcr.h"
#include "Customcr.h"
#include "MaintenanceCB.h"
#include "Maintenancecr.h"
#include "TRinst.h"
#include "TRinstFileUtils.h"
#include "TRinstMainFill.h"
#include "TRinstNavigation.h"
#include "TRinstSize.h"
#include "TRinstUICB.h"
#include "TRinstUIUtils.h"
#include "gui_harness.h"
#include "media_fixture.h"
#include "uiut.h"

namespace {

// Base (Vital, 8 KB as a directory and a file), Docs (3 MB), Big (1.5 GB,
// never installed here), Support (Hidden), and below "More" Extra, Never
// and a nested "Later" with Last. The large files are sparse.
std::string packages(const std::string &bigPackages)
{
    return "Package \"core\" \"Program\"\nMkdir \"bin\" 0755 0 0\n"
           "Copy \"files/tool\" \"bin/tool\" 5 0755 0 0\n"
           "Package \"docs\" \"Manuals\"\nCopy \"files/manual\" \"manual\" 3145728 0644 0 0\n"
           "Package \"big\" \"Large data\"\nCopy \"files/big\" \"big\" 1610612736 0644 0 0\n"
           "Package \"support\" \"Support files\"\nCopy \"files/support\" \"support\" 8 0644 0 0\n"
           "Package \"extra\" \"Extras\"\nCopy \"files/extra\" \"extra\" 6 0644 0 0\n"
           "Package \"never\" \"Never installed\"\nCopy \"files/never\" \"never\" 6 0644 0 0\n"
           "Package \"last\" \"The last one\"\nCopy \"files/last\" \"last\" 5 0644 0 0\n"
           "Suite \"Base\" core Vital\nSuite \"Docs\" docs\nSuite \"Big\" " + bigPackages + "\n"
           "Suite \"Support\" support Hidden\nSuite \"Extra\" extra\nSuite \"Never\" never\n"
           "Suite \"Last\" last\n";
}

// Configuration 3, which setup -cmdline installs, holds Base, Docs,
// Support and Extra.
const char *kConfigs =
    "ConfigBegin\n"
    "2 CusDlg \"Custom\" \"Choose the components\" \"\" 1 10 11 12 13 20\n"
    "3 CusDlg \"Typical\" \"\" \"\" 1 10 11 13 21\n"
    "4 CusDlg \"Suites\" \"Only suites\" \"\" 1 13 10 11\n"
    "5 CusDlg \"Gaps\" \"Entries that name nothing\" \"\" 1 99 11 98 12\n"
    "10 Suite \"Base\" \"The program itself\" \"\" 1\n"
    "11 Suite \"Docs\" \"The manuals\" \"\" 1\n"
    "12 Suite \"Big\" \"Large sample data\" \"\" 0\n"
    "13 Suite \"Support\" \"Files the program needs\" \"\" 1\n"
    "20 CusDlg \"More\" \"More tools, chosen one by one\" \"\" 1 21 22 23\n"
    "21 Suite \"Extra\" \"Extra tools\" \"\" 1\n"
    "22 Suite \"Never\" \"A tool nobody installed yet\" \"\" 0\n"
    "23 CusDlg \"Later\" \"Tools for a later day\" \"\" 0 24\n"
    "24 Suite \"Last\" \"The last tool\" \"\" 0\n"
    "ConfigEnd\n";

struct CustomMedium : media::Medium {
    // The Big suite may list further packages (given with their lines).
    explicit CustomMedium(const std::string &bigPackages = "big", const std::string &more = "")
        : media::Medium(more + packages(bigPackages) + kConfigs)
    {
        trinst_test::writeFile(dir + "/files/support", "support\n");
        trinst_test::writeFile(dir + "/files/last", "last\n");
        run("truncate -s 3145728 '" + dir + "/files/manual'");
        run("truncate -s 1610612736 '" + dir + "/files/big'");
    }
    std::string history() const { return trinst_test::readFile(dest + "/SetupFiles/.small.his"); }
};

const char *kDialog = "*mbCustom";

std::string row(int n, const char *child = "tbCustomItem")
{
    return "*rcCustomOptions.foCustomOptionsItem[" + std::to_string(n) + "]." + child;
}

// Every row as "[x] Name size" ("[ ]" cleared, the name in parentheses
// when dimmed), one a line.
std::string rows()
{
    std::string text;
    for (int n = 1;; ++n) {
        Widget box = gui::find(row(n).c_str());
        if (box == nullptr)
            return text;
        Widget name = gui::need(row(n, "laCustomItemName").c_str());
        std::string shown = gui::label(name);
        if (!XtIsSensitive(name))
            shown = "(" + shown + ")";
        text += std::string(gui::toggled(box) ? "[x] " : "[ ] ") + shown + " " +
                gui::label(gui::need(row(n, "laCustomItemSize").c_str())) + "\n";
    }
}

std::string changeOption()
{
    if (!XtIsManaged(pbCustomChangeOption))
        return "hidden";
    return XtIsSensitive(pbCustomChangeOption) ? "sensitive" : "insensitive";
}

std::string counters()
{
    if (!XtIsManaged(foCustomComponentCount))
        return "hidden";
    return "add " + gui::label(laCustomRequiredValue1) + " remove " +
           gui::label(laCustomAvailableValue1);
}

// The nearest existing folder at or above the destination.
std::string destinationFolder()
{
    char *dir = TR_instGetPartitionDirectory(TR_instGetDestinationDirectory());
    std::string text = dir != nullptr ? dir : "";
    std::free(dir);
    return text;
}

// A space text ("%5.2f GB", "MB" or "KB") in bytes; -1 for another text.
double bytesOf(const std::string &text)
{
    double value = 0;
    char unit[3] = "";
    if (std::sscanf(text.c_str(), "%lf %2s", &value, unit) != 2)
        return -1;
    const std::string u = unit;
    return u == "GB"   ? value * 1073741824.0
           : u == "MB" ? value * 1048576.0
           : u == "KB" ? value * 1024.0
                       : -1;
}

// The page as a user sees it, but the free space, which this machine
// decides and others' files change meanwhile: near what the file system
// says now.
std::string page()
{
    unsigned long long free = TR_instGetAvailableSpace(destinationFolder().c_str());
    double shown = bytesOf(gui::label(laCustomAvailableValue));
    gui::check(shown > free * 0.95 && shown < free * 1.05,
               "space available " + gui::label(laCustomAvailableValue) + " for " +
                   std::to_string(free));
    return rows() + "description: " + gui::label(laCustomDescriptionItem) +
           "\nchange option: " + changeOption() + "\ncounters: " + counters() +
           "\nrequired: " + gui::label(laCustomRequiredValue) + "\nok: " +
           gui::label(kDialog, XmDIALOG_OK_BUTTON) + "\n";
}

// A text of whole lines as lines of the output.
void sayLines(const std::string &text)
{
    gui::say("%s", text.substr(0, text.size() - (text.empty() ? 0 : 1)).c_str());
}

void sayPage()
{
    sayLines(page());
}

// The states of the installation made by the command line, as states()
// gives them.
const char *kInstalled = "10:11 11:11 12:00 13:11 20:11 21:11 22:00 23:00 24:00";

// "<id>:<selected><installed>" of each configuration below 2.
std::string states()
{
    std::string text;
    for (int id : {10, 11, 12, 13, 20, 21, 22, 23, 24}) {
        TR_InstConfigList *c = TR_instGetConfigFromId(CDInstPtr, id);
        text += (text.empty() ? "" : " ") + std::to_string(id) + ":" +
                std::to_string(c->trSelected) + std::to_string(c->trInstalled);
    }
    return text;
}

void openPage(int id)
{
    TR_instConfigureCustomDlgCB(nullptr, TR_instGetConfigFromId(CDInstPtr, id), nullptr);
}

// The maintenance dialog over the installation, as setup shows it at start.
void showMaintenance(Widget main, const media::Medium &m)
{
    if (!media::startLikeSetup(m))
        gui::fail("no earlier installation found");
    CreatembMaintenance(main);
    TR_DisableAddButtonIfNecessary();
    XtManageChild(mbMaintenance);
}

void addRemove(gui::Script &s)
{
    s.waitFor("*mbMaintenance");
    s.click("*pbMaintenanceAddRemove");
    s.waitFor(kDialog);
}

enum Ending { kLastStep, kProcessEnds };

// In a child: the maintenance dialog over a fresh command-line installation
// of m, Add/Remove... clicked, then the given steps; run to the end.
gui::Result onMaintenancePage(const CustomMedium &m,
                              const std::function<void(gui::Script &)> &steps,
                              Ending ending = kLastStep)
{
    if (m.installCmdline() != 0) {
        ADD_FAILURE() << "setup -cmdline did not install the medium";
        return gui::Result{};
    }
    return gui::run(
        [&] {
            gui::App app;
            showMaintenance(app.main, m);
            gui::Script s;
            addRemove(s);
            steps(s);
            if (ending == kLastStep)
                gui::runSteps(s);
            else
                gui::runUntilExit(s);
        });
}

// A first installation: each page opened as a top page shows its rows
// (no row for the hidden suite), the first entry's description, Change
// Option only on a page with a custom dialog entry and insensitive for a
// suite's focus, no counters, "Continue".
TEST(Custom, PagesShowTheirRowsSizesAndDescriptions)
{
    struct Case {
        int page;
        const char *expected, *shot;
    };
    static const Case cases[] = {
        {2,
         "[x] Base  8.00 KB\n[x] Docs  3.00 MB\n[ ] Big  1.50 GB\n[x] (More)  4.00 KB\n"
         "description: The program itself\nchange option: insensitive\ncounters: hidden\n"
         "required:  3.01 MB\nok: Continue\n",
         "custom_first_installation"},
        // Hidden first: its description is shown, on a page of only suites.
        {4,
         "[x] Base  8.00 KB\n[x] Docs  3.00 MB\n"
         "description: Files the program needs\nchange option: hidden\ncounters: hidden\n"
         "required:  3.01 MB\nok: Continue\n",
         nullptr},
        // Ids that name nothing are passed over: Docs is the first entry.
        {5,
         "[x] Docs  3.00 MB\n[ ] Big  1.50 GB\n"
         "description: The manuals\nchange option: hidden\ncounters: hidden\n"
         "required:  3.00 MB\nok: Continue\n",
         nullptr},
        {20,
         "[x] Extra  4.00 KB\n[ ] Never  4.00 KB\n[ ] Later  0.00 KB\n"
         "description: Extra tools\nchange option: insensitive\ncounters: hidden\n"
         "required:  4.00 KB\nok: Continue\n",
         nullptr},
    };
    for (const Case &c : cases) {
        CustomMedium m;
        gui::Result r = gui::run([&m, &c] {
            gui::App app;
            gui::check(!media::startLikeSetup(m), "a first installation");
            openPage(c.page);
            gui::Script s;
            s.waitFor(kDialog);
            if (c.shot)
                s.shotWindow(c.shot, kDialog);
            s.then([] {
                sayPage();
                gui::say("title %s, folder %s", gui::title(mbCustom).c_str(),
                         gui::label(laCustomFolderPath).c_str());
                gui::check(XtIsManaged(gui::child(mbCustom, XmDIALOG_CANCEL_BUTTON)) &&
                               !XtIsManaged(gui::child(mbCustom, XmDIALOG_HELP_BUTTON)),
                           "Cancel without Help");
            });
            gui::runSteps(s);
        });
        EXPECT_EQ(r.status, 0) << c.page << ": " << r.err;
        EXPECT_EQ(r.out, std::string(c.expected) + "title Small Product setup, folder " + m.root +
                             "/\n")
            << c.page;
    }
}

// The page of configuration 2 as Add/Remove... opens it over the
// installation: what is installed is checked.
const char *kMaintenancePage =
    "[x] Base  8.00 KB\n[x] Docs  3.00 MB\n[ ] Big  1.50 GB\n[x] (More)  0.00 KB\n"
    "description: The program itself\nchange option: insensitive\ncounters: add 0 remove 0\n"
    "required:  0.00 KB\nok: Continue\n";

// What each row shows but its check box: built once, never changed by a
// check box.
std::string rowSizes()
{
    std::string text = rows();
    for (const char *box : {"[x] ", "[ ] "})
        for (size_t at; (at = text.find(box)) != std::string::npos;)
            text.erase(at, 4);
    return text;
}

// In maintenance each check box counts: an installed suite cleared is one
// removal, a suite not installed checked one addition, the installed custom
// dialog entry cleared makes every installed suite of the page (the hidden
// one too) a removal. "Space required:" follows every change; the row
// sizes and the dimmed name stay as built.
TEST(Custom, CountersAndSpaceFollowEveryCheckBoxInMaintenance)
{
    CustomMedium m;
    gui::Result r = onMaintenancePage(m, [](gui::Script &s) {
        static std::string built;
        s.then([] {
            sayPage();
            built = rowSizes();
        });
        auto counted = [](const char *what) {
            return [what] {
                gui::say("%s: %s, required %s", what, counters().c_str(),
                         gui::label(laCustomRequiredValue).c_str());
                gui::check(rowSizes() == built, std::string("rows changed: ") + rowSizes());
            };
        };
        s.click(row(2).c_str()).waitHandled().then(counted("Docs cleared"));
        s.click(row(3).c_str()).waitHandled().then(counted("Big checked"));
        s.shotWindow("custom_maintenance", kDialog);
        s.click(row(2).c_str()).waitHandled().then(counted("Docs checked"));
        s.click(row(3).c_str()).waitHandled().then(counted("Big cleared"));
        s.click(row(4).c_str()).waitHandled().then(counted("More cleared"));
        s.click(row(4).c_str()).waitHandled().then(counted("More checked"));
        s.then([] { gui::say("%s", states().c_str()); });
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kMaintenancePage) +
                         "Docs cleared: add 0 remove 1, required  3.00 MB\n"
                         "Big checked: add 1 remove 1, required  1.50 GB\n"
                         "Docs checked: add 1 remove 0, required  1.50 GB\n"
                         "Big cleared: add 0 remove 0, required  0.00 KB\n"
                         "More cleared: add 0 remove 4, required  8.00 KB\n"
                         "More checked: add 0 remove 0, required  0.00 KB\n" +
                         kInstalled + "\n");
}

// Clearing the Vital suite warns once per clearing and leaves it cleared;
// checking it again warns of nothing.
TEST(Custom, VitalSuiteWarnsOncePerClearing)
{
    CustomMedium m;
    gui::Result r = onMaintenancePage(m, [](gui::Script &s) {
        const char *warning = "essential part";
        auto noBox = [warning](const char *when) {
            return [warning, when] {
                gui::say("%s: Base %s, %s, box %s", when,
                         gui::toggled(gui::need(row(1).c_str())) ? "checked" : "cleared",
                         counters().c_str(), gui::messageBoxWith(warning) ? "shown" : "none");
            };
        };
        s.click(row(1).c_str());
        s.waitUntil("the warning", [warning] { return gui::messageBoxWith(warning) != nullptr; });
        s.shot("custom_vital_warning");
        s.answer(warning, "OK");
        s.waitBoxGone(warning).then(noBox("cleared"));
        s.click(row(1).c_str());
        s.waitUntil("Base checked", [] { return gui::toggled(gui::need(row(1).c_str())); });
        s.pause(300).then(noBox("checked"));  // time for a box that must not come
        s.click(row(1).c_str());
        s.answer(warning, "OK");
        s.waitBoxGone(warning).then(noBox("cleared again"));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string box =
        "box: This component is an essential part of the\napplication. If it is not installed, "
        "the application\nwill not run properly [OK|-|-]\n";
    EXPECT_EQ(r.out, box + "cleared: Base cleared, add 0 remove 1, box none\n"
                           "checked: Base checked, add 0 remove 0, box none\n" +
                         box + "cleared again: Base cleared, add 0 remove 1, box none\n");
}

// The window manager's Close of the dialog while its Vital warning waits
// does nothing, as a click there would: the warning's loop runs inside the
// check box's callback, in a box over the dialog, and the dialog's Cancel
// would destroy both. Once the warning is answered, the Close is the
// dialog's Cancel again.
TEST(Custom, CloseWaitsForTheVitalWarning)
{
    CustomMedium m;
    gui::Result r = onMaintenancePage(m, [](gui::Script &s) {
        const char *warning = "essential part";
        s.click(row(1).c_str());
        s.waitUntil("the warning", [warning] { return gui::messageBoxWith(warning) != nullptr; });
        s.close(kDialog);
        s.waitHandled().pause(300).then([warning] {
            auto shown = [](Widget w) { return w != nullptr && gui::viewable(w) ? "shown" : "gone"; };
            gui::say("closed: dialog %s, warning %s, maintenance dialog %s",
                     shown(gui::find(kDialog)), shown(gui::messageBoxWith(warning)),
                     shown(gui::find("*mbMaintenance")));
        });
        s.answer(warning, "OK");
        s.waitBoxGone(warning);
        s.close(kDialog);
        s.waitFor("*mbMaintenance");
        s.then([] { gui::say("cancelled: %s", states().c_str()); });
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("closed: dialog shown, warning shown, maintenance dialog gone\n"
                                 "box: This component is an essential part of the\napplication. "
                                 "If it is not installed, the application\nwill not run properly "
                                 "[OK|-|-]\n"
                                 "cancelled: ") +
                         kInstalled + "\n");
}

// The focus of the row last clicked or tabbed to, with Change Option.
void focusMore(gui::Script &s)
{
    // Two clicks leave its choice as it was and the focus on it.
    s.click(row(4).c_str()).click(row(4).c_str());
    s.waitUntil("Change Option for More", [] { return XtIsSensitive(pbCustomChangeOption); });
}

// Keys that move the focus, and the wait until it has left the widget it
// was on (the row's focus callback has run by then).
void moveFocus(gui::Script &s, const char *keys)
{
    static Widget before;
    s.then([] { before = gui::focused(); });
    s.key(keys);
    s.waitUntil(std::string("the focus moved by ") + keys,
                [] { return gui::focused() != nullptr && gui::focused() != before; });
}

// Change Option on More: its sub-page.
void openMore(gui::Script &s)
{
    focusMore(s);
    s.click("*pbCustomChangeOption");
    s.waitUntil("the sub-page", [] { return TR_InstGetLastConfig()->iId == 20; });
}

// Change Option on the row that has the focus opens the nested custom
// dialog in the same dialog as a sub-page ("OK"); its OK comes back to the
// page above, "Continue" again, with the choice made below counted there.
// Tab moves the focus along the rows, and Change Option with it.
TEST(Custom, ChangeOptionOpensASubPageAndItsOKComesBack)
{
    CustomMedium m;
    gui::Result r = onMaintenancePage(m, [](gui::Script &s) {
        auto focus = [](const char *after) {
            return [after] {
                gui::say("after %s: %s, change option %s", after,
                         gui::label(laCustomDescriptionItem).c_str(), changeOption().c_str());
            };
        };
        s.click(row(2).c_str()).click(row(2).c_str()).waitHandled().then(focus("a click on Docs"));
        moveFocus(s, "Tab");
        s.then(focus("Tab"));
        moveFocus(s, "Tab");
        s.then(focus("Tab"));
        moveFocus(s, "shift+Tab");
        s.then(focus("shift+Tab"));
        focusMore(s);
        s.then(focus("More"));
        s.click("*pbCustomChangeOption");
        s.waitUntil("the sub-page", [] { return TR_InstGetLastConfig()->iId == 20; });
        s.shotWindow("custom_sub_page", kDialog);
        s.then(sayPage);
        s.click(row(2).c_str()).waitHandled();
        s.then([] { gui::say("Never checked: %s", counters().c_str()); });
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        s.waitUntil("page 2", [] { return TR_InstGetLastConfig()->iId == 2; });
        s.then([] {
            sayPage();
            gui::say("previous of 20 %s, of 2 %s",
                     TR_instGetConfigFromId(CDInstPtr, 20)->pPrevious ? "set" : "none",
                     TR_instGetConfigFromId(CDInstPtr, 2)->pPrevious ? "set" : "none");
        });
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "after a click on Docs: The manuals, change option insensitive\n"
              "after Tab: Large sample data, change option insensitive\n"
              "after Tab: More tools, chosen one by one, change option sensitive\n"
              "after shift+Tab: Large sample data, change option insensitive\n"
              "after More: More tools, chosen one by one, change option sensitive\n"
              "[x] Extra  4.00 KB\n[ ] Never  4.00 KB\n[ ] Later  0.00 KB\n"
              "description: Extra tools\nchange option: insensitive\ncounters: add 0 remove 0\n"
              "required:  0.00 KB\nok: OK\n"
              "Never checked: add 1 remove 0\n"
              // Built again: the row of More says what it now adds.
              "[x] Base  8.00 KB\n[x] Docs  3.00 MB\n[ ] Big  1.50 GB\n[x] (More)  4.00 KB\n"
              "description: The program itself\nchange option: insensitive\n"
              "counters: add 1 remove 0\nrequired:  4.00 KB\nok: Continue\n"
              "previous of 20 none, of 2 none\n");
}

// Select All checks every row and selects what lies below the nested
// entries too: the sub-page shows them checked, and the name of More,
// below which nothing is deselected any more, is no longer dimmed.
TEST(Custom, SelectAllSelectsEveryRowAndTheNestedEntries)
{
    CustomMedium m;
    gui::Result r = onMaintenancePage(m, [](gui::Script &s) {
        s.click(row(2).c_str());
        s.click("*pbCustomDescriptionItem").waitHandled();
        s.then([] {
            sayPage();
            gui::say("%s", states().c_str());
        });
        openMore(s);
        s.then([] { sayLines(rows()); });
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "[x] Base  8.00 KB\n[x] Docs  3.00 MB\n[x] Big  1.50 GB\n[x] More  8.00 KB\n"
              "description: The program itself\nchange option: insensitive\n"
              "counters: add 3 remove 0\nrequired:  1.50 GB\nok: Continue\n"
              "10:11 11:11 12:10 13:11 20:11 21:11 22:10 23:10 24:10\n"
              "[x] Extra  4.00 KB\n[x] Never  4.00 KB\n[x] Later  4.00 KB\n");
}

// Until the process ends: how it left (the run's closing box answered, or
// the exit confirmation), read back by the parent.
void leaveByExitSetup(gui::Script &s)
{
    s.waitFor("*mbMaintenance");
    s.clickBox("*mbMaintenance", XmDIALOG_CANCEL_BUTTON);
    s.answer("Are you sure", "Exit Setup");
    s.answer("interrupted", "OK");
}

void followTheRun(gui::Script &s)
{
    s.waitFor("*mbViewlog");
    s.clickBox("*mbViewlog", XmDIALOG_OK_BUTTON);
    s.answer("Setup completed successfully", "OK");
}

std::string navigation()
{
    TR_InstConfigList *last = TR_InstGetLastConfig();
    TR_InstConfigList *two = TR_instGetConfigFromId(CDInstPtr, 2);
    return std::string("last config ") + (last ? std::to_string(last->iId) : "none") +
           ", previous of 2 " + (two->pPrevious ? std::to_string(two->pPrevious->iId) : "none");
}

// Add/Remove..., Change Option, OK back, Select All and Escape (the
// maintenance page's Cancel): two pages entered, two left, so the last
// config is none again, as before Add/Remove...; Select All is undone. The
// second Add/Remove... opens configuration 2 without a previous page, and
// its Continue starts the run for it.
TEST(Custom, SubPageSelectAllAndCancelLeaveTheLastConfigAsBefore)
{
    CustomMedium m;
    gui::Result r = onMaintenancePage(m, [](gui::Script &s) {
        // Before the script's first step, Add/Remove...
        gui::say("before: %s", navigation().c_str());
        openMore(s);
        s.then([] { gui::say("sub-page: %s", navigation().c_str()); });
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        s.click("*pbCustomDescriptionItem").waitHandled();
        s.then([] { gui::say("select all: %s; %s", navigation().c_str(), states().c_str()); });
        s.key("Escape");
        s.waitFor("*mbMaintenance");
        s.then([] {
            gui::say("maintenance: %s; %s; custom dialog %s", navigation().c_str(),
                     states().c_str(), mbCustom ? "left" : "gone");
        });
        s.click("*pbMaintenanceAddRemove");
        s.waitFor(kDialog);
        s.then([] { gui::say("again: %s, ok %s", navigation().c_str(),
                             gui::label(kDialog, XmDIALOG_OK_BUTTON).c_str()); });
        s.click(row(2).c_str());
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        followTheRun(s);
    }, kProcessEnds);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "before: last config none, previous of 2 none\n"
                     "sub-page: last config 20, previous of 2 none\n"
                     "select all: last config 2, previous of 2 none; "
                     "10:11 11:11 12:10 13:11 20:11 21:11 22:10 23:10 24:10\n"
                     "maintenance: last config none, previous of 2 none; " +
                         std::string(kInstalled) + "; custom dialog gone\n"
                     "again: last config 2, previous of 2 none, ok Continue\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_FALSE(trinst_test::exists(m.dest + "/manual"));
    EXPECT_TRUE(trinst_test::exists(m.dest + "/bin/tool"));
}

// Cancel on the maintenance page (here the window manager's Close) undoes
// every choice below configuration 2, those of its sub-pages too, and so
// does Add/Remove... for a choice left from before: the second visit
// starts from what is installed, and its Continue finds nothing to do.
TEST(Custom, CancelUndoesTheChoicesOfThePageAndItsSubPages)
{
    CustomMedium m;
    gui::Result r = onMaintenancePage(m, [](gui::Script &s) {
        // A choice that an earlier page left on a nested entry, before the
        // script's first step, Add/Remove...
        TR_instGetConfigFromId(CDInstPtr, 22)->trSelected = 1;
        s.then([] { gui::say("opened: %s", states().c_str()); });
        s.click(row(2).c_str());
        openMore(s);
        s.click(row(2).c_str());
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        s.click(row(3).c_str()).waitHandled();
        s.then([] { gui::say("chosen: %s", states().c_str()); });
        s.close(kDialog);
        s.waitFor("*mbMaintenance");
        s.then([] { gui::say("cancelled: %s", states().c_str()); });
        s.click("*pbMaintenanceAddRemove");
        s.waitFor(kDialog);
        s.then(sayPage);
        openMore(s);
        s.then([] { sayLines(rows()); });
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        s.answer("Nothing to Install/Remove", "OK");
        s.waitBoxGone("Nothing to Install/Remove");
        s.then([] { gui::say("still shown %d", gui::viewable(mbCustom)); });
        s.clickBox(kDialog, XmDIALOG_CANCEL_BUTTON);
        leaveByExitSetup(s);
    }, kProcessEnds);
    EXPECT_EQ(r.status, 10) << r.err;
    const std::string installed = kInstalled;
    EXPECT_EQ(r.out, "opened: " + installed + "\n" +
                         "chosen: 10:11 11:01 12:10 13:11 20:11 21:11 22:10 23:00 24:00\n"
                         "cancelled: " + installed + "\n" + kMaintenancePage +
                         "[x] Extra  4.00 KB\n[ ] Never  4.00 KB\n[ ] Later  0.00 KB\n"
                         "box: Nothing to Install/Remove [OK|-|-]\n"
                         "still shown 1\n"
                         "box: Are you sure you want to Exit?\nSetup has not yet modified any "
                         "files [Resume Setup|Exit Setup|-]\n"
                         "box:  Setup was interrupted before your\nnew software was fully "
                         "installed [OK|-|-]\n");
    EXPECT_TRUE(trinst_test::exists(m.dest + "/manual"));
    EXPECT_FALSE(trinst_test::exists(m.dest + "/never"));
}

// The packages the history file lists, each once, in order of name.
std::string historyPackages(const std::string &history)
{
    std::set<std::string> names;
    std::istringstream lines(history);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Package \"", 0) == 0)
            names.insert(line.substr(9, line.find('"', 9) - 9));
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// Continue on the maintenance page carries the change out through the
// progress dialog: the cleared suite's files go, the suite checked on the
// sub-page is installed, the history file lists the kept and the new
// suites, the log says it was a maintenance run, and the process ends 0.
TEST(Custom, ContinueOnTheMaintenancePageRemovesAndAdds)
{
    CustomMedium m;
    gui::Result r = onMaintenancePage(m, [&m](gui::Script &s) {
        gui::check(historyPackages(m.history()) == "core docs extra support", "installed first");
        s.click(row(2).c_str());
        openMore(s);
        s.click(row(2).c_str());
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON).waitHandled();
        s.then([] { gui::say("%s", counters().c_str()); });
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        s.waitFor("*mbViewlog");
        s.then([] { gui::say("run followed, custom dialog %s", mbCustom ? "left" : "gone"); });
        followTheRun(s);
    }, kProcessEnds);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "add 1 remove 1\nrun followed, custom dialog gone\n"
                     "box: Setup completed successfully\n [OK|-|-]\n");
    EXPECT_FALSE(trinst_test::exists(m.dest + "/manual"));
    EXPECT_EQ("never\n", trinst_test::readFile(m.dest + "/never"));
    EXPECT_EQ("tool\n", trinst_test::readFile(m.dest + "/bin/tool"));
    EXPECT_EQ("core extra never support", historyPackages(m.history()));
    std::string log = trinst_test::readFile(m.dest + "/SetupFiles/setup.log");
    EXPECT_NE(std::string::npos, log.find("Running in Maintenance mode\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Installation Completed\n")) << log;
}

// More to add than the destination's file system has: Continue shows the
// box with the sizes the page shows, and the dialog stays with the choice.
TEST(Custom, NotEnoughSpaceShowsTheBoxAndTheDialogStays)
{
    // Big grows by sparse packages of 1.9 GB each past the size of the
    // whole file system, which no other process's writing or freeing moves.
    trinst_test::ScratchDir probe;
    struct statvfs fs;
    ASSERT_EQ(statvfs(probe.path().c_str(), &fs), 0);
    unsigned long long whole = static_cast<unsigned long long>(fs.f_blocks) * fs.f_frsize;
    std::string more, big = "big";
    for (unsigned long long n = 0; n <= whole / 1900000000ULL; ++n) {
        std::string name = "huge" + std::to_string(n);
        more += "Package \"" + name + "\" \"\"\nCopy \"files/huge\" \"" + name +
                "\" 1900000000 0644 0 0\n";
        big += " " + name;
    }
    CustomMedium m(big, more);
    media::Medium::run("truncate -s 1900000000 '" + m.dir + "/files/huge'");
    gui::Result r = onMaintenancePage(m, [](gui::Script &s) {
        s.click(row(3).c_str());
        static std::string required;
        s.then([] { required = gui::label(laCustomRequiredValue); });
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        s.waitUntil("the box", [] { return gui::messageBoxWith("Not Enough Disk Space") != nullptr; });
        s.shot("custom_not_enough_space");
        s.then([] {
            std::string text = gui::label(gui::messageBoxWith("Not Enough Disk Space"),
                                          XmDIALOG_MESSAGE_LABEL);
            std::string needed = "Not Enough Disk Space\n" + required + " Needed, Only ";
            gui::check(text.rfind(needed, 0) == 0 && text.size() > needed.size() + 10 &&
                           text.substr(text.size() - 10) == " Available",
                       "box " + text + " for " + required);
        });
        s.answer("Not Enough Disk Space", "OK");
        s.waitBoxGone("Not Enough Disk Space");
        s.then([] {
            gui::say("still shown %d, Big %s, %s, progress %s", gui::viewable(mbCustom),
                     gui::toggled(gui::need(row(3).c_str())) ? "checked" : "cleared",
                     counters().c_str(), gui::find("*mbProgress") ? "shown" : "none");
        });
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(r.out.find("[OK|-|-]")),
              "[OK|-|-]\nstill shown 1, Big checked, add 1 remove 0, progress none\n")
        << r.out;
    EXPECT_FALSE(trinst_test::exists(m.dest + "/big"));
}

// The main dialog of configuration 1 as the destination page's OK shows it.
void showFirstMainDlg(Widget main)
{
    TR_InstConfigList *first = TR_instGetConfigFromId(CDInstPtr, 1);
    CreatembMainDlg(main);
    first->pPrevious = nullptr;
    TR_instUISetMainDlg(mbMainDlg, first);
    XtManageChild(mbMainDlg);
}

std::string mainDlg()
{
    TR_InstConfigList *last = TR_InstGetLastConfig();
    return "main dialog of " + std::to_string(last ? last->iId : 0) + ", rows " +
           gui::label(laMainDlg1Product) + "|" + gui::label(gui::need("*laMainDlg2Product")) +
           ", cancel " + gui::label(mbMainDlg, XmDIALOG_CANCEL_BUTTON);
}

// A page that a main dialog led to is a top page ("Continue"). Cancel on it,
// also after a sub-page and back, and Escape on another, go back to that
// main dialog, built again as it was: the first one, with Exit Setup and no
// way further back; the pages left have no previous page any more.
TEST(Custom, CancelGoesBackToTheMainDialogItCameFrom)
{
    CustomMedium m;
    m.write(packages("big") +
            std::string(kConfigs).insert(12, "1 MainDlg \"Setup\" \"\" \"\" 2 4\n"));
    gui::Result r = gui::run([&m] {
        gui::App app;
        gui::check(!media::startLikeSetup(m), "a first installation");
        showFirstMainDlg(app.main);
        gui::Script s;
        auto previous = [](int id) {
            TR_InstConfigList *p = TR_instGetConfigFromId(CDInstPtr, id)->pPrevious;
            return p ? std::to_string(p->iId) : std::string("none");
        };
        s.waitFor("*mbMainDlg");
        s.then([] { gui::say("%s", mainDlg().c_str()); });
        s.click("*pbMainDlg1");
        s.waitFor(kDialog);
        s.then([previous] {
            gui::say("page %d, previous %s, ok %s, cancel %s", TR_InstGetLastConfig()->iId,
                     previous(2).c_str(), gui::label(kDialog, XmDIALOG_OK_BUTTON).c_str(),
                     gui::label(kDialog, XmDIALOG_CANCEL_BUTTON).c_str());
        });
        openMore(s);
        s.clickBox(kDialog, XmDIALOG_OK_BUTTON);
        s.waitUntil("page 2", [] { return TR_InstGetLastConfig()->iId == 2; });
        s.clickBox(kDialog, XmDIALOG_CANCEL_BUTTON);
        s.waitFor("*mbMainDlg");
        s.then([previous] {
            gui::say("%s; previous of 2 %s, of 20 %s; custom dialog %s", mainDlg().c_str(),
                     previous(2).c_str(), previous(20).c_str(), mbCustom ? "left" : "gone");
        });
        s.click("*pbMainDlg2");
        s.waitFor(kDialog);
        s.then([previous] {
            gui::say("page %d, previous %s", TR_InstGetLastConfig()->iId, previous(4).c_str());
        });
        s.key("Escape");
        s.waitFor("*mbMainDlg");
        s.shotWindow("custom_back_to_main_dialog", "*mbMainDlg");
        s.then([previous] { gui::say("%s; previous of 4 %s", mainDlg().c_str(), previous(4).c_str()); });
        s.close("*mbMainDlg");
        s.answer("Are you sure", "Resume Setup");
        s.waitBoxGone("Are you sure");
        s.then([] { gui::say("%s, shown %d", mainDlg().c_str(), gui::viewable(mbMainDlg)); });
        gui::runSteps(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string first = "main dialog of 1, rows Custom|Suites, cancel Exit Setup";
    EXPECT_EQ(r.out, first + "\n"
                     "page 2, previous 1, ok Continue, cancel Cancel\n" +
                     first + "; previous of 2 none, of 20 none; custom dialog gone\n"
                     "page 4, previous 1\n" +
                     first + "; previous of 4 none\n"
                     "box: Are you sure you want to Exit?\nSetup has not yet modified any files "
                     "[Resume Setup|Exit Setup|-]\n" +
                     first + ", shown 1\n");
}

// The builder's value callback, which nothing attaches: each line sets a
// resource, converted from its text, on the widget of that name; a line
// that is no assignment is reported and the others still apply.
TEST(Custom, BuilderValueCallbackSetsNamedWidgets)
{
    CustomMedium m;
    gui::Result r = gui::run([&m] {
        gui::App app;
        media::startLikeSetup(m);
        openPage(2);
        BxSetValuesCB(pbCustomChangeOption,
                      const_cast<char *>("laCustomFolderPath.labelString = Elsewhere\n"
                                         "no assignment\n"
                                         " pbCustomChangeOption.sensitive = True \n"),
                      nullptr);
        gui::say("%s, change option %s", gui::label(laCustomFolderPath).c_str(),
                 changeOption().c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Callback Error (BxSetValuesCB):\n\tBad assignment 'no assignment'\n"
                     "Elsewhere, change option sensitive\n");
}

}  // namespace
