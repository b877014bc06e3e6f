// The preferences migration's folder scan: which sub-folders are found and
// in what order, which of them hold preferences, the string lists and the
// file tests they are built on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "MigrationTools.h"
#include "test_util.h"

namespace {

using trinst_test::ScratchDir;
using trinst_test::writeFile;

// Collects texts up to the first node whose pString is null, which is the list's end node; that
// node must exist and have no successor. A list "a", "b" plus end node gives {"a", "b"}; a null
// list gives nothing and fails the first check.
std::vector<std::string> texts(const StringList *list)
{
    std::vector<std::string> out;
    const StringList *node = list;
    for (; node != nullptr && node->pString != nullptr; node = node->pNext)
        out.push_back(node->pString);
    // Every list ends in an end node.
    EXPECT_NE(nullptr, node);
    if (node != nullptr) {
        EXPECT_EQ(nullptr, node->pNext);
    }
    return out;
}

void mkdirs(const std::string &path)
{
    // The path is single-quoted for the shell so spaces pass through. A failed ASSERT here returns
    // only from this helper, not from the calling test.
    ASSERT_EQ(0, std::system(("mkdir -p '" + path + "'").c_str())) << path;
}

void marker(const std::string &folder)
{
    // The cpm.cpm file under Data/Preferences is what the tests below treat as a folder holding
    // preferences.
    mkdirs(folder + "/Data/Preferences");
    writeFile(folder + "/Data/Preferences/cpm.cpm", "prefs\n");
}

// alpha, gamma and .hidden hold the marker; beta none; delta a folder in its
// place; link leads to alpha, broken nowhere; zeta is a file; the long name
// makes paths of more than 255 characters.
struct Scan {
    ScratchDir dir;
    std::string top = dir / "Trevalis";
    // With the scratch prefix plus "/Data/Preferences/cpm.cpm", paths under this 200-character
    // name exceed 255 characters.
    std::string longName = std::string(200, 'l');
    Scan()
    {
        for (const char *name : {"alpha", "beta", "gamma", ".hidden"})
            mkdirs(top + "/" + name);
        for (const char *name : {"alpha", "gamma", ".hidden"})
            marker(top + "/" + name);
        // mkdir -p makes cpm.cpm itself a directory, so the marker path exists but is no file.
        // delta is found by the scan yet dropped as a preferences folder.
        mkdirs(top + "/delta/Data/Preferences/cpm.cpm");
        marker(top + "/" + longName);
        writeFile(top + "/zeta", "not a folder\n");
        // link points at a folder and so is scanned like one. broken dangles and is left out, as
        // is zeta, a plain file.
        EXPECT_EQ(0, symlink((top + "/alpha").c_str(), (top + "/link").c_str()));
        EXPECT_EQ(0, symlink((top + "/none").c_str(), (top + "/broken").c_str()));
    }
    std::string at(const std::string &name) const { return top + "/" + name; }
};

TEST(FolderScan, SubFoldersInReverseAlphabeticalOrder)
{
    Scan s;
    // Names compare byte by byte, descending. The long name beats "link" because its second byte
    // 'l' exceeds 'i'. ".hidden" comes last because '.' sorts below letters. Each entry is top +
    // "/" + name.
    EXPECT_EQ((std::vector<std::string>{s.at(s.longName), s.at("link"), s.at("gamma"),
                                        s.at("delta"), s.at("beta"), s.at("alpha"),
                                        s.at(".hidden")}),
              texts(FindAllDirs(s.top.c_str())));
}

TEST(FolderScan, PreferenceFoldersKeepTheScansOrder)
{
    Scan s;
    // beta (no marker) and delta (marker is a folder) drop out. The rest keep the scan's order,
    // link included through its target.
    EXPECT_EQ((std::vector<std::string>{s.at(s.longName), s.at("link"), s.at("gamma"),
                                        s.at("alpha"), s.at(".hidden")}),
              texts(FindPreferencesDirs(FindAllDirs(s.top.c_str()))));
    // The list's own texts: a folder given by hand is taken as it is.
    StringList *given = CreateStringList();
    // InsertStringList returns the new end node, so chaining appends: beta then gamma. Only gamma
    // holds a marker.
    InsertStringList(InsertStringList(given, (s.top + "/beta").c_str()), s.at("gamma").c_str());
    EXPECT_EQ(std::vector<std::string>{s.at("gamma")}, texts(FindPreferencesDirs(given)));
}

TEST(FolderScan, NothingToReadGivesTheEmptyList)
{
    Scan s;
    // A missing path, a file and a dangling link all give a lone end node, never null.
    for (const std::string &folder : {s.at("missing"), s.at("zeta"), s.at("broken")})
        EXPECT_EQ(std::vector<std::string>{}, texts(FindAllDirs(folder.c_str()))) << folder;
    EXPECT_EQ(std::vector<std::string>{}, texts(FindAllDirs(nullptr)));
    EXPECT_EQ(std::vector<std::string>{}, texts(FindPreferencesDirs(nullptr)));
    EXPECT_EQ(std::vector<std::string>{}, texts(FindPreferencesDirs(CreateStringList())));
    FreeStringList();
}

// Inserting at a node puts the text there and moves what it held one on;
// at the end node that appends.
TEST(StringList, InsertAtANodeAndAtTheEnd)
{
    StringList *list = CreateStringList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(std::vector<std::string>{}, texts(list));
    // The list starts as its end node alone, so inserting there appends and returns the new end
    // node.
    StringList *end = InsertStringList(list, "a");
    ASSERT_NE(nullptr, end);
    end = InsertStringList(end, "c");
    ASSERT_NE(nullptr, end);
    EXPECT_EQ(nullptr, end->pString);
    std::string text = "b";
    // Inserting at the head shifts "a" one node on and returns that node.
    StringList *moved = InsertStringList(list, text.c_str());
    text = "changed";  // the list holds copies
    ASSERT_NE(nullptr, moved);
    EXPECT_STREQ("a", moved->pString);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), texts(list));
    // A null list or null text returns null and leaves the list as it was.
    EXPECT_EQ(nullptr, InsertStringList(nullptr, "x"));
    EXPECT_EQ(nullptr, InsertStringList(list, nullptr));
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), texts(list));
}

