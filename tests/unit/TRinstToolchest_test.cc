// The toolchest writers: the sinclude line of .auxchestrc and the shortcut
// menus of .shortcuts, compared as whole files.
#include "TRinstToolchest.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TRinstFileOper_testutil.h"

using opstest::Capture;
using opstest::Scratch;
using opstest::exists;
using opstest::readFile;
using opstest::writeFile;

namespace {

// Copies the menu path into a writable, NUL-terminated buffer, because install_shortcut takes a
// non-const char *.
int shortcut(const std::string &menu, const char *name, const char *exe, const std::string &home)
{
    std::vector<char> text(menu.begin(), menu.end());
    text.push_back('\0');
    return install_shortcut(text.data(), name, exe, home.c_str());
}

std::string itemBlock(const std::string &menu, const std::string &label, const std::string &cmd)
{
    // This is the expected text of one block holding one item. For example, itemBlock("B", "L",
    // "cmd") gives "\nMenu B\n{\n\t\"L\"\tf.checkexec \"cmd\"\n}\n".
    return "\nMenu " + menu + "\n{\n\t\"" + label + "\"\tf.checkexec \"" + cmd + "\"\n}\n";
}

std::string menuBlock(const std::string &menu, const std::string &sub)
{
    // The submenu name after f.menu is unquoted here; entries inserted into an existing block
    // quote it instead (see ExistingBlocks).
    return "\nMenu " + menu + "\n{\n\t\"" + sub + "\"\tf.menu " + sub + "\n}\n";
}

}  // namespace

TEST(AddSinclude, AddsTheLineOnce)
{
    Scratch s;
    std::string titles = s / "titles";
    // A doubled trailing slash on the home and a trailing slash on the titles folder still give
    // the single line "sinclude <titles>/.title".
    EXPECT_EQ(0, TR_instAddSinclude((s.path() + "//").c_str(), (titles + "/").c_str()));
    std::string line = "sinclude " + titles + "/.title";
    EXPECT_EQ("\n" + line + "\n", readFile(s / ".auxchestrc"));
    EXPECT_EQ(0, TR_instAddSinclude(s.path().c_str(), titles.c_str()));
    EXPECT_EQ("\n" + line + "\n", readFile(s / ".auxchestrc"));

    struct Case {
        std::string before, after;
    } cases[] = {
        {"# keep " + line + " here\n", "# keep " + line + " here\n"},  // inside a longer line
        {"abc", "abc\n" + line + "\n"},
        {"abc\n", "abc\n\n" + line + "\n"},
    };
    for (const Case &c : cases) {
        writeFile(s / ".auxchestrc", c.before);
        EXPECT_EQ(0, TR_instAddSinclude(s.path().c_str(), titles.c_str()));
        EXPECT_EQ(c.after, readFile(s / ".auxchestrc"));
    }
}

TEST(AddSinclude, DefaultsAndFailures)
{
    Scratch s;
    setenv("HOME", s.path().c_str(), 1);
    setenv("TR_LOCATION", (s / "loc").c_str(), 1);
    // A null home falls back to HOME, and an empty titles folder falls back to TR_LOCATION.
    EXPECT_EQ(0, TR_instAddSinclude(nullptr, ""));
    EXPECT_EQ("\nsinclude " + s / "loc/.title" + "\n", readFile(s / ".auxchestrc"));

    Capture err(2);
    unsetenv("TR_LOCATION");
    // Each failure returns 1 and writes one line to standard error, in the order the following
    // calls make them.
    EXPECT_EQ(1, TR_instAddSinclude(s.path().c_str(), nullptr));
    unsetenv("HOME");
    EXPECT_EQ(1, TR_instAddSinclude("", "/t"));
    EXPECT_EQ(1, TR_instAddSinclude((s / "missing").c_str(), "/t"));
    EXPECT_EQ("Unable to get TR_LOCATION env var for sinclude\n"
              "Unable to get Home env var for sinclude\n"
              "Unable to open shortcut file: " + s / "missing/.auxchestrc\n",
              err.text());
}

