// The installer context: product texts, composed directories, the source
// directory, the history file name, and the graphical return of the
// command line. The command line's exits are tested through the program
// (tests/cli/t1*).
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "TRinst.h"
#include "TRinstTestSupport.h"

using namespace trtest;

namespace {

// Each test gets its own setup from newSetup and installs it as the global CDInstPtr for the
// test's length. The TR_inst* accessors read through that global, while the Get* forms take the
// setup as an argument, so the tests check both forms.
struct Context : ::testing::Test {
    TR_instCDinst *setup = newSetup();
    void SetUp() override { CDInstPtr = setup; }
    void TearDown() override
    {
        // The global is cleared before the setup is freed, so it never points at freed memory
        // between tests.
        CDInstPtr = nullptr;
        TR_instFreeCDinst(setup);
    }
    // The old value is passed to free, so every field set here must hold heap text; a null value
    // leaves the field null, which is the unset case that several tests check.
    void set(char *&field, const char *value)
    {
        std::free(field);
        field = value ? strdup(value) : nullptr;
    }
};

std::string text(const char *s)
{
    // Building a std::string from a null pointer is undefined, so null becomes "<null>" and a null
    // result still compares and prints.
    return s ? s : "<null>";
}

// An unset name or version reads as "". So does any call without a setup, whether the setup
// argument is null or the global has been cleared.
TEST_F(Context, ProductTextsAreEmptyWhenUnset)
{
    EXPECT_STREQ("", TR_instGetProductName());
    EXPECT_STREQ("", TR_instGetProductVersion());
    set(setup->pProductName, "Foo");
    set(setup->pProductVersion, "3");
    EXPECT_STREQ("Foo", TR_instGetProductName());
    EXPECT_STREQ("3", GetProductVersion(setup));
    EXPECT_STREQ("", GetProductName(nullptr));
    EXPECT_STREQ("", GetProductVersion(nullptr));
    CDInstPtr = nullptr;
    EXPECT_STREQ("", TR_instGetProductName());
    EXPECT_STREQ("", TR_instGetProductVersion());
}

// Runs of slashes collapse and one trailing '/' is kept: "/usr//Apps/" and "Prod" give
// "/usr/Apps/Prod/". The common directory is "Trevalis" under the same root.
TEST_F(Context, DestinationsAreComposedWithSingleSlashes)
{
    set(setup->pInstallDirectory, "/usr//Apps/");
    set(setup->pProductDirectory, "Prod");
    EXPECT_EQ("/usr/Apps/Prod/", text(TR_instGetDestinationDirectory()));
    EXPECT_EQ("/usr/Apps/", text(TR_instGetRootDestinationDirectory()));
    EXPECT_EQ("/usr/Apps/Trevalis/", text(TR_instGetCommonDestinationDirectory()));
    EXPECT_EQ("/usr/Apps/Prod/", text(GetDestinationDirectory(setup)));
    EXPECT_EQ("/usr/Apps/", text(GetRootDestinationDirectory(setup)));

    // Each accessor composes anew: callers always see the current root.
    set(setup->pInstallDirectory, "rel");
    EXPECT_EQ("rel/Prod/", text(TR_instGetDestinationDirectory()));
}

TEST_F(Context, UnsetPartsGiveNoDestination)
{
    set(setup->pProductDirectory, "Prod");
    // A null root and an empty root are both unset, so all five accessors give null for each.
    for (const char *root : {static_cast<const char *>(nullptr), ""}) {
        set(setup->pInstallDirectory, root);
        EXPECT_EQ(nullptr, TR_instGetDestinationDirectory());
        EXPECT_EQ(nullptr, TR_instGetRootDestinationDirectory());
        EXPECT_EQ(nullptr, TR_instGetCommonDestinationDirectory());
        EXPECT_EQ(nullptr, GetDestinationDirectory(setup));
        EXPECT_EQ(nullptr, GetRootDestinationDirectory(setup));
    }
    set(setup->pInstallDirectory, "/opt");
    set(setup->pProductDirectory, nullptr);
    EXPECT_EQ(nullptr, TR_instGetDestinationDirectory());
    EXPECT_EQ(nullptr, GetDestinationDirectory(setup));
    EXPECT_EQ("/opt/", text(TR_instGetRootDestinationDirectory()));
    EXPECT_EQ(nullptr, GetRootDestinationDirectory(nullptr));
    EXPECT_EQ(nullptr, GetDestinationDirectory(nullptr));
    CDInstPtr = nullptr;
    EXPECT_EQ(nullptr, TR_instGetRootDestinationDirectory());
    EXPECT_EQ(nullptr, TR_instGetDestinationDirectory());
    EXPECT_EQ(nullptr, TR_instGetCommonDestinationDirectory());
}

// The root is 1 + 4094 = 4095 characters, so the root with its '/' is 4096 and is accepted. Adding
// "P/" or "Trevalis/" goes past the limit and gives null, and one more root character gives 4097,
// which is refused.
TEST_F(Context, OverlongDirectoriesAreRefusedNotCut)
{
    // The root and a trailing '/' fill the 4096 characters exactly.
    std::string root = "/" + std::string(4094, 'r');
    set(setup->pInstallDirectory, root.c_str());
    set(setup->pProductDirectory, "P");
    EXPECT_EQ(root + "/", text(TR_instGetRootDestinationDirectory()));
    EXPECT_EQ(nullptr, TR_instGetDestinationDirectory());
    EXPECT_EQ(nullptr, TR_instGetCommonDestinationDirectory());
    set(setup->pInstallDirectory, (root + "x").c_str());
    EXPECT_EQ(nullptr, TR_instGetRootDestinationDirectory());
    // Collapsed slashes count, not the raw text.
    set(setup->pInstallDirectory, (root + "//////").c_str());
    // Six trailing slashes collapse to one, so the length is still 4096 and the root is accepted.
    EXPECT_EQ(root + "/", text(GetRootDestinationDirectory(setup)));
}

// The name is '.' + name + ".his". A set pHistoryFile takes the place of the product name even
// when it is empty, so "" gives "..his" again while pProductName is still "Foo".
TEST_F(Context, HistoryFileName)
{
    EXPECT_STREQ("..his", TR_instGetHistoryFile());
    set(setup->pProductName, "Foo");
    EXPECT_STREQ(".Foo.his", TR_instGetHistoryFile());
    set(setup->pHistoryFile, "example");
    EXPECT_STREQ(".example.his", TR_instGetHistoryFile());
    set(setup->pHistoryFile, "");
    EXPECT_STREQ("..his", TR_instGetHistoryFile());
}

TEST_F(Context, SourceDirectoryIsStoredAsGivenAndReadResolved)
{
    ScratchDir dir;
    ASSERT_EQ(0, mkdir((dir / "src").c_str(), 0755));
    char real[PATH_MAX];
    // The scratch folder's path is resolved first, because the stored and read values are compared
    // against its resolved form.
    ASSERT_NE(nullptr, realpath(dir.path().c_str(), real));
    std::string base = real;

    // The working directory is changed so that the relative "src" resolves inside the scratch
    // folder; on setting, it is stored as an absolute path.
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    char *stored = TR_instSetSourceDirectory("src");
    EXPECT_EQ(base + "/src", text(stored));
    EXPECT_EQ(stored, setup->pSourceDirectory);

    std::string doubled = base + "//src//";
    // An absolute path is kept as given, doubled slashes and all; only the getters resolve it.
    EXPECT_EQ(doubled, text(TR_instSetSourceDirectory(doubled.c_str())));
    EXPECT_EQ(base + "/src", text(TR_instGetSourceDirectory()));
    EXPECT_EQ(base + "/src", text(GetSourceDirectory(setup)));

    // Not resolvable: the running directory (empty before the command line).
    TR_instSetSourceDirectory("/no/such/dir");
    EXPECT_EQ(text(TR_instGetRunningDirectory()), text(TR_instGetSourceDirectory()));
    EXPECT_EQ(nullptr, GetSourceDirectory(nullptr));
    CDInstPtr = nullptr;
    EXPECT_EQ(nullptr, TR_instGetSourceDirectory());
}

// Each EXPECT_EXIT runs its call in a child process, so the exits leave this process and its setup
// intact.
TEST_F(Context, SettingTheSourceDirectoryFailsFatally)
{
    EXPECT_EXIT(TR_instSetSourceDirectory(""), ::testing::ExitedWithCode(1),
                "^Internal error \\(input\\) while setting source directory\n$");
    EXPECT_EXIT(TR_instSetSourceDirectory(nullptr), ::testing::ExitedWithCode(1),
                "Internal error \\(input\\)");
    // Unlike an absolute path, a relative path must resolve while it is being set, or the program
    // exits with the realpath error.
    EXPECT_EXIT(TR_instSetSourceDirectory("no/such/relative"), ::testing::ExitedWithCode(1),
                "^Internal error \\(realpath\\) while setting source directory\n$");
    CDInstPtr = nullptr;
    // Without a global setup, even a path that exists fails as bad input.
    EXPECT_EXIT(TR_instSetSourceDirectory("/tmp"), ::testing::ExitedWithCode(1),
                "Internal error \\(input\\)");
}

TEST(CommandLine, GraphicalRunReturnsBothTexts)
{
    setenv("TRINST_NOROOT", "", 1);  // the empty value lifts the root check too
    ScratchDir dir;
    char real[PATH_MAX];
    ASSERT_NE(nullptr, realpath(dir.path().c_str(), real));
    std::string program = dir / "bin/setup";
    ASSERT_EQ(0, mkdir((dir / "bin").c_str(), 0755));
    // Only the program's path matters: the setup description is looked for beside it as
    // bin/cdinst.dat.
    writeFile(program, "");

    EXPECT_STREQ(".", TR_instGetCdinstDirectory());
    char *args[] = {&program[0], const_cast<char *>("-dest"), const_cast<char *>("/opt"),
                    const_cast<char *>("-noroot"), nullptr};
    char *setupPath = nullptr, *destination = nullptr;
    // argc counts the four arguments, not the closing null.
    ASSERT_EQ(0, TR_instProcessArgs(4, args, &setupPath, &destination));
    EXPECT_EQ(dir / "bin/cdinst.dat", text(setupPath));
    EXPECT_EQ("/opt", text(destination));
    EXPECT_EQ(1, TR_instDestinationGiven());
    // The running directory is resolved, while the cdinst directory keeps the unresolved form of
    // the program's path.
    EXPECT_EQ(std::string(real) + "/bin/", text(TR_instGetRunningDirectory()));
    EXPECT_EQ(dir / "bin/", text(TR_instGetCdinstDirectory()));
    std::free(setupPath);
    std::free(destination);

    // -from fixes the setup path and its directory; a later -dest wins.
    char *fromArgs[] = {&program[0], const_cast<char *>("-from"),
                        const_cast<char *>("/media/cd/cdinst.dat"), const_cast<char *>("-dest"),
                        const_cast<char *>("/a"), const_cast<char *>("-dest"),
                        const_cast<char *>("/b"), nullptr};
    ASSERT_EQ(0, TR_instProcessArgs(7, fromArgs, &setupPath, &destination));
    EXPECT_EQ("/media/cd/cdinst.dat", text(setupPath));
    EXPECT_EQ("/b", text(destination));
    EXPECT_EQ("/media/cd/", text(TR_instGetCdinstDirectory()));
    std::free(setupPath);
    std::free(destination);

    // Without -dest: the default root.
    char *plain[] = {&program[0], nullptr};
    ASSERT_EQ(0, TR_instProcessArgs(1, plain, &setupPath, &destination));
    // Without -dest the destination is the default "/usr/Trevalis/" and DestinationGiven reports
    // 0.
    EXPECT_EQ("/usr/Trevalis/", text(destination));
    EXPECT_EQ(0, TR_instDestinationGiven());
    std::free(setupPath);
    std::free(destination);
}

// The history file and the toolchest line are line-based: a path holding a
// newline is refused at start.
TEST(CommandLine, PathsHoldingANewlineAreRefused)
{
    // The root check is back on here, and -noroot in each case's arguments lifts it.
    unsetenv("TRINST_NOROOT");
    char program[] = "/bin/sh";
    struct Case {
        const char *option, *value, *message;
    } cases[] = {
        {"-dest", "/opt/a\nb", "^Error: the destination holds a newline\n$"},
        {"-from", "/media/c\nd/cdinst.dat", "^Error: the setup description path holds a newline\n$"},
    };
    for (const Case &c : cases) {
        char *args[] = {program, const_cast<char *>(c.option), const_cast<char *>(c.value),
                        const_cast<char *>("-noroot"), nullptr};
        char *setupPath = nullptr, *destination = nullptr;
        // The message is matched whole, from '^' to '$', so each option must report its own error
        // and nothing else.
        EXPECT_EXIT(TR_instProcessArgs(4, args, &setupPath, &destination),
                    ::testing::ExitedWithCode(1), c.message);
    }
}

TEST(CommandLine, OverlongFromDirectoryIsReportedAndKeepsTheOldOne)
{
    // The directory part alone is 4201 characters, past the 4096 that a directory may hold.
    std::string from = "/" + std::string(4200, 'f') + "/cdinst.dat";
    setenv("TRINST_NOROOT", "", 1);
    char program[] = "/bin/sh";
    char *args[] = {program, const_cast<char *>("-from"), &from[0], nullptr};
    char *setupPath = nullptr, *destination = nullptr;
    testing::internal::CaptureStderr();
    // The overlong directory is reported on stderr but does not end the run: the call returns 0,
    // the full setup path is still handed back, and the cdinst directory stays ".".
    ASSERT_EQ(0, TR_instProcessArgs(3, args, &setupPath, &destination));
    EXPECT_EQ("Error: TR_instSetCdinstDirectory fatal error\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(from, text(setupPath));
    EXPECT_STREQ(".", TR_instGetCdinstDirectory());
    std::free(setupPath);
    std::free(destination);
}

}  // namespace
