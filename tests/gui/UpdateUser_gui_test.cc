// The user-account update dialog: its user list from a stood-in password
// file and NIS map, the copy into a user's home made as that user, the
// failures it reports, the ways out of it, and a module that opens it.
//
// The password file and the NIS tools sit at fixed system paths: the tests
// that need them stand them in inside a private mount namespace of the
// forked child (a bind mount over /etc/passwd, an overlay on /usr/bin), which
// takes root; elsewhere they are skipped.
#include <gtest/gtest.h>

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/TextF.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "HtmlHelp.h"
#include "TRinstModule.h"
#include "TRinstSettings.h"
#include "TRinstTestSupport.h"
#include "UpdateUserCB.h"
#include "UpdateUsercr.h"
#include "gui_harness.h"
#include "uiut.h"

namespace {

using trinst_test::readFile;
using trinst_test::writeFile;

const char *kBox = "*mbUpdateUser";
const char *kList = "*listUpdateUserUsernames";
const char *kListShell = "*tlsUpdateUserExistingUsers";
const char *kField = "*txUpdateUserUsername";
const uid_t kAliceUid = 4242;
const gid_t kStaffGid = 4343;

// What /usr/bin/ypwhich does in a test.
enum class Ypwhich { Missing, Fails, Silent, Answers };

// A scratch world for one test: the stood-in password file and NIS tools,
// alice's home and the installation's directory (both named with blanks
// and shell characters), and the temporary folder with links planted at
// the scratch file names of old.
struct Accounts {
    trinst_test::ScratchDir dir;
    std::string passwd = dir / "passwd";
    std::string upper = dir / "upper", work = dir / "work";
    std::string tmp = dir / "tmp", victim = dir / "victim";
    std::string home = dir / "home of 'alice' $(touch pwned) ;";
    std::string dest = dir / "dest `touch pwned` & \"q\"";
    std::string source = dest + "/LUM_FILE", copy = home + "/LUM_FILE";

    explicit Accounts(Ypwhich ypwhich, bool withUsers = true)
    {
        chmod(dir.path().c_str(), 0755);  // alice reaches her home
        for (const std::string &d : {upper, work, tmp, home, dest})
            mkdir(d.c_str(), 0755);
        if (chown(home.c_str(), kAliceUid, kStaffGid) != 0)
            ADD_FAILURE() << "chown " << home;
        writeFile(source, "TR_HOME=/usr/Trevalis\n");
        writeFile(passwd, withUsers ? localUsers() : "# nobody here\n+@staff::::::\n+::::::\n");
        writeYpwhich(ypwhich);
        writeTool("ypcat", "#!/bin/sh\n[ \"$1\" = passwd ] || exit 1\n"
                           "cat <<'EOF'\nalice:x:4242:4343:Alice:/nis/alice:/bin/sh\n"
                           "carol:x:5001:5001:Carol:/nis/carol:/bin/sh\n# map comment\n+::::::\nEOF\n");
        writeFile(victim, "root's own\n");
        for (const char *name : {".lum_install_tmp_names1", ".lum_install_tmp_names", ".yp"})
            symlink(victim.c_str(), (tmp + "/" + name).c_str());
    }
    std::string localUsers() const
    {
        return "root:x:0:0:root:/root:/bin/bash\n"
               "# zoe:x:9:9:a comment line:/home/zoe:/bin/sh\n"
               "zed:x:4244:4343::/nonexistent:/bin/sh\n"
               "alice:x:4242:4343:Alice:" + home + ":/bin/sh\n"
               "+@staff::::::\n"
               "+::::::\n"
               "bob:x:4243:4343::/nonexistent/bob:/bin/sh\n";
    }
    void writeTool(const char *name, const std::string &script) const
    {
        std::string path = upper + "/" + name;
        writeFile(path, script);
        chmod(path.c_str(), 0755);
    }
    void writeYpwhich(Ypwhich ypwhich) const
    {
        switch (ypwhich) {
        case Ypwhich::Missing:  // a whiteout hides a ypwhich of the host
            mknod((upper + "/ypwhich").c_str(), S_IFCHR, makedev(0, 0));
            break;
        case Ypwhich::Fails:
            writeTool("ypwhich", "#!/bin/sh\necho \"ypwhich: Can't communicate with ypbind\" >&2\nexit 1\n");
            break;
        case Ypwhich::Silent:
            writeTool("ypwhich", "#!/bin/sh\nexit 0\n");
            break;
        case Ypwhich::Answers:
            writeTool("ypwhich", "#!/bin/sh\necho nis.example.org\n");
            break;
        }
    }

