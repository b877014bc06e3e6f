// The name and organization page, the reseller page and their
// confirmations, in process and in the real program: the road from the
// licence to the destination page when the setup description asks for user
// information, the refused blank name, Change and every other way back,
// the user information files in "/usr/tmp" (read at map, written at
// confirmation) with what may be planted there, and a folder that can't be
// written. Real clicks and keys, the window manager's Close.
//
// "/usr/tmp" is a fixed system path: each test's child stands a scratch
// folder in for it inside a private mount namespace (an overlay on /usr
// holds the mount point, which the host may lack), so that the test reads
// and writes only scratch and leaves the host as it was. That takes root;
// elsewhere the tests are skipped.
#include <gtest/gtest.h>

#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "EULAcr.h"
#include "NameOrgcr.h"
#include "Resellercr.h"
#include "TRinst.h"
#include "gui_harness.h"
#include "media_fixture.h"
#include "uiut.h"

namespace {

using trinst_test::readFile;
using trinst_test::writeFile;

const char *kName = "*mbNameOrg", *kNameConfirm = "*mbNameOrgConfirm";
const char *kReseller = "*mbReseller", *kResellerConfirm = "*mbResellerConfirm";
const char *kExitQuestion =
    "box: Are you sure you want to Exit?\nSetup has not yet modified any files "
    "[Resume Setup|Exit Setup|-]\n";

// A scratch folder standing in for "/usr/tmp", with the user information
// files' places in it.
struct UsrTmp {
    trinst_test::ScratchDir dir;
    std::string tmp = dir / "usrtmp", upper = dir / "upper", work = dir / "work";
    std::string user = tmp + "/.setupinfo-tr-user", reseller = tmp + "/.setupinfo-tr-reseller";

    UsrTmp()
    {
        for (const std::string &d : {tmp, upper, work})
            mkdir(d.c_str(), 0755);
        chmod(tmp.c_str(), 01777);
    }