TEST(InstallShortcut, WorkedExampleThenReplaceInPlace)
{
    Scratch s;
    // The %s in the command is removed: "run %s now" becomes "run  now", with two spaces. Each
    // level gets a block naming the level below it, and TREVRC is not left behind on success.
    EXPECT_EQ(0, shortcut("ToolChest/A/B", "L", "run %s now", s.path()));
    std::string first = menuBlock("ToolChest", "A") + menuBlock("A", "B") + itemBlock("B", "L", "run  now");
    EXPECT_EQ(first, readFile(s / ".shortcuts"));
    EXPECT_FALSE(exists(s / "TREVRC"));

    // Repeated and trailing slashes name the same levels, so the item's command is replaced in
    // place and no second item is added.
    EXPECT_EQ(0, shortcut("ToolChest//A/B/", "L", "other", s.path()));  // the same levels
    EXPECT_EQ(menuBlock("ToolChest", "A") + menuBlock("A", "B") + itemBlock("B", "L", "other"),
              readFile(s / ".shortcuts"));
}

TEST(InstallShortcut, ExistingBlocks)
{
    Scratch s;
    // A top-level block without the entry gets it before its closing brace.
    writeFile(s / ".shortcuts", "Menu ToolChest\n{\n\t\"X\"\tf.menu \"X\"\n}\n");
    EXPECT_EQ(0, shortcut("ToolChest/A/B", "L", "cmd", s.path()));
    // The entry inserted into the existing block quotes its submenu name, unlike the blocks the
    // writer creates from nothing.
    std::string expected = "Menu ToolChest\n{\n\t\"X\"\tf.menu \"X\"\n\t\"A\"\tf.menu \"A\"\n}\n" +
                           menuBlock("A", "B") + itemBlock("B", "L", "cmd");
    EXPECT_EQ(expected, readFile(s / ".shortcuts"));

    // The item's menu exists without the item: a further block of that name.
    EXPECT_EQ(0, shortcut("ToolChest/A/B", "M", "cmd2", s.path()));
    EXPECT_EQ(expected + itemBlock("B", "M", "cmd2"), readFile(s / ".shortcuts"));
}

TEST(InstallShortcut, LevelLimits)
{
    Scratch s;
    std::string twenty = "ToolChest";
    // The loop adds 19 levels below ToolChest, 20 in all, which is still accepted; the 21st level
    // below is refused.
    for (int i = 1; i < 20; i++) twenty += "/m" + std::to_string(i);
    EXPECT_EQ(0, shortcut(twenty, "L", "c", s.path()));
    std::string before = readFile(s / ".shortcuts");
    EXPECT_NE(std::string::npos, before.find(itemBlock("m19", "L", "c")));

    Capture out(1);
    EXPECT_EQ(1, shortcut(twenty + "/m20", "L", "c", s.path()));
    // This message goes to standard output with no newline. The file is left unchanged, and an
    // empty TREVRC remains.
    EXPECT_EQ("Overload in Shortcut menu parser", out.text());
    EXPECT_EQ(before, readFile(s / ".shortcuts"));
    EXPECT_EQ("", readFile(s / "TREVRC"));  // left behind, empty
}

TEST(InstallShortcut, CommandIsNeverAFormat)
{
    Scratch s;
    EXPECT_EQ(0, shortcut("ToolChest/A", "L", "echo 100%% %d %n %s|%", s.path()));
    // "%%" becomes "%" and "%s" is dropped, while "%d", "%n" and a final lone "%" are kept as
    // written.
    EXPECT_EQ(menuBlock("ToolChest", "A") + itemBlock("A", "L", "echo 100% %d %n |%"),
              readFile(s / ".shortcuts"));
}

