// The message boxes and the modal loop without a display (command-line
// mode); the rest of uiut is tested in tests/gui.
#include <gtest/gtest.h>

#include <string>

#include "uiut.h"

namespace {

TEST(MessageBoxWithoutDisplay, PrintsTheMessageAndAnswersZero)
{
    EXPECT_EQ(TR_instGetMainTopLevelShell(), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TR_instOkCancelMessageBox(nullptr, "Nothing to Install/Remove", "OK", nullptr, nullptr), 0);
    EXPECT_EQ(TR_instOkCancelMessageBox(nullptr, "Continue?\n", "Yes", "No", "Help"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Nothing to Install/RemoveReturning OK\nContinue?\nReturning Yes\n");
}

TEST(MessageBoxWithoutDisplay, DisplayMessagePrintsOnStandardError)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(TR_instDisplayMessage(nullptr, "OK", "Cancel", nullptr, "Error: %s failed (%d)", "copy", 3), 0);
    EXPECT_EQ(TR_instDisplayMessage(nullptr, "OK", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: copy failed (3)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ModalLoopWithoutDisplay, ReturnsAtOnceForNoFlagOrASetOne)
{
    TR_instMainLoop(nullptr, nullptr);
    int done = 1;
    TR_instMainLoop(nullptr, &done);
    EXPECT_EQ(done, 1);
    TR_instRemoveMessageBox();  // no notice box: nothing to do
}

}  // namespace
