// The terminal reader: what each update line prints, and how lines are cut
// out of what arrives on the pipe.
#include "TRinstUpdateReader.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TRinstCommandLine.h"
#include "TRinstCommandLine_test_util.h"
#include "test_util.h"

using runtest::ReadText;

namespace {

struct Step {
    const char *line;    // nullptr: the reset
    const char *out;     // standard output it gives
    const char *err;     // standard error it gives
};

struct LineCase {
    const char *name;
    unsigned int total;
    std::vector<Step> steps;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProcessUpdate : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProcessUpdate, PrintsStatusAndErrors)
{
    const LineCase &c = GetParam();
    TR_instProcessUpdate(nullptr, 0);
    for (const Step &step : c.steps) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        TR_instProcessUpdate(step.line, c.total);
        EXPECT_EQ(step.out, testing::internal::GetCapturedStdout()) << c.name << ": " << step.line;
        EXPECT_EQ(step.err, testing::internal::GetCapturedStderr()) << c.name << ": " << step.line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reader, ProcessUpdate,
    ::testing::Values(
        LineCase{"progress lines add up",
                 200,
                 {{"+5 /m/a /d/a", "Status:  2.50%\r", ""},
                  {"+1 mkdir /d/x", "Status:  3.00%\r", ""},
                  {"+14", "Status: 10.00%\r", ""},
                  {"  +20 blanks first", "Status: 20.00%\r", ""}}},
        LineCase{"lines without a number repeat the status",
                 200,
                 {{"+10 a", "Status:  5.00%\r", ""},
                  {"# Installing files", "Status:  5.00%\r", ""},
                  {"#Log:a text for the log", "Status:  5.00%\r", ""},
                  {"Warning: (no display) can't add data to registry", "Status:  5.00%\r", ""},
                  {"/d/the second line of an error", "Status:  5.00%\r", ""}}},
        LineCase{"error lines go to standard error and leave the sum",
                 100,
                 {{"+50 a", "Status: 50.00%\r", ""},
                  {"-1 Copyfile can't create file /d/x", "", "Error: Copyfile can't create file /d/x\n"},
                  {"-1", "", "Error: \n"},
                  {"-7    blanks go", "", "Error: blanks go\n"},
                  {"+0 a", "Status: 50.00%\r", ""}}},
        LineCase{"every line that begins with '-' is an error line",
                 100,
                 {{"+50 a", "Status: 50.00%\r", ""},
                  {"-0 zero is no count", "", "Error: zero is no count\n"},
                  {"-x no number", "", "Error: x no number\n"},
                  {"- a blank first", "", "Error: a blank first\n"},
                  {"-", "", "Error: \n"},
                  {"+0 a", "Status: 50.00%\r", ""}}},
        LineCase{"a sum above the total shows more than 100",
                 10,
                 {{"+15 a", "Status:150.00%\r", ""}}},
        LineCase{"a total of 0 shows 100",
                 0,
                 {{"+15 a", "Status:100.00%\r", ""}, {"# Start installation", "Status:100.00%\r", ""}}},
        LineCase{"the reset starts the sum again, an empty line leaves it",
                 100,
                 {{"+40 a", "Status: 40.00%\r", ""},
                  {nullptr, "", ""},
                  {"+1 a", "Status:  1.00%\r", ""},
                  {"", "", ""},
                  {"+2 a", "Status:  3.00%\r", ""}}},
        LineCase{"runs of 2 GiB and more never show a negative figure",
                 3221225472u,
                 {{"+1073741824 a", "Status: 33.33%\r", ""},
                  {"+1610612736 b", "Status: 83.33%\r", ""},
                  {"+536870912 c", "Status:100.00%\r", ""},
                  {"+3221225472 d", "Status:200.00%\r", ""}}}),
    runtest::ByName());

// Only a line shown as an error marks the run failed.
TEST(ProcessUpdateOutcome, ErrorLinesMarkTheRunFailed)
{
    installError = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const char *line : {"+5 a b", "# Error", "#Log:-1 x", "", "Warning: (no display) x", "+0 -1"})
        TR_instProcessUpdate(line, 100);
    EXPECT_EQ(0, installError);
    TR_instProcessUpdate("-1 Error: adding rootkey=K keyname=N, keyvalue=V, value=X", 100);
    EXPECT_EQ(1, installError);
    TR_instProcessUpdate("+5 a b", 100);
    EXPECT_EQ(1, installError);
    installError = 0;
    TR_instProcessUpdate("-0 x", 100);
    EXPECT_EQ(1, installError);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

// Only the line with which the child's own end closes a run marks the run
// finished, and it is drawn for each run: the completion line, which a
// module may write too, marks nothing, nor does any line before a run (the
// whole runs show the mark of a run's own end line).
TEST(ProcessUpdateOutcome, TheCompletionLineAloneFinishesNothing)
{
    testing::internal::CaptureStdout();
    TR_instProcessUpdate(nullptr, 0);
    for (const char *line : {"# Installation completed", "# Run ended", "# Run ended ",
                             "# Run ended 00000000000000000000000000000000"}) {
        TR_instProcessUpdate(line, 100);
        EXPECT_EQ(0, TR_instIsRunEndLine(line)) << line;
    }
    EXPECT_EQ(0, TR_instUpdateCompleted());
    EXPECT_EQ(0, TR_instIsRunEndLine(nullptr));
    testing::internal::GetCapturedStdout();
}

// Runs the reader over a pipe whose writer is a child process, with standard
// output and error going to files; the writer gets the output file's path.
// The reader watches the writer as the run's child when watch is set.
class ReadPipe : public runtest::ScratchTest {
protected:
    template <typename Writer>
    int Run(unsigned int total, Writer writer, bool watch = false, int interrupt = -1)
    {
        int fds[2];
        EXPECT_EQ(0, pipe(fds));
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            _exit(writer(fds[1], out_));
        }
        close(fds[1]);
        int savedOut = dup(1), savedErr = dup(2);
        int outFd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errFd = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(outFd, 1);
        dup2(errFd, 2);
        TR_instProcessUpdate(nullptr, 0);
        int result = TR_instReadUpdatePipe(fds[0], total, watch ? pid : 0, interrupt);
        std::fflush(stdout);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
        close(outFd);
        close(errFd);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        writerStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    static void Write(int fd, const std::string &text)
    {
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
    }