    // In the child: the stand-ins over the system's paths, seen by this
    // process and its children only; the planted temporary folder.
    void enter() const
    {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            gui::fail("no private mount namespace");
        if (mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
            gui::fail("can't stand in /etc/passwd");
        std::string options = "lowerdir=/usr/bin,upperdir=" + upper + ",workdir=" + work;
        if (mount("overlay", "/usr/bin", "overlay", 0, options.c_str()) != 0)
            gui::fail("can't stand in the NIS tools");
        setenv("TMPDIR", tmp.c_str(), 1);
    }

    // The planted links are all the temporary folder holds, and their
    // target is untouched.
    std::string leftInTmp() const
    {
        std::string out = readFile(victim) == "root's own\n" ? "" : "victim written ";
        for (const std::string &e : entries(tmp))
            if (e != ".lum_install_tmp_names1" && e != ".lum_install_tmp_names" && e != ".yp")
                out += e + " ";
        return out;
    }
    static std::vector<std::string> entries(const std::string &d)
    {
        std::vector<std::string> out;
        DIR *dp = opendir(d.c_str());
        if (!dp)
            return out;
        while (struct dirent *e = readdir(dp))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                out.push_back(e->d_name);
        closedir(dp);
        return out;
    }
};

#define NEEDS_ROOT()                                                                              \
    if (!gui::canStandIn())                                                                       \
    GTEST_SKIP() << "stands in system files in a private mount namespace: needs root"

std::string join(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &i : items)
        out += (out.empty() ? "" : " ") + i;
    return out;
}

// Select User, then a real click on item n of the list.
void chooseItem(gui::Script &s, int n)
{
    s.click("*pbUpdateUserSelectUser");
    s.waitFor(kList);
    s.clickItem(kList, n);
    s.waitGone(kListShell);
}

void clickContinue(gui::Script &s)
{
    s.clickBox(kBox, XmDIALOG_CANCEL_BUTTON);
}

std::string owner(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return "missing";
    return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
}

// The dialog for dest in a forked child, inside a's stand-ins when a is
// given: the steps run once it shows; when the call returns it says so and
// whether the dialog is still there.
gui::Result runDialog(const Accounts *a, const std::string &dest,
                      const std::function<void(gui::Script &)> &steps,
                      const char *tmpdir = nullptr)
{
    return gui::run([&] {
        if (a)
            a->enter();
        if (tmpdir)
            setenv("TMPDIR", tmpdir, 1);
        gui::App app;
        gui::Script s;
        s.waitFor(kBox);
        steps(s);
        s.start();
        TR_instUpdateUser(app.main, dest.c_str());
        gui::say("returned; dialog left %d", gui::find(kBox) != nullptr);
    });
}

}  // namespace

// The list holds the password file's names, and the NIS map's only when
// ypwhich names a server: sorted, each once, nothing from comment and "+"
// lines. A real click on a name puts it into the field and takes the list
// window away. The scratch files go to a private folder: the links planted
// at the old fixed names are not followed, and nothing stays behind.
TEST(UpdateUser, ListsLocalAndNisUsersSortedOnce)
{
    NEEDS_ROOT();
    struct Case {
        Ypwhich ypwhich;
        const char *items;
        int pick;
        const char *picked;
    } cases[] = {
        {Ypwhich::Missing, "alice bob root zed", 2, "bob"},
        {Ypwhich::Fails, "alice bob root zed", 4, "zed"},
        {Ypwhich::Silent, "alice bob root zed", 1, "alice"},
        {Ypwhich::Answers, "alice bob carol root zed", 3, "carol"},
    };
    for (const Case &c : cases) {
        Accounts a(c.ypwhich);
        bool shots = c.ypwhich == Ypwhich::Answers;
        gui::Result r = runDialog(&a, a.dest, [&](gui::Script &s) {
            s.click("*pbUpdateUserSelectUser");
            s.waitFor(kList);
            if (shots)
                s.shotWindow("update_user_list", "User List");
            s.then([] {
                Widget list = gui::need(kList);
                unsigned char policy = 0;
                XtVaGetValues(list, XmNselectionPolicy, &policy, NULL);
                int functions = 0;
                XtVaGetValues(gui::need(kListShell), XmNmwmFunctions, &functions, NULL);
                gui::say("list: %s; title %s; single %d; move and resize only %d",
                         join(gui::listItems(list)).c_str(), gui::title(list).c_str(),
                         policy == XmSINGLE_SELECT, functions == (MWM_FUNC_MOVE | MWM_FUNC_RESIZE));
            });
            s.clickItem(kList, c.pick);
            s.waitGone(kListShell);
            s.then([] { gui::say("field: %s", gui::text(gui::need(kField)).c_str()); });
            if (shots)
                s.shotWindow("update_user_dialog", "Update User");
            clickContinue(s);
        });
        std::string what = c.items;
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        EXPECT_EQ(r.out, std::string("list: ") + c.items +
                             "; title User List; single 1; move and resize only 1\nfield: " +
                             c.picked + "\nreturned; dialog left 0\n")
            << what;
        EXPECT_EQ(a.leftInTmp(), "") << what;
    }
}

