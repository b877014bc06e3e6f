// The driver preloaded into a real program, proven on a program of our own
// built on the installer's foundation (driver_demo.cc): it finds windows by
// title, types and clicks through real input, reads fields back, answers
// nested boxes by their text, closes windows through the window manager,
// and never lets a script hang the test.
#include <gtest/gtest.h>

#include <string>

#include "gui_harness.h"

namespace {

gui::ProgramResult drive(const std::string &script, const std::vector<std::string> &env = {},
                         const std::vector<std::string> &args = {})
{
    std::vector<std::string> argv = {TRINST_GUI_DEMO};
    argv.insert(argv.end(), args.begin(), args.end());
    return gui::runDriven(argv, script, env);
}

TEST(Driver, FillsThePageAndAnswersNestedBoxesByTheirText)
{
    gui::ProgramResult r = drive(R"(
wait "Driver Demo"
shot driver_demo_page "Driver Demo"
say lines *mbDemo.Message
say title *mbDemo
click *tfName
type "Jane Doe"
click *tbAgree
item *listSuites 2
say text *tfName
say toggle *tbAgree
say items *listSuites
say selection *listSuites
clickbox *mbDemo ok
# The error line's question comes up over the page's own question.
answer "disk full" "Abort" driver_demo_nested
answer "Install Docs for Jane Doe?" "Yes"
)");
    EXPECT_EQ(r.status, 0) << r.err << r.report;
    EXPECT_EQ(r.out, "page: Jane Doe|1|Docs\ninner=1\nouter=0\n");
    EXPECT_EQ(r.report,
              "lines *mbDemo.Message: 2: Enter your name and pick a suite., Then press Next.\n"
              "title *mbDemo: Driver Demo\n"
              "text *tfName: Jane Doe\n"
              "toggle *tbAgree: on\n"
              "items *listSuites: Base, Docs, Extras\n"
              "selection *listSuites: Docs\n"
              "box: Error: disk full\nContinue the installation? [Continue|Abort|-]\n"
              "box: Install Docs for Jane Doe? [Yes|No|-]\n");
}

// A forked process with a toolkit connection of its own (as setup's
// installer child) runs the section named after it; the program goes on
// with its own steps when the child has ended.
TEST(Driver, AForkedProcessRunsItsOwnSection)
{
    gui::ProgramResult r = drive(R"(
wait "Driver Demo"
clickbox *mbDemo ok
answer "disk full" "Continue"
answer "Install" "No"
@ demo child
answer "Locate the missing file?" "Abort" driver_demo_child
)", {}, {"-child"});
    EXPECT_EQ(r.status, 10) << r.err << r.report;
    EXPECT_EQ(r.out, "page: |0|\nchild=1\ninner=0\nouter=1\n");
    EXPECT_EQ(r.report, "box: Locate the missing file? [Browse...|Abort|-]\n"
                        "box: Error: disk full\nContinue the installation? [Continue|Abort|-]\n"
                        "box: Install  for ? [Yes|No|-]\n");
}

TEST(Driver, KeysAndTheWindowManagersCloseReachTheProgram)
{
    struct Case {
        const char *script;
        int status;
        const char *out, *report;
    };
    static const Case cases[] = {
        // Tab leaves the text field for the list, space selects its first
        // item, Return presses the page's default button (Next); then Escape
        // is the nested box's Cancel and Return the outer box's Yes.
        {"wait \"Driver Demo\"\nclick *tfName\ntype \"Al\"\nkey Tab space\nfocus *listSuites\n"
         "key Return\nbox \"disk full\"\nfocusbox \"disk full\"\nkey Escape\n"
         "focusbox \"Base for Al?\"\nkey Return\n",
         0, "page: Al|0|Base\ninner=1\nouter=0\n",
         "box: Error: disk full\nContinue the installation? [Continue|Abort|-]\n"},
        {"wait \"Driver Demo\"\nclose \"Driver Demo\"\n", 10, "", ""},
    };
    for (const Case &c : cases) {
        gui::ProgramResult r = drive(c.script);
        EXPECT_EQ(r.status, c.status) << c.script << r.err << r.report;
        EXPECT_EQ(r.out, c.out) << c.script;
        EXPECT_EQ(r.report, c.report) << c.script;
    }
}

// Characters that the keyboard lacks get keys of their own; under a UTF-8
// locale the field holds them as typed.
TEST(Driver, TypesTextsOutsideTheKeyboard)
{
    gui::ProgramResult r = drive("wait \"Driver Demo\"\nclick *tfName\ntype \"Caf\xc3\xa9 \xe6\x97\xa5!\"\n"
                                 "say text *tfName\nclickbox *mbDemo cancel\n",
                                 {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 10) << r.err << r.report;
    EXPECT_EQ(r.report, "text *tfName: Caf\xc3\xa9 \xe6\x97\xa5!\n");
}

// A script that cannot go on ends the program with what it waited for:
// a wait that times out, the watchdog, a program that ends first.
TEST(Driver, NothingHangsTheTest)
{
    struct Case {
        const char *script;
        std::vector<std::string> env;
        int status;
        const char *report;
    };
    const Case cases[] = {
        {"wait \"No Such Window\" 500\n", {}, 3, "FAILED: timed out: wait for No Such Window\n"},
        // The watchdog counts from the script's start, when the program has
        // only just begun: a step that waits for anything could still be
        // waiting on a loaded machine, so the one step outlasts it by far.
        {"pause 600000\n", {"TRINST_DRIVER_TIMEOUT=1"}, 124,
         "driver: watchdog: the script stopped at step 1 of 1 (pause 600000 ms)\n"},
        {"wait \"Driver Demo\"\nclickbox *mbDemo cancel\nwait \"Next Page\"\n", {}, 10,
         "driver: the program ended before step 3 of 3 (wait for Next Page)\n"},
        {"wait \"Driver Demo\"\njump *mbDemo\n", {}, 3,
         "FAILED: script line 2: unknown step jump\n"},
    };
    for (const Case &c : cases) {
        gui::ProgramResult r = drive(c.script, c.env);
        EXPECT_EQ(r.status, c.status) << c.script << r.err << r.report;
        EXPECT_EQ(r.report, c.report) << c.script;
    }
}

}  // namespace
