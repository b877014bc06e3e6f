// The shared dialog utilities that need no display: the disk-space texts
// and check, and the migration page's default user folder.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

// Before the X headers of the utilities, whose macros gtest's names meet.
#include "TRinstCommandLine_test_util.h"

#include "TRinstUIUtils.h"

#include "TRinstFileUtils.h"
#include "TRinst.h"
#include "TRinstSize.h"

using runtest::WriteText;

namespace {

TEST(DiskSpaceText, ChoosesTheUnitByTheMagnitude)
{
    const struct {
        long long bytes;
        const char *text;
    } cases[] = {
        {0, " 0.00 KB"},
        {1023, " 1.00 KB"},
        {1048575, "1024.00 KB"},
        {1048576, " 1.00 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, " 1.00 GB"},
        {-1048576, " 1.00 MB"},
        {5LL << 40, "5120.00 GB"},
        {LLONG_MIN, "8589934592.00 GB"},
    };
    for (const auto &c : cases) {
        char buf[TR_SPACE_TEXT_MAX] = "unchanged";
        diskSpace2String(c.bytes, buf);
        EXPECT_STREQ(c.text, buf) << c.bytes;
    }
    diskSpace2String(1, nullptr);  // no buffer: nothing
}

// A medium of one suite whose package's write size the tests set.
class Space : public runtest::ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        WriteText(medium_ + "/f.txt", "hello");
        ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nCopy \"f.txt\" \"f.txt\" 5 0644 0 0\n"
                                "Suite \"S\" p\nConfigBegin\n"
                                "2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
                                "10 Suite \"S\" \"\" \"\" 1\nConfigEnd\n"));
        suite_ = TR_instGetConfigFromId(CDInstPtr, 10);
        package_ = TR_instGetPackageFromName(CDInstPtr, "p");
    }

    void TearDown() override
    {
        if (mounted_)
            umount(root_.c_str());
        ScratchTest::TearDown();
    }

    // The root destination becomes a file system of exactly 1 MiB, in a
    // mount namespace of this process's own. false where that is not
    // allowed.
    bool SmallRoot()
    {
        mkdir(root_.c_str(), 0755);
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", root_.c_str(), "tmpfs", 0, "size=1m") != 0)
            return false;
        mounted_ = true;
        return true;
    }

    TR_InstConfigList *suite_ = nullptr;
    TR_InstPackage *package_ = nullptr;
    bool mounted_ = false;
};

TEST_F(Space, EnoughOnlyWhenNeededIsBelowAvailable)
{
    if (!SmallRoot())
        GTEST_SKIP() << "needs a private mount namespace: " << std::strerror(errno);
    ASSERT_EQ(1048576ULL, TR_instGetAvailableSpace(root_.c_str()));
    suite_->trInstalled = 0;
    suite_->trSelected = 0;
    const struct {
        int writeSize;
        int answer;
        const char *box;
    } cases[] = {
        {1048575, 1, ""},
        {1048576, 0, "Not Enough Disk Space\n 1.00 MB Needed, Only  1.00 MB Available"},
        {3 << 20, 0, "Not Enough Disk Space\n 3.00 MB Needed, Only  1.00 MB Available"},
    };
    for (const auto &c : cases) {
        package_->iWriteSize = c.writeSize;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.answer, TR_instEnoughSpace(suite_)) << c.writeSize;
        EXPECT_EQ(c.box, testing::internal::GetCapturedStderr()) << c.writeSize;
        // The user's choice is left as it was.
        EXPECT_EQ(0, suite_->trInstalled);
        EXPECT_EQ(0, suite_->trSelected);
    }
    char text[TR_SPACE_TEXT_MAX] = "old";
    TR_instGetFreeSpaceString((root_ + "/Prod/not/yet").c_str(), text);
    EXPECT_STREQ(" 1.00 MB", text);
}

// A path whose nearest existing part is no directory has no file system
// to tell of: the label's text is emptied, never left as it was.
TEST_F(Space, FreeSpaceTextIsEmptyWithoutADirectory)
{
    WriteText(root_, "a file where the root should be");
    char text[TR_SPACE_TEXT_MAX] = "stale text";
    TR_instGetFreeSpaceString(root_.c_str(), text);
    EXPECT_STREQ("", text);
    TR_instGetFreeSpaceString(root_.c_str(), nullptr);
}

TEST_F(Space, RequiredSpaceNeedsAllThreeArguments)
{
    package_->iWriteSize = 3 << 20;
    suite_->trInstalled = suite_->trSelected = 1;
    char text[TR_SPACE_TEXT_MAX] = "untouched";
    TR_instGetRequiredSpaceString(nullptr, suite_, text);
    EXPECT_STREQ("untouched", text);
    TR_instGetRequiredSpaceString(CDInstPtr->pPackageList, nullptr, text);
    EXPECT_STREQ("untouched", text);
    TR_instGetRequiredSpaceString(CDInstPtr->pPackageList, suite_, text);
    EXPECT_STREQ(" 3.00 MB", text);
}

TEST(DefaultUserHome, FollowsTheStoredFolderAndTheEnvironment)
{
    setenv("HOME", "/home/jane", 1);
    setenv("USER", "jane", 1);
    SetDefaultUserHome(nullptr);
    // Nothing stored: HOME, stored.
    char *first = GetDefaultUserHome();
    EXPECT_STREQ("/home/jane", first);
    EXPECT_EQ(first, GetDefaultUserHome());
    EXPECT_EQ(first, SetDefaultUserHome(first));  // the stored text itself
    EXPECT_STREQ("$HOME", GetDefaultUserHomeWithEnvVar());

    // Another folder: it and the user below it.
    EXPECT_STREQ("/data/users", SetDefaultUserHome("/data/users"));
    EXPECT_STREQ("/data/users/jane", GetDefaultUserHome());
    EXPECT_STREQ("/data/users/$USER", GetDefaultUserHomeWithEnvVar());
    unsetenv("USER");
    EXPECT_STREQ("/data/users", GetDefaultUserHome());
    setenv("USER", "jane", 1);
    // A composed path that would not fit is not cut: the folder alone.
    std::string deep = "/" + std::string(TR_PATH_MAX - 3, 'd');
    SetDefaultUserHome(deep.c_str());
    EXPECT_EQ(deep, GetDefaultUserHome());
    EXPECT_EQ(deep, GetDefaultUserHomeWithEnvVar());

    // HOME itself once more.
    SetDefaultUserHome("/home/jane");
    EXPECT_STREQ("/home/jane", GetDefaultUserHome());
    EXPECT_STREQ("$HOME", GetDefaultUserHomeWithEnvVar());
    EXPECT_STREQ("/home/jane", GetDefaultUserHome());

    // HOME unset and nothing stored: nothing.
    SetDefaultUserHome(nullptr);
    unsetenv("HOME");
    EXPECT_EQ(nullptr, GetDefaultUserHome());
    EXPECT_STREQ("$HOME", GetDefaultUserHomeWithEnvVar());
    EXPECT_EQ(nullptr, GetDefaultUserHome());
}

}  // namespace
