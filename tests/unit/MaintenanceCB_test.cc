// The marks the maintenance dialog puts on the tree of configuration 2:
// Remove all's deselection and the reinstall's unmarking, through nested
// custom dialogs, past entries that name nothing and never round a loop.
#include <gtest/gtest.h>

#include <string>

#include "MaintenanceCB.h"
#include "TRinstTestSupport.h"

using namespace trtest;

namespace {

struct Marks : ::testing::Test {
    TR_instCDinst *setup = newSetup();
    void SetUp() override { CDInstPtr = setup; }
    void TearDown() override
    {
        CDInstPtr = nullptr;
        TR_instFreeCDinst(setup);
    }
    // "<id>:<selected><installed>" of the configurations, in list order.
    std::string states() const
    {
        std::string text;
        for (TR_InstConfigList *c = setup->pConfigList; c; c = c->pNext)
            text += (text.empty() ? "" : " ") + std::to_string(c->iId) + ":" +
                    std::to_string(c->trSelected) + std::to_string(c->trInstalled);
        return text;
    }
};

// 2 lists a suite, a nested custom dialog (whose entry 99 names nothing)
// and 30; 30 lists 2 again, a loop the parser refuses but a hand-made tree
// may hold. Configuration 5 lies outside the tree.
TEST_F(Marks, SelectedFlagsDeselectTheTreeAndMarkItsDialogsInstalled)
{
    TR_InstSuiteList *base = addSuite(setup, "Base", {addPackage(setup, "core")});
    TR_InstConfigList *two = addDialog(setup, 2, TR_CONFIG_CUSDLG, 1, 0, {10, 20, 30});
    addSuiteConfig(setup, 5, base, 1, 1);
    addSuiteConfig(setup, 10, base, 1, 1);
    addDialog(setup, 20, TR_CONFIG_CUSDLG, 1, 0, {99, 21});
    addSuiteConfig(setup, 21, base, 1, 0);
    addDialog(setup, 30, TR_CONFIG_CUSDLG, 1, 0, {2, 31});
    addSuiteConfig(setup, 31, base, 1, 1);

    testing::internal::CaptureStdout();
    SetSelectedFlags(two, 0);
    SetSelectedFlags(nullptr, 0);
    EXPECT_EQ("Error in SetSelectedFlafs\nError in SetSelectedFlafs\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ("2:01 5:11 10:01 20:01 21:00 30:01 31:01", states());

    // A suite alone: only its selection.
    SetSelectedFlags(TR_instGetConfigFromId(setup, 5), 0);
    EXPECT_EQ("2:01 5:01 10:01 20:01 21:00 30:01 31:01", states());
}

// The reinstall unmarks the suites of the tree with their packages, so the
// run installs them again; the dialogs and what lies outside keep theirs.
TEST_F(Marks, InstalledFlagsUnmarkTheSuitesAndTheirPackages)
{
    TR_InstPackage *core = addPackage(setup, "core");
    TR_InstPackage *other = addPackage(setup, "other");
    TR_InstSuiteList *base = addSuite(setup, "Base", {core});
    TR_InstSuiteList *outside = addSuite(setup, "Outside", {other});
    core->iInstalled = other->iInstalled = base->iInstalled = outside->iInstalled = 1;
    TR_InstConfigList *two = addDialog(setup, 2, TR_CONFIG_CUSDLG, 1, 1, {10, 20});
    addSuiteConfig(setup, 3, outside, 1, 1);
    addSuiteConfig(setup, 10, base, 1, 1);
    addDialog(setup, 20, TR_CONFIG_CUSDLG, 1, 1, {21, 88});
    addSuiteConfig(setup, 21, base, 0, 1);

    testing::internal::CaptureStdout();
    SetInstalledFlags(two, 0);
    EXPECT_EQ("Error in SetInstalledFlags\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("2:11 3:11 10:10 20:11 21:00", states());
    EXPECT_EQ(0, core->iInstalled);
    EXPECT_EQ(0, base->iInstalled);
    EXPECT_EQ(1, other->iInstalled);
    EXPECT_EQ(1, outside->iInstalled);
}

// Undoing the user's choices: every configuration below the root, through
// nested custom dialogs, is selected as it is installed; the root keeps its
// state, an entry that names nothing is passed over quietly, and the loop a
// hand-made tree may hold (30 lists 2) is not followed.
TEST_F(Marks, RestoreSelectedFlagsUndoesTheChoicesBelow)
{
    TR_InstSuiteList *base = addSuite(setup, "Base", {addPackage(setup, "core")});
    TR_InstConfigList *two = addDialog(setup, 2, TR_CONFIG_CUSDLG, 0, 1, {10, 20, 30});
    addSuiteConfig(setup, 5, base, 0, 1);
    addSuiteConfig(setup, 10, base, 0, 1);
    addDialog(setup, 20, TR_CONFIG_CUSDLG, 0, 1, {99, 21, 22});
    addSuiteConfig(setup, 21, base, 1, 0);
    addSuiteConfig(setup, 22, base, 0, 1);
    addDialog(setup, 30, TR_CONFIG_CUSDLG, 1, 0, {2, 31});
    addSuiteConfig(setup, 31, base, 1, 0);

    testing::internal::CaptureStdout();
    TR_instRestoreSelectedFlags(two);
    TR_instRestoreSelectedFlags(nullptr);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("2:01 5:01 10:11 20:11 21:00 22:11 30:00 31:00", states());
}

}  // namespace