// Update copies the installation's file into the chosen user's home as
// that user: the copy is alice's (user and group), the installation's file
// stays root's; a second Update copies again over the first copy. The home
// and the installation's directory hold blanks and shell characters.
TEST(UpdateUser, CopiesTheFileIntoTheHomeAsTheUser)
{
    NEEDS_ROOT();
    Accounts a(Ypwhich::Missing);
    gui::Result r = runDialog(&a, a.dest, [&](gui::Script &s) {
        chooseItem(s, 1);
        s.click("*mbUpdateUser.OK");
        s.answer("alice", "OK", "update_user_updated");
        s.waitBoxGone("alice");  // the field is cleared once the box is answered
        s.then([&] {
            gui::say("field: [%s]; copy %s by %s", gui::text(gui::need(kField)).c_str(),
                     readFile(a.copy).c_str(), owner(a.copy).c_str());
            writeFile(a.source, "TR_HOME=/opt/Trevalis\n");
        });
        chooseItem(s, 1);
        s.click("*mbUpdateUser.OK");
        s.answer("alice", "OK");
        s.waitBoxGone("alice");
        clickContinue(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: User alice updated. [OK|-|-]\n"
                     "field: []; copy TR_HOME=/usr/Trevalis\n by 4242:4343\n"
                     "box: User alice updated. [OK|-|-]\nreturned; dialog left 0\n");
    EXPECT_EQ(readFile(a.copy), "TR_HOME=/opt/Trevalis\n");
    EXPECT_EQ(owner(a.copy), "4242:4343");
    EXPECT_EQ(owner(a.source), "0:0");
    EXPECT_FALSE(trinst_test::exists(a.dir / "pwned"));
    EXPECT_FALSE(trinst_test::exists(a.home + "/pwned"));
}

// What Update can't do is said in its box in place of "updated", and
// nothing is written: a link planted in the home (to a file root owns) or
// a hard link to such a file stay as they were; a missing file; a home
// that isn't there; a name without an account.
TEST(UpdateUser, ReportsWhatItCanNotUpdate)
{
    NEEDS_ROOT();
    enum Plant { Nothing, SymbolicLink, HardLink, NoSource };
    struct Case {
        const char *what;
        Plant plant;
        Ypwhich ypwhich;
        int pick;
        std::string box;  // after "box: "; %H the home, %D the installation's directory
        const char *err;
    } cases[] = {
        {"link in the home", SymbolicLink, Ypwhich::Missing, 1,
         "ERROR: User alice not updated: can't write %H/LUM_FILE (a symbolic link is in its place).",
         "ERROR: can't write %H/LUM_FILE (a symbolic link is in its place)\n"},
        {"hard link to root's file", HardLink, Ypwhich::Missing, 1,
         "ERROR: User alice not updated: can't write %H/LUM_FILE (Permission denied).",
         "ERROR: can't write %H/LUM_FILE (Permission denied)\n"},
        {"no file to copy", NoSource, Ypwhich::Missing, 1,
         "ERROR: User alice not updated: can't find file: %D/LUM_FILE.",
         "ERROR: Can't find file: %D/LUM_FILE\n"},
        {"no home", Nothing, Ypwhich::Missing, 2,
         "ERROR: User bob not updated: can't write /nonexistent/bob/LUM_FILE (No such file or "
         "directory).",
         "ERROR: can't write /nonexistent/bob/LUM_FILE (No such file or directory)\n"},
        {"no account", Nothing, Ypwhich::Answers, 3, "ERROR: User carol doesn't exist.", ""},
    };
    for (const Case &c : cases) {
        Accounts a(c.ypwhich);
        std::string rootFile = a.dir / "root-file";
        writeFile(rootFile, "root's file\n");
        if (c.plant == SymbolicLink)
            symlink(rootFile.c_str(), a.copy.c_str());
        if (c.plant == HardLink)
            link(rootFile.c_str(), a.copy.c_str());
        if (c.plant == NoSource)
            unlink(a.source.c_str());
        auto fill = [&](std::string text) {
            text = trtest::replaceAll(text, "%H", a.home);
            return trtest::replaceAll(text, "%D", a.dest);
        };
        std::string box = fill(c.box);
        gui::Result r = runDialog(&a, a.dest, [&](gui::Script &s) {
            chooseItem(s, c.pick);
            s.click("*mbUpdateUser.OK");
            s.answer(box.substr(0, 20), "OK", c.plant == SymbolicLink ? "update_user_link" : nullptr);
            s.waitBoxGone(box.substr(0, 20));
            s.then([] { gui::say("field: [%s]", gui::text(gui::need(kField)).c_str()); });
            clickContinue(s);
        });
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "box: " + box + " [OK|-|-]\nfield: []\nreturned; dialog left 0\n") << c.what;
        EXPECT_EQ(r.err, fill(c.err)) << c.what;
        EXPECT_EQ(readFile(rootFile), "root's file\n") << c.what;
        EXPECT_EQ(owner(rootFile), "0:0") << c.what;
        struct stat st;
        bool linkStays = lstat(a.copy.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        EXPECT_EQ(linkStays, c.plant == SymbolicLink) << c.what;
        if (c.plant != SymbolicLink && c.plant != HardLink) {
            EXPECT_FALSE(trinst_test::exists(a.copy)) << c.what;
        }
    }
}

// Update with no name chosen only clears the field: no box, no copy.
TEST(UpdateUser, UpdateWithoutANameOnlyClears)
{
    NEEDS_ROOT();
    Accounts a(Ypwhich::Missing);
    gui::Result r = runDialog(&a, a.dest, [](gui::Script &s) {
        s.click("*mbUpdateUser.OK");
        s.pause(500);
        s.then([] {
            gui::say("box shown %d; field [%s]", gui::find("*mbOkCancel") != nullptr,
                     gui::text(gui::need(kField)).c_str());
        });
        clickContinue(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box shown 0; field []\nreturned; dialog left 0\n");
    EXPECT_FALSE(trinst_test::exists(a.copy));
}

// A password file without names gives a box, not an empty list window that
// holds the input for ever: the dialog goes on answering.
TEST(UpdateUser, NoUsersIsABoxAndTheDialogGoesOn)
{
    NEEDS_ROOT();
    Accounts a(Ypwhich::Missing, false);
    gui::Result r = runDialog(&a, a.dest, [](gui::Script &s) {
        s.click("*pbUpdateUserSelectUser");
        s.answer("No users", "OK", "update_user_no_users");
        s.waitBoxGone("No users");
        s.then([] { gui::say("list window %d", gui::find(kListShell) != nullptr); });
        clickContinue(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: No users were found. [OK|-|-]\nlist window 0\nreturned; dialog left 0\n");
    EXPECT_EQ(a.leftInTmp(), "");
}

// A list that can't be made on disk ends the installer with status 1.
TEST(UpdateUser, ListThatCanNotBeWrittenEndsWithStatus1)
{
    trinst_test::ScratchDir dir;
    std::string missing = dir / "no-such-folder";
    gui::Result r = runDialog(
        nullptr, dir.path(), [](gui::Script &s) { s.click("*pbUpdateUserSelectUser"); },
        missing.c_str());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "\a\n\nFATAL ERROR:  Couldn't write on disk.  Please verify available space.\n\n");
}

// The dialog as built: title, buttons, the name field that only the list
// fills, the toggle.
TEST(UpdateUser, DialogShowsItsWidgets)
{
    trinst_test::ScratchDir dir;
    gui::Result r = runDialog(nullptr, dir.path(), [](gui::Script &s) {
        s.shotWindow("update_user_empty", "Update User");
        s.then([] {
            Widget box = gui::need(kBox), field = gui::need(kField);
            Widget toggle = gui::need("*mbUpdateUser*toggleButton");
            unsigned char style = 0;
            XtVaGetValues(box, XmNdialogStyle, &style, NULL);
            gui::say("%s: %s; full application modal %d", gui::title(box).c_str(),
                     gui::describeBox(box).c_str(), style == XmDIALOG_FULL_APPLICATION_MODAL);
            gui::say("field editable %d; %s: %s %d",
                     XmTextFieldGetEditable(field), gui::label(gui::need("*pbUpdateUserSelectUser")).c_str(),
                     gui::label(toggle).c_str(), gui::toggled(toggle));
        });
        clickContinue(s);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Update User:  [Update|Continue|Help]; full application modal 1\n"
                     "field editable 0; Select User: Copy .lum_2.01 file in user account from "
                     "$TR_HOME 1\nreturned; dialog left 0\n");
}

// Continue, Escape and the window manager's Close all end the dialog: the
// call returns and the dialog is gone.
TEST(UpdateUser, EveryWayOutEndsTheDialog)
{
    trinst_test::ScratchDir dir;
    for (const char *way : {"Continue", "Escape", "Close"}) {
        std::string w = way;
        gui::Result r = runDialog(nullptr, dir.path(), [&](gui::Script &s) {
            s.then([] { gui::say("dialog up"); });
            if (w == "Continue") {
                clickContinue(s);
            } else if (w == "Escape") {
                s.waitUntil("the focus in the dialog", [] {
                    Widget f = gui::focused();
                    return f && TR_instGetShell(f) == TR_instGetShell(gui::find(kBox));
                });
                s.key("Escape");
            } else {
                s.close(kBox);
            }
        });
        EXPECT_EQ(r.status, 0) << way << ": " << r.err;
        EXPECT_EQ(r.out, "dialog up\nreturned; dialog left 0\n") << way;
    }
}

// A custom-action module opens the dialog through the exported entry point
// with the shell and destination it is handed; without a display it gets a
// message and its call returns.
TEST(UpdateUser, ModuleOpensTheDialogThroughTheExportedEntry)
{
    trinst_test::ScratchDir dir;
    std::string from = dir.path() + "/", dest = dir / "product/";
    trtest::linkModules(dir.path(), {"update_user"});
    gui::Result r = gui::run([&] {
        gui::App app;
        TR_InstFunctionOper fn = {};
        fn.pFunction = const_cast<char *>("updateUsers");
        fn.pModule = const_cast<char *>("update_user.so");
        fn.pArgument = const_cast<char *>("");
        TR_CustomData data = {};
        data.pFrom = &from[0];
        data.pDest = &dest[0];
        data.pData = fn.pArgument;
        data.trPass = TR_CUSTOM_POST;
        data.pTls = app.main;
        gui::Script s;
        s.waitFor(kBox);
        s.then([] { gui::say("dialog up for %s", destinationDirectory); });
        clickContinue(s);
        s.start();
        gui::say("result %d", TR_instCustomFunction(&fn, &data, nullptr));
        data.pTls = nullptr;
        gui::say("result %d", TR_instCustomFunction(&fn, &data, nullptr));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "dialog up for " + dest + "\nupdate_user: dialog returned for " + dest +
                         "\nresult 0\nupdate_user: dialog returned for " + dest + "\nresult 0\n");
    EXPECT_EQ(r.err, "Error: the user-account update needs a display\n");
}

// The dialog's help goes to the online help address (through the browser
// search, the default browser being absent here).
TEST(UpdateUser, HelpOpensTheOnlineHelp)
{
    struct stat st;
    if (stat(TR_INST_DEFAULT_HTML_BROWSER, &st) == 0)
        GTEST_SKIP() << TR_INST_DEFAULT_HTML_BROWSER " exists here";
    trinst_test::ScratchDir dir;
    std::string browser = gui::recordingBrowser(dir);
    gui::Result r = gui::run([&] {
        gui::App app;
        gui::Script s;
        s.answerBox(0);
        s.waitFor("*fsbHtmlBrowser");
        s.then([&] { gui::type(gui::child("*fsbHtmlBrowser", XmDIALOG_TEXT), browser.c_str()); });
        s.clickBox("*fsbHtmlBrowser", XmDIALOG_OK_BUTTON);
        s.start();
        UpdateUserHelpCB(app.main, nullptr, nullptr);
        gui::say("%s", gui::recordedCalls(dir, 1).c_str());
        int data = 7;
        gui::say("copy callback gives its call data %d",
                 UpdateUserCopyTrevalisCB(app.main, nullptr, &data) == &data);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "box: The HTML Browser (" TR_INST_DEFAULT_HTML_BROWSER ") was not found.\n"
                     "A browser is required to open help files.\n"
                     "Select Find to locate the browser yourself. [Find...|Cancel|-]\n" +
                         browser + "|" TR_INST_ONLINE_HELP_ADDRESS "\n\n"
                         "copy callback gives its call data 1\n");
}

// The unit's own conversion, by target type.
TEST(UpdateUser, MainConvertByType)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget w = app.main;
        Boolean ok = True;
        const char *text = "as written";
        bool same = MAIN_CONVERT(w, text, XmRString, 0, &ok) == text;
        gui::say("String: same %d ok %d", same, ok);

        XmString *table = static_cast<XmString *>(MAIN_CONVERT(w, "one\ntwo", XmRXmStringTable, 0, &ok));
        gui::say("table: ok %d [%s] [%s]", ok, xms::lines(table[0]).c_str(), xms::lines(table[1]).c_str());
        XmStringFree(table[0]);
        XmStringFree(table[1]);
        XtFree(reinterpret_cast<char *>(table));
        for (const char *none : {"", static_cast<const char *>(nullptr)}) {
            ok = True;
            XtPointer result = MAIN_CONVERT(w, none, XmRXmStringTable, 0, &ok);
            gui::say("%s table: %p ok %d", none ? "empty" : "no", result, ok);
        }

        struct Case {
            const char *text, *type;
            int size;
        } cases[] = {
            {"65535", XmRDimension, 2},   // zero-extended
            {"-1", XmRPosition, 2},       // zero-extended too
            {"true", XmRBoolean, 1},
            {"1", XmRBoolean, 0},         // the length of the text: 1 byte
            {"123456", XmRInt, 4},
            {"77", XmRInt, 0},            // 2 bytes for a 4-byte value: asked again
            {"many", XmRInt, 4},          // no number
        };
        for (const Case &c : cases) {
            XtPointer v = MAIN_CONVERT(w, c.text, c.type, c.size, &ok);
            bool buffer = c.size == 0 && !strcmp(c.text, "77");
            long value = buffer && v ? *static_cast<int *>(v) : reinterpret_cast<long>(v);
            gui::say("%s %s/%d: ok %d value %ld", c.type, c.text, c.size, ok, value);
            if (buffer)
                XtFree(static_cast<char *>(v));
        }
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "String: same 1 ok 1\n"
                     "table: ok 1 [one] [two]\n"
                     "empty table: (nil) ok 0\n"
                     "no table: (nil) ok 0\n"
                     "Dimension 65535/2: ok 1 value 65535\n"
                     "Position -1/2: ok 1 value 65535\n"
                     "Boolean true/1: ok 1 value 1\n"
                     "Boolean 1/0: ok 1 value 1\n"
                     "Int 123456/4: ok 1 value 123456\n"
                     "Int 77/0: ok 1 value 77\n"
                     "Int many/4: ok 0 value 0\n");
}

// A text widget's value in and out; get_value keeps within the dialog's
// buffers.
TEST(UpdateUser, TextValueInAndOut)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget text = XtVaCreateManagedWidget("tf", xmTextFieldWidgetClass, app.main, NULL);
        char buf[TR_PATH_MAX + 1 + 16];
        memset(buf, 'x', sizeof buf);
        set_value(text, "alice");
        get_value(text, buf);
        gui::say("%s", buf);
        std::string longText(TR_PATH_MAX + 100, 'n');
        set_value(text, longText.c_str());
        memset(buf, 'x', sizeof buf);
        get_value(text, buf);
        gui::say("%zu %c", strlen(buf), buf[TR_PATH_MAX + 1]);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "alice\n4096 x\n");
}

// A destination longer than the dialog's buffer is refused before any
// dialog shows, rather than cut to another directory.
TEST(UpdateUser, RefusesADestinationTooLongForItsBuffer)
{
    gui::Result r = gui::run([] {
        gui::App app;
        std::string dest(TR_PATH_MAX + 1, 'd');
        TR_instUpdateUser(app.main, dest.c_str());
        gui::say("returned; dialog %d; destination [%s]", gui::find(kBox) != nullptr,
                 destinationDirectory);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "returned; dialog 0; destination []\n");
    EXPECT_EQ(r.err.rfind("Error: destination longer than 4096 characters: ddd", 0), 0u) << r.err;
}
