// The folders an archive holds as entries, read from archives that the
// system's tar makes in each of its formats, fed whole and byte by byte.
#include "TRinstTarFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TRinstFileOper_testutil.h"

using opstest::Scratch;
using opstest::readFile;

namespace {

// Folder names longer than a header's name field (100 bytes): one that
// POSIX ustar splits into its prefix and name fields, one that is longer
// than both.
const std::string kSplit = "p/" + std::string(60, 'p') + "/" + std::string(60, 'q');
const std::string kLong = "q/" + std::string(120, 'd') + "/" + std::string(140, 'e');

std::vector<std::string> Folders(const trinst::TarFolders &folders)
{
    std::vector<std::string> names;
    const std::string text = folders.text();
    for (size_t i = 0; i < text.size(); i = text.find('\0', i) + 1)
        names.push_back(text.substr(i, text.find('\0', i) - i));
    return names;
}

}  // namespace

TEST(TarFolders, FoldersOfEveryFormatWholeAndInPieces)
{
    Scratch s;
    const std::string stage = s / "stage";
    // Members: the folder itself ("./"), folders with and without an entry
    // of their own, files, links and a hard link.
    ASSERT_EQ(0, system(("mkdir -p '" + stage + "/a/b' '" + stage + "/x/y' '" + stage + "/" + kLong +
                         "' '" + stage + "/" + kSplit + "' && cd '" + stage +
                         "' && echo 1 > a/f && echo 2 > x/y/g && ln a/f a/h && ln -s f a/s")
                            .c_str()));
    const std::string members = "./ a a/b a/f a/h a/s x/y/g";
    struct Case {
        const char *format;
        bool split, long_;  // whether the format has room for the name
    } cases[] = {{"gnu", true, true}, {"posix", true, true}, {"ustar", true, false}, {"v7", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const std::string archive = s / c.format;
        std::vector<std::string> want = {"", "a", "a/b"};
        std::string names = members;
        if (c.split) {
            names += " '" + kSplit + "'";
            want.push_back(kSplit);
        }
        if (c.long_) {
            names += " '" + kLong + "'";
            want.push_back(kLong);
        }
        ASSERT_EQ(0, system(("cd '" + stage + "' && tar --format=" + c.format +
                             " --no-recursion -cf '" + archive + "' " + names +
                             " && head -c 30000 /dev/urandom >> '" + archive + "'")
                                .c_str()));
        const std::string bytes = readFile(archive);
        trinst::TarFolders whole, pieces;
        whole.feed(bytes.data(), bytes.size());
        for (char b : bytes) pieces.feed(&b, 1);
        EXPECT_EQ(want, Folders(whole));
        EXPECT_EQ(want, Folders(pieces));
        // The random bytes after the archive's end are not read as headers.
        EXPECT_TRUE(whole.ended());
        trinst::TarFolders handed;
        handed.take(whole.text());
        EXPECT_EQ(want, Folders(handed));
        EXPECT_FALSE(handed.holds("x"));
        EXPECT_FALSE(handed.holds("a/f"));
    }
}

// A GNU sparse file of many holes carries its map on in extension blocks
// after its header: the members after it are read all the same.
TEST(TarFolders, MembersAfterASparseFileWithExtensionBlocks)
{
    Scratch s;
    const std::string stage = s / "stage", archive = s / "sparse.tar";
    ASSERT_EQ(0, system(("mkdir -p '" + stage + "/after/sub' && cd '" + stage +
                         "' && truncate -s 10M sp && for i in $(seq 0 30); do printf x | dd of=sp "
                         "bs=1 seek=$((i * 300000)) conv=notrunc status=none; done && tar "
                         "--format=gnu --sparse --no-recursion -cf '" + archive +
                         "' sp after after/sub")
                            .c_str()));
    const std::string bytes = readFile(archive);
    ASSERT_GT(bytes.size(), 2048u);
    ASSERT_EQ('S', bytes[156]);
    ASSERT_NE(0, bytes[482]);  // extension blocks follow
    trinst::TarFolders whole, pieces;
    whole.feed(bytes.data(), bytes.size());
    for (char b : bytes) pieces.feed(&b, 1);
    const std::vector<std::string> want = {"after", "after/sub"};
    EXPECT_EQ(want, Folders(whole));
    EXPECT_EQ(want, Folders(pieces));
    EXPECT_TRUE(whole.ended());
}

TEST(TarFolders, NamesAsTarExtractsThem)
{
    struct Case {
        const char *name;
        bool extracted;
        const char *rel;
    } cases[] = {
        {"./", true, ""},          {"a/", true, "a"},          {"./a/./b//", true, "a/b"},
        {"/abs/d/", true, "abs/d"}, {"//x", true, "x"},        {"../x/", false, ""},
        {"a/../b", false, ""},     {"a/..", false, ""},        {"a/..b/", true, "a/..b"},
    };
    for (const Case &c : cases) {
        std::string rel = "unchanged";
        EXPECT_EQ(c.extracted, trinst::TarFolders::ExtractedName(c.name, &rel)) << c.name;
        if (c.extracted) {
            EXPECT_EQ(c.rel, rel) << c.name;
        }
    }
}