    // In the child: the folder over "/usr/tmp" for this process and its
    // children only, read-only when asked.
    void enter(bool readOnly = false) const
    {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            gui::fail("no private mount namespace");
        std::string options = "lowerdir=/usr,upperdir=" + upper + ",workdir=" + work;
        if (mount("overlay", "/usr", "overlay", 0, options.c_str()) != 0)
            gui::fail("can't lay a scratch layer over /usr");
        mkdir("/usr/tmp", 01777);  // in the scratch layer, where the host has none
        if (mount(tmp.c_str(), "/usr/tmp", nullptr, MS_BIND, nullptr) != 0)
            gui::fail("can't stand in /usr/tmp");
        if (readOnly &&
            mount(nullptr, "/usr/tmp", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            gui::fail("can't make /usr/tmp read-only");
    }

    // The names in the folder, sorted.
    std::string entries() const
    {
        std::vector<std::string> names;
        if (DIR *dp = opendir(tmp.c_str())) {
            while (struct dirent *e = readdir(dp))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            closedir(dp);
        }
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string &n : names)
            out += (out.empty() ? "" : " ") + n;
        return out;
    }
};

#define NEEDS_ROOT()                                                                              \
    if (!gui::canStandIn())                                                                       \
    GTEST_SKIP() << "stands in /usr/tmp in a private mount namespace: needs root"

// What lies at a path: "missing", "link", "fifo", "dir", or the text of a
// regular file with its link count when it has more than one.
std::string what(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "missing";
    if (S_ISLNK(st.st_mode))
        return "link";
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (!S_ISREG(st.st_mode))
        return "other";
    std::string text = "[" + readFile(path) + "]";
    return st.st_nlink > 1 ? text + " links " + std::to_string(st.st_nlink) : text;
}

// The texts of the fields, each in brackets.
std::string fields(std::initializer_list<const char *> paths)
{
    std::string out;
    for (const char *p : paths)
        out += "[" + gui::text(gui::need(p)) + "]";
    return out;
}

std::string nameFields() { return fields({"*txNameOrgName", "*txNameOrgOrg"}); }
std::string resellerFields()
{
    return fields({"*txResellerName", "*txResellerPhone", "*txResellerEmail"});
}

// The labels' texts, each in brackets.
std::string labels(std::initializer_list<Widget> ws)
{
    std::string out;
    for (Widget w : ws)
        out += "[" + gui::label(w) + "]";
    return out;
}

// The wizard's pages that are on screen.
std::string pagesShown()
{
    std::string shown;
    for (const char *page : {"*mbEULA", kName, kNameConfirm, kReseller, kResellerConfirm,
                             "*mbChangeDestination"})
        if (gui::viewable(gui::find(page)))
            shown += std::string(shown.empty() ? "" : " ") + (page + 1);
    return shown;
}

// Types text into the field with a real click and real keys.
void typeInto(gui::Script &s, const char *field, const std::string &text)
{
    s.click(field);
    s.waitFocus(field);
    if (!text.empty())
        s.typeText(text);
}

// In the child: the start as setup makes it on the medium with the
// user-information flag on, then the page that create makes, managed on
// the main top-level shell; the script runs until its last step (or until
// the process ends).
void runFrom(const media::Medium &m, Widget (*create)(Widget), gui::Script &s)
{
    gui::check(!media::startLikeSetup(m), "a first installation");
    CDInstPtr->bUserOrgRes = 1;
    static int done = 0;
    s.onStep([&s](size_t steps) { done = steps == s.size(); });
    s.start();
    XtManageChild(create(TR_instGetMainTopLevelShell()));
    TR_instMainLoop(TR_instGetMainTopLevelShell(), &done);
}

// Runs the steps in a child in which t stands in for "/usr/tmp", from the
// page that create makes, on a small medium.
gui::Result runPages(const UsrTmp &t, Widget (*create)(Widget),
                     const std::function<void(gui::Script &)> &steps, bool readOnly = false)
{
    media::Medium m(media::packages());
    return gui::run([&] {
        t.enter(readOnly);
        gui::App app;
        gui::Script s;
        steps(s);
        runFrom(m, create, s);
    });
}

// The name page's entries typed, OK, and the confirmation's OK.
void passNamePage(gui::Script &s, const std::string &name, const std::string &org)
{
    s.waitFor(kName);
    typeInto(s, "*txNameOrgName", name);
    typeInto(s, "*txNameOrgOrg", org);
    s.clickBox(kName, XmDIALOG_OK_BUTTON);
    s.waitFor(kNameConfirm);
    s.clickBox(kNameConfirm, XmDIALOG_OK_BUTTON);
}

}  // namespace

// With the flag on, I ACCEPT leads to the name page, whose confirmation
// shows the entries as typed (leading blanks kept) and whose OK writes the
// user file and leads to the reseller page (its own title kept, its
// separator shown); the reseller confirmation's OK writes the reseller
// file and leads to the destination page. One page at a time. A second run
// finds both pages filled with what the first one wrote.
TEST(UserInfo, RoadFromTheLicenceThroughBothPagesToTheDestination)
{
    NEEDS_ROOT();
    UsrTmp t;
    gui::Result first = runPages(t, CreatembEULA, [&](gui::Script &s) {
        s.waitFor("*mbEULA");
        s.clickBox("*mbEULA", XmDIALOG_OK_BUTTON);
        s.waitFor(kName);
        s.shotWindow("userinfo_name_page", kName);
        s.then([] {
            Widget box = gui::need(kName);
            int mode = -1;
            XtVaGetValues(XtParent(box), XmNmwmInputMode, &mode, NULL);
            gui::say("%s: %s; %s; separator %d; fields %s; full application modal %d",
                     pagesShown().c_str(), gui::title(box).c_str(), gui::describeBox(box).c_str(),
                     XtIsManaged(gui::child(box, XmDIALOG_SEPARATOR)), nameFields().c_str(),
                     mode == MWM_INPUT_FULL_APPLICATION_MODAL);
            gui::say("%s", gui::label(gui::need("*laNameOrg")).c_str());
        });
        typeInto(s, "*txNameOrgName", "  Jane Doe");
        typeInto(s, "*txNameOrgOrg", "Acme & Co.");
        s.clickBox(kName, XmDIALOG_OK_BUTTON);
        s.waitFor(kNameConfirm);
        s.shotWindow("userinfo_name_confirmation", kNameConfirm);
        s.then([] {
            Widget box = gui::need(kNameConfirm);
            gui::say("%s: %s; %s; separator %d; %s", pagesShown().c_str(),
                     gui::title(box).c_str(), gui::describeBox(box).c_str(),
                     XtIsManaged(gui::child(box, XmDIALOG_SEPARATOR)),
                     labels({laNameOrgConfirmName, laNameOrgConfirmOrg}).c_str());
            gui::say("%s", gui::label(gui::need("*laNameOrg1")).c_str());
        });
        s.clickBox(kNameConfirm, XmDIALOG_OK_BUTTON);
        s.waitFor(kReseller);
        s.shotWindow("userinfo_reseller_page", kReseller);
        s.then([&t] {
            Widget box = gui::need(kReseller);
            int mode = -1;
            XtVaGetValues(XtParent(box), XmNmwmInputMode, &mode, NULL);
            gui::say("%s: %s; %s; separator %d; fields %s; full application modal %d; user file %s",
                     pagesShown().c_str(), gui::title(box).c_str(), gui::describeBox(box).c_str(),
                     XtIsManaged(gui::child(box, XmDIALOG_SEPARATOR)), resellerFields().c_str(),
                     mode == MWM_INPUT_FULL_APPLICATION_MODAL, what(t.user).c_str());
            gui::say("%s", gui::label(gui::need("*laReseller")).c_str());
        });
        typeInto(s, "*txResellerName", "Bob's Shop");
        typeInto(s, "*txResellerPhone", "+1 555 0100");
        typeInto(s, "*txResellerEmail", "bob@example.org");
        s.clickBox(kReseller, XmDIALOG_OK_BUTTON);
        s.waitFor(kResellerConfirm);
        s.shotWindow("userinfo_reseller_confirmation", kResellerConfirm);
        s.then([] {
            Widget box = gui::need(kResellerConfirm);
            gui::say("%s: %s; %s; separator %d; %s", pagesShown().c_str(),
                     gui::title(box).c_str(), gui::describeBox(box).c_str(),
                     XtIsManaged(gui::child(box, XmDIALOG_SEPARATOR)),
                     labels({laResellerConfirmName, laResellerConfirmPhone, laResellerConfirmEmail})
                         .c_str());
        });
        s.clickBox(kResellerConfirm, XmDIALOG_OK_BUTTON);
        s.waitFor("*mbChangeDestination");
        s.pause(200).then([&t] {
            gui::say("%s; reseller file %s; globals %d", pagesShown().c_str(),
                     what(t.reseller).c_str(),
                     !txNameOrgName && !txNameOrgOrg && !laNameOrgConfirmName &&
                         !laNameOrgConfirmOrg && !txResellerName && !txResellerPhone &&
                         !txResellerEmail && !laResellerConfirmName &&
                         !laResellerConfirmPhone && !laResellerConfirmEmail);
        });
    });
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out,
              "mbNameOrg: Small Product setup;  [OK|Exit Setup|-]; separator 0; fields [][]; "
              "full application modal 1\n"
              "Enter your full name in the box below. You may also enter\n"
              "the name of your organization. Setup will use this information\n"
              "for subsequent installations of the product.\n"
              "mbNameOrg mbNameOrgConfirm: Small Product setup;  [OK|Change|-]; separator 0; "
              "[  Jane Doe][Acme & Co.]\n"
              "Confirm that the information you entered is correct. If it is,\n"
              "click OK. To change any of the information, click Change.\n\n"
              "mbReseller: Trevalis|LUM setup;  [OK|Exit Setup|-]; separator 1; fields [][][]; "
              "full application modal 1; user file [  Jane Doe\nAcme & Co.\n]\n"
              "Information about your Reseller or Dealer:\n\n"
              "Information entered in these fields will appear in the\n"
              "'About LUM' box. Should you encounter problems with\n"
              "LUM, you will want this information close at hand.\n"
              "mbReseller mbResellerConfirm: Small Product setup;  [OK|Change|-]; separator 0; "
              "[Bob's Shop][+1 555 0100][bob@example.org]\n"
              "mbChangeDestination; reseller file [Bob's Shop\n+1 555 0100\nbob@example.org\n]; "
              "globals 1\n");
    EXPECT_EQ(t.entries(), ".setupinfo-tr-reseller .setupinfo-tr-user");

