// The help directory; the help requests themselves need a display and are
// tested in tests/gui.
#include <gtest/gtest.h>

#include <string>

#include "HtmlHelp.h"

namespace {

TEST(HelpDirectory, StoredAndAnOverlongOneRefused)
{
    EXPECT_STREQ(helpDirectory, "");
    TR_instSetHelpDirectory("/mnt/cdrom/Setup/Help/");
    EXPECT_STREQ(helpDirectory, "/mnt/cdrom/Setup/Help/");

    std::string longest(TR_PATH_MAX, 'd');
    TR_instSetHelpDirectory(longest.c_str());
    EXPECT_EQ(helpDirectory, longest);

    testing::internal::CaptureStderr();
    TR_instSetHelpDirectory((longest + "x").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: (TR_instSetHelpDirectory) help directory too long\n");
    EXPECT_EQ(helpDirectory, longest);
}

}  // namespace