TEST(FileTests, ModeFileAndFolderThroughLinks)
{
    ScratchDir dir;
    writeFile(dir / "file", "x");
    ASSERT_EQ(0, chmod((dir / "file").c_str(), 0640));
    mkdirs(dir / "folder");
    ASSERT_EQ(0, symlink((dir / "file").c_str(), (dir / "to-file").c_str()));
    ASSERT_EQ(0, symlink((dir / "folder").c_str(), (dir / "to-folder").c_str()));
    ASSERT_EQ(0, symlink((dir / "none").c_str(), (dir / "broken").c_str()));
    const struct {
        const char *name;
        int exists, file, folder;
    } cases[] = {
        {"file", 1, 1, 0},    {"folder", 1, 0, 1}, {"to-file", 1, 1, 0},
        {"to-folder", 1, 0, 1}, {"broken", 0, 0, 0}, {"none", 0, 0, 0},
    };
    // to-file and to-folder show links are followed; broken and none both count as absent.
    for (const auto &c : cases) {
        std::string path = dir / c.name;
        mode_t mode = 0;
        EXPECT_EQ(c.exists, GetNodeMode(path.c_str(), &mode)) << c.name;
        EXPECT_EQ(c.file, IsFileExist(path.c_str())) << c.name;
        EXPECT_EQ(c.folder, IsDirExist(path.c_str())) << c.name;
        struct stat st;
        // stat follows links, so the mode for to-file must be the target's 0640 file mode, not the
        // link's.
        if (c.exists && stat(path.c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode, mode) << c.name;
        }
    }
    mode_t mode = 0;
    // With no place to store the mode, even an existing file gives 0.
    EXPECT_EQ(0, GetNodeMode((dir / "file").c_str(), nullptr));
    EXPECT_EQ(0, GetNodeMode(nullptr, &mode));
    EXPECT_EQ(0, IsFileExist(nullptr));
    EXPECT_EQ(0, IsDirExist(nullptr));
}

std::string absolute(const char *path)
{
    char *result = _GetAbsolutPath(path);
    std::string text = result != nullptr ? result : "(null)";
    std::free(result);
    return text;
}

TEST(AbsolutePath, RelativePathsJoinTheWorkingDirectory)
{
    ScratchDir dir;
    char saved[4097];
    ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
    mkdirs(dir / "work/gone");
    ASSERT_EQ(0, chdir((dir / "work").c_str()));
    char cwd[4097];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    EXPECT_EQ("/abs/path/", absolute("/abs/path/"));
    // With cwd /s/work, "rel/x" becomes /s/work/rel/x. An empty path gives the cwd plus a trailing
    // "/".
    EXPECT_EQ(std::string(cwd) + "/rel/x", absolute("rel/x"));
    EXPECT_EQ(std::string(cwd) + "/", absolute(""));
    EXPECT_EQ("(null)", absolute(nullptr));
    // A working directory that is gone: no relative path can be made.
    ASSERT_EQ(0, chdir("gone"));
    ASSERT_EQ(0, rmdir((dir / "work/gone").c_str()));
    EXPECT_EQ("(null)", absolute("rel"));
    EXPECT_EQ("/abs", absolute("/abs"));
    // Restores the starting folder so later tests run where they began.
    ASSERT_EQ(0, chdir(saved));
}

TEST(HomeDirectory, CopyOfHomeOrNull)
{
    const char *home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string saved = home != nullptr ? home : "";
    setenv("HOME", "/home/someone", 1);
    char *copy = GetHomeDirectory();
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("/home/someone", copy);
    std::free(copy);
    unsetenv("HOME");
    EXPECT_EQ(nullptr, GetHomeDirectory());
    // HOME is put back only if it was set before; an unset HOME stays unset.
    if (home != nullptr)
        setenv("HOME", saved.c_str(), 1);
}

}  // namespace
