#include "TRinstLogfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "TRinstFileUtils.h"
#include "mode_refusal.h"
#include "test_util.h"

using trinst_test::exists;
using trinst_test::readFile;
using trinst_test::writeFile;
using trinst_test::ScratchDir;

namespace {

// Every test runs in a process of its own, so the log path starts unset.
TEST(Logfile, NothingIsWrittenBeforeSetUp)
{
    EXPECT_EQ(TR_instOpenLogfile(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TR_instUpdateLogfile("text\n"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TR_instUpdateLogfile(nullptr), -1);
    EXPECT_EQ(TR_instInitLogfile(nullptr), -1);
    EXPECT_EQ(TR_instInitLogfile(""), -1);
    EXPECT_EQ(TR_instOpenLogfile(), nullptr);
}

// A new log is never writable by group or others, also under umask 000 on
// a file system that refuses every mode change.
TEST(Logfile, ANewLogIsNeverWritableByOthers)
{
    ScratchDir dir;
    const std::string log = dir / "setup.log";
    mode_t saved = umask(0);
    {
        trinst_test::RefusedModeChanges refused;
        EXPECT_EQ(TR_instInitLogfile(log.c_str()), 0);
    }
    umask(saved);
    struct stat st;
    ASSERT_EQ(0, stat(log.c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 07777);
}

TEST(Logfile, BannersOfTwoRunsStayInOrder)
{
    ScratchDir dir;
    const std::string log = dir / "setup.log";
    ASSERT_EQ(TR_instInitLogfileAndTimeStamp(log.c_str()), 0);
    EXPECT_EQ(TR_instUpdateLogfile("%s %d\n", "first run", 1), 0);
    ASSERT_EQ(TR_instInitLogfileAndTimeStamp(log.c_str()), 0);
    EXPECT_EQ(TR_instUpdateLogfile("second run\n"), 0);

    const std::string banner = R"(\n>>>>>>> SETUP Log File created on \d{4}-\d{2}-\d{2}-\d{2}h\d{2} <<<<<<<\n)"
                               "Starting Installation\n";
    EXPECT_TRUE(std::regex_match(readFile(log), std::regex(banner + "first run 1\n" + banner + "second run\n")))
        << readFile(log);

    FILE *fp = TR_instOpenLogfile();
    ASSERT_NE(fp, nullptr);
    std::fputs("by the caller\n", fp);
    std::fclose(fp);
    const std::string text = readFile(log);
    EXPECT_EQ(text.substr(text.size() - 14), "by the caller\n");
}

TEST(Logfile, AnUnopenableLogReportsEveryAppend)
{
    ScratchDir dir;
    const std::string log = dir / "no-such-dir/setup.log";
    EXPECT_EQ(TR_instInitLogfileAndTimeStamp(log.c_str()), -1);
    EXPECT_FALSE(exists(log));
    const std::string message = "Error: (TR_instUpdateLogfile) can't open '" + log + "'\n";
    for (int i = 0; i < 2; ++i) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(TR_instUpdateLogfile("line\n"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    }
    // The path stays set: once the directory exists the appends arrive.
    ASSERT_EQ(mkdir((dir / "no-such-dir").c_str(), 0755), 0);
    EXPECT_EQ(TR_instUpdateLogfile("late\n"), 0);
    EXPECT_EQ(readFile(log), "late\n");
}

TEST(Logfile, OverLongPathIsRefused)
{
    const std::string longPath = "/tmp/" + std::string(TR_PATH_MAX, 'l');
    EXPECT_EQ(TR_instInitLogfile(longPath.c_str()), -1);
    EXPECT_EQ(TR_instOpenLogfile(), nullptr);
}

// The log lies in the destination: a link or a second name of another file
// planted there, before the run or between two appends, is replaced by a
// log of its own and what it named keeps what it held; a FIFO is refused at
// once instead of holding the run.
TEST(Logfile, ALinkInPlaceOfTheLogIsReplacedAndAFifoRefused)
{
    ScratchDir dir;
    const std::string victim = dir / "victim";
    const std::string log = dir / "setup.log";
    writeFile(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);
    ASSERT_EQ(TR_instInitLogfileAndTimeStamp(log.c_str()), 0);
    EXPECT_NE(readFile(log).find("Starting Installation\n"), std::string::npos);

    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), log.c_str()), 0);
    EXPECT_EQ(TR_instUpdateLogfile("later\n"), 0);
    EXPECT_EQ(readFile(log), "later\n");
    EXPECT_EQ(readFile(victim), "precious");

    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_EQ(link(victim.c_str(), log.c_str()), 0);
    EXPECT_EQ(TR_instUpdateLogfile("a second name\n"), 0);
    EXPECT_EQ(readFile(log), "a second name\n");
    EXPECT_EQ(readFile(victim), "precious");

    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
    alarm(60);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TR_instUpdateLogfile("line\n"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: (TR_instUpdateLogfile) can't open '" + log + "'\n");
    EXPECT_EQ(TR_instInitLogfile(log.c_str()), -1);
    alarm(0);
}

// A log of another owner with one name reaches nobody else's file: the
// run's banner is appended to it and the banners of earlier runs stay, its
// owner too. Only a log with a second name gives way to a new one, whoever
// owns it, and the other name keeps what it held.
TEST(Logfile, AnotherOwnersLogIsAppendedToAndOnlyASecondNameReplaced)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    const uid_t kOtherUser = 65534;  // nobody
    const struct {
        const char *what;
        uid_t owner;
        bool secondName, appended;
    } cases[] = {
        {"the runner's", 0, false, true},
        {"another owner's", kOtherUser, false, true},
        {"the runner's with a second name", 0, true, false},
        {"another owner's with a second name", kOtherUser, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string log = dir / "setup.log", other = dir / "other";
        const std::string earlier = "the banner of an earlier run\n";
        writeFile(log, earlier);
        ASSERT_EQ(0, chown(log.c_str(), c.owner, c.owner));
        if (c.secondName) {
            ASSERT_EQ(0, link(log.c_str(), other.c_str()));
        }
        ASSERT_EQ(TR_instInitLogfileAndTimeStamp(log.c_str()), 0);
        EXPECT_EQ(TR_instUpdateLogfile("this run\n"), 0);
        const std::string text = readFile(log);
        EXPECT_EQ(c.appended, text.rfind(earlier, 0) == 0) << text;
        EXPECT_NE(text.find("Starting Installation\nthis run\n"), std::string::npos) << text;
        struct stat st;
        ASSERT_EQ(0, stat(log.c_str(), &st));
        EXPECT_EQ(1u, st.st_nlink);
        EXPECT_EQ(c.appended ? c.owner : 0, st.st_uid);
        if (c.secondName) {
            EXPECT_EQ(earlier, readFile(other));
        }
    }
}

// The parent and the installer child append to one log through streams of
// their own; each call's text lands whole at the end of the file.
TEST(Logfile, TwoProcessesAppendWithoutLosingLines)
{
    ScratchDir dir;
    const std::string log = dir / "shared.log";
    ASSERT_EQ(TR_instInitLogfile(log.c_str()), 0);
    const int lines = 500;
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const char *who = child == 0 ? "child" : "parent";
    for (int i = 0; i < lines; ++i)
        TR_instUpdateLogfile("%s line %d of this process, padded to be long enough to matter %0100d\n", who, i, 0);
    if (child == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::istringstream in(readFile(log));
    std::set<std::string> seen;
    const std::regex form(R"((child|parent) line \d+ of this process, padded to be long enough to matter 0{100})");
    int total = 0;
    for (std::string line; std::getline(in, line); ++total) {
        EXPECT_TRUE(std::regex_match(line, form)) << "interleaved or cut: " << line.substr(0, 80);
        seen.insert(line);
    }
    EXPECT_EQ(total, 2 * lines);
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * lines));
}

}  // namespace
