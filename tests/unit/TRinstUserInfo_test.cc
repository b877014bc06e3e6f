// The user information files' reader and writer on scratch paths: what a
// write leaves (the umask's permissions on a new file, nothing beside it
// when it can't be done) and what a read takes from lines of any length.
#include <gtest/gtest.h>
// After gtest: the toolkit's headers define None.
#include "TRinstUserInfo.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

using trinst_test::ScratchDir;

std::vector<std::string> names(const std::string &dir)
{
    std::vector<std::string> out;
    if (DIR *dp = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(dp))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.push_back(e->d_name);
        closedir(dp);
    }
    return out;
}

}  // namespace

// A write replaces the file with a new one whose permissions are 0666 less
// the umask, whatever the old file's were; the file holds the entries, one
// a line, and nothing else stays in the folder.
TEST(UserInfoFile, WriteMakesANewFileWithTheUmasksPermissions)
{
    ScratchDir dir;
    std::string path = dir / ".setupinfo-tr-user";
    trinst_test::writeFile(path, "old\nlines\nmore\n");
    chmod(path.c_str(), 0600);
    mode_t before = umask(027);
    bool written = trinst::WriteUserInfo(path.c_str(), {" Jane ", ""});
    umask(before);
    ASSERT_TRUE(written);
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(" Jane \n\n", trinst_test::readFile(path));
    EXPECT_EQ(std::vector<std::string>{".setupinfo-tr-user"}, names(dir.path()));
}

// A folder that isn't there: false, and nothing made.
TEST(UserInfoFile, WriteIntoAMissingFolderFailsAndLeavesNothing)
{
    ScratchDir dir;
    std::string path = dir / "missing/.setupinfo-tr-user";
    EXPECT_FALSE(trinst::WriteUserInfo(path.c_str(), {"Jane"}));
    EXPECT_TRUE(names(dir.path()).empty());
}

// A line of exactly 499 characters fills the buffer, so its newline is
// read as an empty next entry; only the newline is taken off an entry.
TEST(UserInfoFile, ReadCutsEntriesAt499Characters)
{
    struct Case {
        std::string text;
        size_t count;
        std::vector<std::string> entries;
    } cases[] = {
        {std::string(499, 'a') + "\nb\n", 3, {std::string(499, 'a'), "", "b"}},
        {"one\r\ntwo", 3, {"one\r", "two"}},
    };
    for (const Case &c : cases) {
        ScratchDir dir;
        std::string path = dir / "info";
        trinst_test::writeFile(path, c.text);
        EXPECT_EQ(c.entries, trinst::ReadUserInfo(path.c_str(), c.count)) << c.text.substr(0, 20);
    }
}