TEST(InstallShortcut, RefusedArguments)
{
    Scratch s;
    // A 20-character level is refused, as is a 493-character command below.
    std::string longLevel(20, 'x');
    struct Case {
        const char *menu, *name, *exe;
    } cases[] = {
        {nullptr, "L", "c"}, {"", "L", "c"}, {"ToolChest/A", "", "c"}, {"ToolChest/A", "L", ""},
        {"ToolChest/A", nullptr, "c"}, {"ToolChest/A", "L", nullptr},
        {"ToolChest", "L", "c"},  // one level names no menu below the top
    };
    Capture err(2);
    int expectedLines = 0;
    for (const Case &c : cases) {
        int rc = c.menu ? shortcut(c.menu, c.name, c.exe, s.path())
                        : install_shortcut(nullptr, c.name, c.exe, s.path().c_str());
        // Each refused call returns 1 and writes one "Shortcut invalid parameters" line; none of
        // them creates .shortcuts.
        EXPECT_EQ(1, rc);
        expectedLines++;
    }
    EXPECT_EQ(1, shortcut("ToolChest/" + longLevel, "L", "c", s.path()));
    EXPECT_EQ(1, shortcut("ToolChest/A", "L", std::string(493, 'c').c_str(), s.path()));
    char menu[] = "ToolChest/A";
    EXPECT_EQ(1, install_shortcut(menu, "L", "c", nullptr));
    // Adds the three refused calls made after the loop: the long level, the long command and the
    // null home.
    expectedLines += 3;
    std::string all;
    for (int i = 0; i < expectedLines; i++) all += "Shortcut invalid parameters\n";
    EXPECT_EQ(all, err.text());
    EXPECT_FALSE(exists(s / ".shortcuts"));
}

TEST(InstallShortcut, FailuresLeaveTheFileAlone)
{
    Scratch s;
    Capture out(1);
    EXPECT_EQ(1, shortcut("ToolChest/A", "L", "c", s / "nohome"));
    // A home that cannot be opened is reported on standard output, not on standard error.
    EXPECT_EQ("Unable to open Shortcut file\n", out.text());
    // A .shortcuts that can't be replaced: not reported as rewritten.
    mkdir((s / ".shortcuts").c_str(), 0755);
    writeFile(s / ".shortcuts/keep", "");
    EXPECT_EQ(1, shortcut("ToolChest/A", "L", "c", s.path()));
    // A directory in place of .shortcuts makes the call fail, and what the directory holds stays.
    EXPECT_TRUE(exists(s / ".shortcuts/keep"));
}

// The files in the user's home are left alone when a link or a FIFO lies in
// their place: nothing is written through the link or copied from what it
// names, nothing waits on the FIFO, and the writer reports its failure.
TEST(Toolchest, LinksAndFifosInTheHomeAreLeftAlone)
{
    for (const char *file : {".auxchestrc", ".shortcuts", "TREVRC"}) {
        for (bool fifo : {false, true}) {
            Scratch s;
            std::string victim = s / "victim";
            writeFile(victim, "precious\n");
            std::string planted = s / file;
            ASSERT_EQ(0, fifo ? mkfifo(planted.c_str(), 0644) : symlink(victim.c_str(), planted.c_str()));
            bool sinclude = std::string(file) == ".auxchestrc";
            Capture out(1);
            Capture err(2);
            // The alarm ends the test process if opening a FIFO blocks; alarm(0) cancels it once
            // the writer returns.
            alarm(60);
            int rc = sinclude ? TR_instAddSinclude(s.path().c_str(), (s / "titles").c_str())
                              : shortcut("ToolChest/A", "L", "c", s.path());
            alarm(0);
            std::string printed = out.text(), reported = err.text();
            std::string what = std::string(file) + (fifo ? " fifo" : " link");
            EXPECT_EQ(1, rc) << what;
            // The sinclude writer reports on standard error with the path, while the shortcut
            // writer reports on standard output without one.
            if (sinclude) {
                EXPECT_EQ("Unable to open shortcut file: " + planted + "\n", reported) << what;
            } else {
                EXPECT_EQ("Unable to open Shortcut file\n", printed) << what;
            }
            struct stat st;
            ASSERT_EQ(0, lstat(planted.c_str(), &st)) << what;
            EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)) << what;
            EXPECT_EQ("precious\n", readFile(victim)) << what;
            // A planted TREVRC also stops the shortcut writer before .shortcuts is created.
            if (std::string(file) == "TREVRC") {
                EXPECT_FALSE(exists(s / ".shortcuts")) << what;
            }
        }
    }
}

TEST(Toolchest, CheckIfFileExist)
{
    Scratch s;
    // The function returns 0 for an existing path and -1 for a missing one.
    EXPECT_EQ(0, check_if_file_exist(s.path().c_str()));
    EXPECT_EQ(-1, check_if_file_exist((s / "none").c_str()));
}