    // In the writer: waits (at most 5 s) until the reader has printed text,
    // that is, has taken everything written before it.
    static bool Printed(const std::string &out, const std::string &text)
    {
        for (int i = 0; i < 500; i++) {
            if (ReadText(out).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string out_, err_;
    int writerStatus_ = -1;

    void SetUp() override
    {
        ScratchTest::SetUp();
        out_ = dir_ + "/out";
        err_ = dir_ + "/err";
    }
};

TEST_F(ReadPipe, LinesInOneReadAndLinesSplitAcrossReads)
{
    EXPECT_EQ(0, Run(100, [](int fd, const std::string &out) {
        Write(fd, "+10 a\n+20 b\n+3");
        // The line's start must have been read before its end is written.
        if (!Printed(out, "Status: 30.00%"))
            return 1;
        Write(fd, "0 c\n-1 broken\n+40 never ended");
        return 0;
    }));
    EXPECT_EQ(0, writerStatus_) << "the first read was never handled";
    EXPECT_EQ("Status: 10.00%\rStatus: 30.00%\rStatus: 60.00%\r", ReadText(out_));
    EXPECT_EQ("Error: broken\n", ReadText(err_));
}

// Every line already read is handled before the reader waits again: the
// writer holds the pipe open until the status of its second line shows.
TEST_F(ReadPipe, StatusDoesNotLagBehindTheChild)
{
    EXPECT_EQ(0, Run(100, [](int fd, const std::string &out) {
        Write(fd, "+10 a\n+20 b\n");
        if (!Printed(out, "Status: 30.00%"))
            return 1;
        Write(fd, "+1 c\n");
        return 0;
    }));
    EXPECT_EQ(0, writerStatus_) << "the second line waited for more input";
    EXPECT_EQ("Status: 10.00%\rStatus: 30.00%\rStatus: 31.00%\r", ReadText(out_));
}

// A line longer than the buffer is handled by its first 4094 characters;
// the rest of it does not become a line of its own, and the lines after it
// are read as usual.
TEST_F(ReadPipe, OverlongLineIsCutNotSplit)
{
    const std::string text(TR_UPDATE_LINE_MAX * 3, 'x');
    EXPECT_EQ(0, Run(100, [&](int fd, const std::string &) {
        Write(fd, "-1 " + text + "\n+5 " + text + "\n+7 after\n");
        return 0;
    }));
    EXPECT_EQ("Error: " + text.substr(0, TR_UPDATE_LINE_MAX - 2 - 3) + "\n", ReadText(err_));
    EXPECT_EQ("Status:  5.00%\rStatus: 12.00%\r", ReadText(out_));
}

// The longest line that arrives whole, and one character more.
TEST_F(ReadPipe, LongestWholeLine)
{
    const std::string whole(TR_UPDATE_LINE_MAX - 2 - 3, 'y');
    EXPECT_EQ(0, Run(100, [&](int fd, const std::string &) {
        Write(fd, "-1 " + whole + "\n-1 " + whole + "z\n+1 a\n");
        return 0;
    }));
    EXPECT_EQ("Error: " + whole + "\nError: " + whole + "\n", ReadText(err_));
    EXPECT_EQ("Status:  1.00%\r", ReadText(out_));
}

// A writer that ends without the run's end line while a process it started
// holds the pipe for a minute, silent or writing a line every 10 ms: the
// reader returns at once, every line the writer wrote before its end
// handled, and none of the holder's after that.
TEST_F(ReadPipe, ReturnsOnceTheWriterIsGoneThoughAnotherHoldsThePipe)
{
    for (bool chatty : {false, true}) {
        SCOPED_TRACE(chatty ? "chatty holder" : "silent holder");
        std::string holder = dir_ + "/holder";
        trinst_test::EndsSpawnedGroup spawned{holder};
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(0, Run(100, [&holder, chatty](int fd, const std::string &) {
            setpgid(0, 0);  // a group of its own, which the holder joins
            pid_t pid = fork();
            if (pid == 0) {
                for (int i = 0; i < 6000; i++) {
                    if (chatty)
                        Write(fd, "#Log: holder\n");
                    if (i == 2000)
                        Write(fd, "+50 after the writer\n");
                    usleep(10000);
                }
                _exit(0);
            }
            std::ofstream(holder) << pid;
            Write(fd, "+10 a\n");
            Write(fd, "-1 broken\n+20 b\n");
            return 0;
        }, true));
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 15);
        std::string out = ReadText(out_);
        size_t first = out.find("Status: 10.00%\r");
        EXPECT_NE(std::string::npos, first) << out;
        EXPECT_NE(std::string::npos, out.find("Status: 30.00%\r", first)) << out;
        EXPECT_EQ(std::string::npos, out.find("80.00%")) << out;
        EXPECT_EQ("Error: broken\n", ReadText(err_));
        EXPECT_EQ(0, TR_instUpdateCompleted());
    }
}

// A readable interrupt (a signal asked the process to end) ends the read
// at once while a process the writer started holds the pipe: what the pipe
// held was handled, and the run is to be broken off (1).
TEST_F(ReadPipe, AnInterruptEndsTheReadAtOnce)
{
    int interrupt[2];
    ASSERT_EQ(0, pipe(interrupt));
    std::string holder = dir_ + "/holder";
    trinst_test::EndsSpawnedGroup spawned{holder};
    auto start = std::chrono::steady_clock::now();
    int result = Run(100, [&](int fd, const std::string &out) {
        close(interrupt[0]);
        setpgid(0, 0);  // a group of its own, which the holder joins
        pid_t pid = fork();
        if (pid == 0) {
            sleep(60);
            _exit(0);
        }
        std::ofstream(holder) << pid;
        Write(fd, "+10 a\n");
        if (!Printed(out, "Status: 10.00%"))
            return 2;
        Write(interrupt[1], "x");
        return 0;
    }, false, interrupt[0]);
    auto took = std::chrono::steady_clock::now() - start;
    close(interrupt[0]);
    close(interrupt[1]);
    EXPECT_EQ(1, result);
    EXPECT_EQ(0, writerStatus_);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 30);
    EXPECT_EQ("Status: 10.00%\r", ReadText(out_));
    EXPECT_EQ(0, TR_instUpdateCompleted());
}

TEST_F(ReadPipe, FailsOnABadDescriptor)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    close(fds[1]);
    close(fds[0]);
    EXPECT_EQ(-1, TR_instReadUpdatePipe(fds[0], 100, 0, -1));
}

}  // namespace