    gui::Result second = runPages(t, CreatembNameOrg, [](gui::Script &s) {
        s.waitFor(kName);
        s.then([] { gui::say("name page %s", nameFields().c_str()); });
        s.clickBox(kName, XmDIALOG_OK_BUTTON);
        s.waitFor(kNameConfirm);
        s.clickBox(kNameConfirm, XmDIALOG_OK_BUTTON);
        s.waitFor(kReseller);
        s.then([] { gui::say("reseller page %s", resellerFields().c_str()); });
    });
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "name page [  Jane Doe][Acme & Co.]\n"
                          "reseller page [Bob's Shop][+1 555 0100][bob@example.org]\n");
    EXPECT_EQ(what(t.user), "[  Jane Doe\nAcme & Co.\n]");
}

// Whether each entry of a confirmation stands beside its label, empty
// entries included.
bool rowsLineUp(const char *labelColumn, const char *entryColumn)
{
    WidgetList names = nullptr, entries = nullptr;
    Cardinal count = 0, entryCount = 0;
    XtVaGetValues(gui::need(labelColumn), XmNchildren, &names, XmNnumChildren, &count, NULL);
    XtVaGetValues(gui::need(entryColumn), XmNchildren, &entries, XmNnumChildren, &entryCount,
                  NULL);
    bool same = count == entryCount && count > 0;
    for (Cardinal i = 0; same && i < count; ++i) {
        Position a = 0, b = 0;
        Dimension ha = 0, hb = 0;
        XtVaGetValues(names[i], XmNy, &a, XmNheight, &ha, NULL);
        XtVaGetValues(entries[i], XmNy, &b, XmNheight, &hb, NULL);
        same = a == b && ha == hb;
    }
    return same;
}

// A name that is empty or only blanks is refused in a box over the page,
// and nothing is written; the page then takes the name. An empty
// organization is shown as a blank, which keeps the rows of a confirmation
// in line, and written as an empty line; a reseller page left empty writes
// three empty lines.
TEST(UserInfo, BlankNameIsRefusedAndEmptyEntriesAreEmptyLines)
{
    NEEDS_ROOT();
    struct Case {
        const char *blank, *email, *shot;
    } cases[] = {{"", "", "userinfo_reseller_confirmation_empty"},
                 {"   ", "x@example.org", "userinfo_reseller_confirmation_email_only"}};
    for (const Case &c : cases) {
        UsrTmp t;
        std::string typed = c.blank, email = c.email;
        gui::Result r = runPages(t, CreatembNameOrg, [&](gui::Script &s) {
            s.waitFor(kName);
            typeInto(s, "*txNameOrgName", typed);
            s.clickBox(kName, XmDIALOG_OK_BUTTON);
            s.answer("A name is required", "OK", typed.empty() ? nullptr : "userinfo_name_required");
            s.waitBoxGone("A name is required");
            s.then([&t] {
                gui::say("%s; %s; user file %s", pagesShown().c_str(), nameFields().c_str(),
                         what(t.user).c_str());
            });
            typeInto(s, "*txNameOrgName", "Al");
            s.clickBox(kName, XmDIALOG_OK_BUTTON);
            s.waitFor(kNameConfirm);
            if (typed.empty())
                s.shotWindow("userinfo_name_confirmation_no_organization", kNameConfirm);
            s.then([] {
                gui::say("%s; in line %d", labels({laNameOrgConfirmName, laNameOrgConfirmOrg}).c_str(),
                         rowsLineUp("*mbNameOrgConfirm*rowColumn7", "*mbNameOrgConfirm*rowColumn8"));
            });
            s.clickBox(kNameConfirm, XmDIALOG_OK_BUTTON);
            s.waitFor(kReseller);
            typeInto(s, "*txResellerEmail", email);
            s.clickBox(kReseller, XmDIALOG_OK_BUTTON);
            s.waitFor(kResellerConfirm);
            s.shotWindow(c.shot, kResellerConfirm);
            s.then([] {
                gui::say("%s; in line %d",
                         labels({laResellerConfirmName, laResellerConfirmPhone,
                                 laResellerConfirmEmail})
                             .c_str(),
                         rowsLineUp("*mbResellerConfirm*rowColumn7",
                                    "*mbResellerConfirm*rowColumn8"));
            });
            s.clickBox(kResellerConfirm, XmDIALOG_OK_BUTTON);
            s.waitFor("*mbChangeDestination");
        });
        EXPECT_EQ(r.status, 0) << "[" << typed << "]: " << r.err;
        EXPECT_EQ(r.out, "box: A name is required [OK|-|-]\n"
                         "mbNameOrg; [" + typed + "][]; user file missing\n"
                         "[" + typed + "Al][ ]; in line 1\n[ ][ ][" + (email.empty() ? " " : email) +
                         "]; in line 1\n")
            << "[" << typed << "]";
        EXPECT_EQ(what(t.user), "[" + typed + "Al\n\n]") << "[" << typed << "]";
        EXPECT_EQ(what(t.reseller), "[\n\n" + email + "\n]") << "[" << typed << "]";
    }
}

// Change, Escape and the window manager's Close on either confirmation go
// back to its page with the entries as typed, which takes input again;
// nothing is written. While a confirmation is shown, a click and keys at
// the page's field do not reach it.
TEST(UserInfo, ChangeEscapeAndCloseGoBackAndWriteNothing)
{
    NEEDS_ROOT();
    UsrTmp t;
    gui::Result r = runPages(t, CreatembNameOrg, [&t](gui::Script &s) {
        auto back = [&s](const char *page, const char *confirm, const char *field,
                             const char *ok, const char *file) {
            typeInto(s, field, "J");
            for (const char *way : {"Change", "Escape", "Close"}) {
                std::string w = way;
                s.clickBox(page, XmDIALOG_OK_BUTTON);
                s.waitFor(confirm);
                if (w == "Change") {
                    s.click(field);
                    s.typeText("X");
                    s.clickBox(confirm, XmDIALOG_CANCEL_BUTTON);
                } else if (w == "Escape") {
                    s.waitFocus(ok).key("Escape");
                } else {
                    s.close(confirm);
                }
                s.waitGone(confirm);
                s.then([w, field, file] {
                    gui::say("%s: %s [%s] %s", w.c_str(), pagesShown().c_str(),
                             gui::text(gui::need(field)).c_str(), what(file).c_str());
                });
                // A user's next click, not a double click with the last one.
                s.pause(400);
                typeInto(s, field, "!");
            }
        };
        s.waitFor(kName);
        back(kName, kNameConfirm, "*txNameOrgName", "*mbNameOrgConfirm.OK", t.user.c_str());
        s.clickBox(kName, XmDIALOG_OK_BUTTON);
        s.waitFor(kNameConfirm);
        s.clickBox(kNameConfirm, XmDIALOG_OK_BUTTON);
        s.waitFor(kReseller);
        back(kReseller, kResellerConfirm, "*txResellerEmail", "*mbResellerConfirm.OK",
             t.reseller.c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Change: mbNameOrg [J] missing\nEscape: mbNameOrg [J!] missing\n"
                     "Close: mbNameOrg [J!!] missing\n"
                     "Change: mbReseller [J] missing\nEscape: mbReseller [J!] missing\n"
                     "Close: mbReseller [J!!] missing\n");
    EXPECT_EQ(what(t.user), "[J!!!\n\n]");
    EXPECT_EQ(what(t.reseller), "missing");
}

// Exit Setup, Escape and the window manager's Close on either page ask
// through the exit confirmation; Resume Setup leaves the page as it was,
// Exit Setup confirmed ends the setup with 10.
TEST(UserInfo, ExitSetupEscapeAndCloseOnAPageAskFirst)
{
    NEEDS_ROOT();
    struct Case {
        Widget (*create)(Widget);
        const char *page, *field;
    } cases[] = {{CreatembNameOrg, kName, "*txNameOrgName"},
                 {CreatembReseller, kReseller, "*txResellerPhone"}};
    for (const Case &c : cases) {
        UsrTmp t;
        gui::Result r = runPages(t, c.create, [&c](gui::Script &s) {
            s.waitFor(c.page);
            typeInto(s, c.field, "kept");
            for (const char *way : {"Exit Setup", "Escape", "Close"}) {
                std::string w = way;
                if (w == "Exit Setup")
                    s.clickBox(c.page, XmDIALOG_CANCEL_BUTTON);
                else if (w == "Escape")
                    s.click(c.field).waitFocus(c.field).key("Escape");
                else
                    s.close(c.page);
                s.answer("Are you sure", "Resume Setup");
                s.waitGone("*mbExitSetup");
                s.then([&c, w] {
                    gui::say("%s: %s [%s]", w.c_str(), pagesShown().c_str(),
                             gui::text(gui::need(c.field)).c_str());
                });
            }
            s.clickBox(c.page, XmDIALOG_CANCEL_BUTTON);
            s.answer("Are you sure", "Exit Setup");
            s.answer("interrupted", "OK");
        });
        std::string page = c.page + 1;
        EXPECT_EQ(r.status, 10) << page << ": " << r.err;
        EXPECT_EQ(r.out, kExitQuestion + ("Exit Setup: " + page + " [kept]\n") + kExitQuestion +
                             "Escape: " + page + " [kept]\n" + kExitQuestion + "Close: " + page +
                             " [kept]\n" + kExitQuestion +
                             "box:  Setup was interrupted before your\nnew software was fully "
                             "installed [OK|-|-]\n")
            << page;
        EXPECT_EQ(t.entries(), "") << page;
    }
}

// The pages show what the files hold, 499 characters an entry: the rest
// of a longer line is the next entry, and the lines after it shift; a file
// that ends early leaves the other fields empty.
TEST(UserInfo, PagesShowTheFilesEntriesCutAt499Characters)
{
    NEEDS_ROOT();
    const std::string a499(499, 'a'), b101(101, 'b');
    struct Case {
        const char *what;
        std::string user, name, org, reseller, resellerFields;
    } cases[] = {
        {"a line of 600", a499 + b101 + "\nsecond line\n", a499, b101,
         "R. Seller\n" + std::string(499, 'p') + "q\nmail\n", "[R. Seller][" +
         std::string(499, 'p') + "][q]"},
        {"short files", "Only a name", "Only a name", "", "\n\nmail@example.org\nmore\n",
         "[][][mail@example.org]"},
        {"empty files", "", "", "", "", "[][][]"},
    };
    for (const Case &c : cases) {
        UsrTmp t;
        writeFile(t.user, c.user);
        writeFile(t.reseller, c.reseller);
        gui::Result name = runPages(t, CreatembNameOrg, [](gui::Script &s) {
            s.waitFor(kName);
            s.then([] { gui::say("%s", nameFields().c_str()); });
        });
        EXPECT_EQ(name.status, 0) << c.what << ": " << name.err;
        EXPECT_EQ(name.out, "[" + c.name + "][" + c.org + "]\n") << c.what;
        gui::Result reseller = runPages(t, CreatembReseller, [](gui::Script &s) {
            s.waitFor(kReseller);
            s.then([] { gui::say("%s", resellerFields().c_str()); });
        });
        EXPECT_EQ(reseller.status, 0) << c.what << ": " << reseller.err;
        EXPECT_EQ(reseller.out, c.resellerFields + "\n") << c.what;
        EXPECT_EQ(what(t.user), "[" + c.user + "]") << c.what;
    }
}

// Whatever lies in the place of a user information file, the pages open
// at once without reading through a link, and confirming puts a regular
// file of the entries in its place: a link's target, a file hard-linked
// there and a device keep what they hold, a FIFO is not waited on, a folder
// stays (nothing is written, the road goes on). Nothing else is left in
// the folder.
TEST(UserInfo, PlantedFilesAreNeitherFollowedTruncatedNorWaitedOn)
{
    NEEDS_ROOT();
    enum Plant { kLink, kHardLink, kFifo, kDevice, kFolder };
    struct Case {
        const char *name;
        Plant plant;
        const char *prefill, *user, *reseller;
    } cases[] = {
        {"link", kLink, "[][]", "[Jane\nAcme\n]", "[\n\nx@y\n]"},
        {"hard link", kHardLink, "[root's own][]", "[root's ownJane\nAcme\n]",
         "[root's own\n\nx@y\n]"},
        {"fifo", kFifo, "[][]", "[Jane\nAcme\n]", "[\n\nx@y\n]"},
        {"device", kDevice, "[][]", "[Jane\nAcme\n]", "[\n\nx@y\n]"},
        {"folder", kFolder, "[][]", "other", "other"},
    };
    for (const Case &c : cases) {
        UsrTmp t;
        std::string victim = t.dir / "victim";
        writeFile(victim, "root's own\n");
        for (const std::string &path : {t.user, t.reseller}) {
            bool planted = c.plant == kLink     ? symlink(victim.c_str(), path.c_str()) == 0
                           : c.plant == kHardLink ? link(victim.c_str(), path.c_str()) == 0
                           : c.plant == kFifo     ? mkfifo(path.c_str(), 0666) == 0
                           : c.plant == kDevice ? mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                                                : mkdir(path.c_str(), 0755) == 0;
            ASSERT_TRUE(planted) << c.name << ": " << path;
        }
        std::string before = t.entries();
        gui::Result r = runPages(t, CreatembNameOrg, [](gui::Script &s) {
            s.waitFor(kName);
            s.then([] { gui::say("%s", nameFields().c_str()); });
            typeInto(s, "*txNameOrgName", "Jane");
            typeInto(s, "*txNameOrgOrg", "Acme");
            s.clickBox(kName, XmDIALOG_OK_BUTTON);
            s.waitFor(kNameConfirm);
            s.clickBox(kNameConfirm, XmDIALOG_OK_BUTTON);
            s.waitFor(kReseller);
            s.then([] { gui::say("%s", resellerFields().c_str()); });
            typeInto(s, "*txResellerEmail", "x@y");
            s.clickBox(kReseller, XmDIALOG_OK_BUTTON);
            s.waitFor(kResellerConfirm);
            s.clickBox(kResellerConfirm, XmDIALOG_OK_BUTTON);
            s.waitFor("*mbChangeDestination");
        });
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        std::string resellerPrefill = c.plant == kHardLink ? "[root's own][][]" : "[][][]";
        EXPECT_EQ(r.out, std::string(c.prefill) + "\n" + resellerPrefill + "\n") << c.name;
        EXPECT_EQ(what(t.user), c.user) << c.name;
        EXPECT_EQ(what(t.reseller), c.reseller) << c.name;
        EXPECT_EQ(what(victim), "[root's own\n]") << c.name;
        EXPECT_EQ(t.entries(), before) << c.name;
    }
}

// When "/usr/tmp" can't be written, confirming still leads on, through the
// reseller page to the destination page, and nothing is left there.
TEST(UserInfo, UnwritableFolderStillLeadsOn)
{
    NEEDS_ROOT();
    UsrTmp t;
    gui::Result r = runPages(
        t, CreatembNameOrg,
        [](gui::Script &s) {
            passNamePage(s, "Jane", "Acme");
            s.waitFor(kReseller);
            s.clickBox(kReseller, XmDIALOG_OK_BUTTON);
            s.waitFor(kResellerConfirm);
            s.clickBox(kResellerConfirm, XmDIALOG_OK_BUTTON);
            s.waitFor("*mbChangeDestination");
            s.then([] { gui::say("%s", pagesShown().c_str()); });
        },
        true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "mbChangeDestination\n");
    EXPECT_EQ(t.entries(), "");
}

// The real program on a medium that asks for user information (its
// module sets the flag as the start sizes the packages) and whose package
// opens the user-account update in its last install pass: welcome,
// licence, name page, reseller page, destination, main choice, the run;
// the installer child shows the update dialog in a window of its own,
// where alice is picked from a stood-in password file and updated; then
// the view-log dialog and the closing box, exit 0. Both user information
// files hold what was typed, the product is installed, and alice's copy of
// its user file is hers.
TEST(UserInfo, RealProgramAsksForUserInformationOnItsRoadToTheRun)
{
    NEEDS_ROOT();
    UsrTmp t;
    const uid_t aliceUid = 4242;
    const gid_t aliceGid = 4343;
    media::Medium m("Package \"users\" \"User accounts\"\n"
                    "Copy \"files/LUM_FILE\" \"LUM_FILE\" 22 0644 0 0\n"
                    "Function \"askUserInformation\" \"update_user.so\" \"\"\n"
                    "Function \"updateUsers\" \"update_user.so\" \"\"\n"
                    "Suite \"Users\" users\n"
                    "ConfigBegin\n1 MainDlg \"Setup\" \"Choose an installation\" \"\" 10\n"
                    "2 CusDlg \"Custom\" \"\" \"\" 1 10\n3 CusDlg \"Typical\" \"\" \"\" 1 10\n"
                    "10 Suite \"Users\" \"The accounts' files\" \"\" 1\nConfigEnd\n");
    media::Medium::run("cp '" TRINST_FIXTURE_BUILD_DIR "/modules/update_user.so' '" + m.dir +
                       "/SetupFiles/'");
    writeFile(m.dir + "/files/LUM_FILE", "TR_HOME=/usr/Trevalis\n");
    // alice's home in scratch, reachable by her; the password file that
    // names her.
    std::string home = t.dir / "alice", passwd = t.dir / "passwd", lists = t.dir / "lists";
    chmod(t.dir.path().c_str(), 0755);
    mkdir(home.c_str(), 0755);
    mkdir(lists.c_str(), 0700);
    ASSERT_EQ(0, chown(home.c_str(), aliceUid, aliceGid));
    writeFile(passwd, "root:x:0:0:root:/root:/bin/bash\nalice:x:4242:4343:Alice:" + home +
                          ":/bin/sh\n");
    // No NIS: a ypwhich of the host is hidden in the scratch layer over /usr.
    mkdir((t.upper + "/bin").c_str(), 0755);
    mknod((t.upper + "/bin/ypwhich").c_str(), S_IFCHR, makedev(0, 0));

    const std::string script = R"(
wait *mbWelcome
clickbox *mbWelcome ok
wait *mbEULA
clickbox *mbEULA ok
wait *mbNameOrg
shot userinfo_setup_name_page *mbNameOrg
click *txNameOrgName
type "Jane Doe"
click *txNameOrgOrg
type "Acme"
clickbox *mbNameOrg ok
wait *mbNameOrgConfirm
say label *laNameOrgConfirmName
clickbox *mbNameOrgConfirm ok
wait *mbReseller
say title *mbReseller
click *txResellerName
type "Bob's Shop"
clickbox *mbReseller ok
wait *mbResellerConfirm
clickbox *mbResellerConfirm ok
wait *mbChangeDestination
clickbox *mbChangeDestination ok
wait *mbMainDlg
say label *laMainDlg1Product
click *pbMainDlg1
wait *mbViewlog 40000
clickbox *mbViewlog ok
answer "Setup completed" "OK"
@ dodur Installer thread
wait *mbUpdateUser 20000
shot userinfo_setup_update_user "Update User"
click *pbUpdateUserSelectUser
wait *listUpdateUserUsernames
say items *listUpdateUserUsernames
item *listUpdateUserUsernames 1
gone *tlsUpdateUserExistingUsers
say text *txUpdateUserUsername
click *mbUpdateUser.OK
answer "alice" "OK"
boxgone "alice"
clickbox *mbUpdateUser cancel
)";
    gui::Result r = gui::run(
        [&] {
            t.enter();
            if (mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
                gui::fail("can't stand in /etc/passwd");
            gui::ProgramResult p = gui::runDriven(m.args(), script, {"TMPDIR=" + lists});
            gui::say("status %d\n%s--\n%s--\n%s", p.status, p.report.c_str(), p.out.c_str(),
                     p.err.c_str());
        });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "status 0\n"
                     "label *laNameOrgConfirmName: Jane Doe\n"
                     "title *mbReseller: Trevalis|LUM setup\n"
                     "label *laMainDlg1Product: Users\n"
                     "items *listUpdateUserUsernames: alice, root\n"
                     "text *txUpdateUserUsername: alice\n"
                     "box: User alice updated. [OK|-|-]\n"
                     "box: Setup completed successfully\n [OK|-|-]\n--\n"
                     "update_user: dialog returned for " + m.dest + "/\n--\n\n");
    EXPECT_EQ(what(t.user), "[Jane Doe\nAcme\n]");
    EXPECT_EQ(what(t.reseller), "[Bob's Shop\n\n\n]");
    EXPECT_EQ(what(m.dest + "/LUM_FILE"), "[TR_HOME=/usr/Trevalis\n]");
    EXPECT_EQ(what(home + "/LUM_FILE"), "[TR_HOME=/usr/Trevalis\n]");
    struct stat st;
    ASSERT_EQ(0, stat((home + "/LUM_FILE").c_str(), &st));
    EXPECT_EQ(aliceUid, st.st_uid);
}
