#include "TRinstFileUtils.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mode_refusal.h"
#include "test_util.h"

using trinst_test::ScratchDir;
using trinst_test::writeFile;

namespace {

struct Freer {
    void operator()(char *p) const { std::free(p); }
};
using Text = std::unique_ptr<char, Freer>;

// NULL shown as a text that no path can be, so EXPECT_EQ prints it.
std::string str(const Text &t) { return t ? std::string(t.get()) : std::string("<NULL>"); }

std::string cwdWithSlash()
{
    char buf[TR_PATH_MAX];
    EXPECT_NE(getcwd(buf, sizeof buf), nullptr);
    return std::string(buf) + "/";
}

struct DirBaseCase {
    std::string path, dirname, basename;
};

// A path the user gave is joined to the working folder once, at start:
// "." components go, ".." stays for the kernel to resolve (a lexical
// shortening would be wrong across a link), a trailing '/' stays.
TEST(PathParts, AbsolutePathJoinsTheWorkingFolder)
{
    char *cwd = getcwd(nullptr, 0);
    ASSERT_NE(nullptr, cwd);
    const std::string here = cwd;
    std::free(cwd);
    const std::string base = here == "/" ? "" : here;
    struct Case {
        const char *path;
        std::string expected;
    } cases[] = {
        {"/opt//x/", "/opt//x/"},  {"", ""},
        {"root", base + "/root"},  {"./cdinst.dat", base + "/cdinst.dat"},
        {".", here},               {"./", base + "/"},
        {"a/./b//c", base + "/a/b/c"}, {"../up/", base + "/../up/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, trinst::AbsolutePath(c.path)) << c.path;
}

TEST(PathParts, DirnameAndBasename)
{
    const std::string long4097(4097, 'a');
    const std::string long4096 = "/" + std::string(4095, 'b');
    const DirBaseCase cases[] = {
        {"", "./", ""},
        {"a", "./", "a"},
        {"a/", "./", ""},
        {"a/b", "a/", "b"},
        {"a/b/", "a/", ""},
        {"/usr", "/", "usr"},
        {"/usr/", "/", ""},
        {"/", "./", ""},
        {"//", "./", ""},
        {"//usr//lib//", "/usr/", ""},
        {"../x", "../", "x"},
        {long4097, "<NULL>", "<NULL>"},
        {long4096, "/", long4096.substr(1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("path [" + c.path.substr(0, 40) + "]");
        EXPECT_EQ(str(Text(TR_instDirname(c.path.c_str()))), c.dirname);
        EXPECT_EQ(str(Text(TR_instBasename(c.path.c_str()))), c.basename);
    }
    EXPECT_EQ(TR_instDirname(nullptr), nullptr);
    EXPECT_EQ(TR_instBasename(nullptr), nullptr);
}

TEST(PathParts, BuildPath)
{
    EXPECT_EQ(str(Text(TR_instBuildPath("/usr/", "local", "/bin/", nullptr))), "/usr/local/bin/");
    EXPECT_EQ(str(Text(TR_instBuildPath("a", "/b", nullptr))), "a/b");
    EXPECT_EQ(str(Text(TR_instBuildPath("", "a", nullptr))), "/a");
    EXPECT_EQ(str(Text(TR_instBuildPath("a", "", nullptr))), "a/");
    EXPECT_EQ(str(Text(TR_instBuildPath("", "", "", nullptr))), "/");
    EXPECT_EQ(str(Text(TR_instBuildPath("//a//b", nullptr))), "/a/b");
    EXPECT_EQ(TR_instBuildPath(nullptr, "a", nullptr), nullptr);
    // No length limit: parts far beyond the path buffers join whole.
    const std::string big(10000, 'x');
    EXPECT_EQ(str(Text(TR_instBuildPath(big.c_str(), big.c_str(), nullptr))), big + "/" + big);
}

TEST(PathParts, RemoveExtraSlash)
{
    char a[] = "a//b///c";
    EXPECT_EQ(TR_instRemoveExtraSlash(a), 0);
    EXPECT_STREQ(a, "a/b/c");
    char b[] = "///x///";
    EXPECT_EQ(TR_instRemoveExtraSlash(b), 0);
    EXPECT_STREQ(b, "/x/");
    char empty[] = "";
    EXPECT_EQ(TR_instRemoveExtraSlash(empty), 0);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(TR_instRemoveExtraSlash(nullptr), 1);
}

TEST(PathParts, RealPath)
{
    EXPECT_EQ(str(Text(TR_instGetRealPath("/usr/bin/ls"))), "/usr/bin/");
    EXPECT_EQ(str(Text(TR_instGetRealPath("somefile"))), cwdWithSlash());
    EXPECT_EQ(str(Text(TR_instGetRealPath("/usr/"))), "/");
    EXPECT_EQ(str(Text(TR_instGetRealPath("/"))), cwdWithSlash());

    ScratchDir dir;
    ASSERT_EQ(symlink("/usr/bin", (dir / "link").c_str()), 0);
    EXPECT_EQ(str(Text(TR_instGetRealPath((dir / "link/ls").c_str()))), "/usr/bin/");

    testing::internal::CaptureStderr();
    EXPECT_EQ(TR_instGetRealPath((dir / "missing/file").c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: can't obtain realpath of <" + (dir / "missing/") + ">\n");
}

TEST(PathParts, PartitionDirectory)
{
    ScratchDir dir;
    writeFile(dir / "file", "x");
    EXPECT_EQ(str(Text(TR_instGetPartitionDirectory((dir / "new/deeper/dir").c_str()))), dir.path() + "/");
    EXPECT_EQ(str(Text(TR_instGetPartitionDirectory(dir.path().c_str()))), dir.path());
    EXPECT_EQ(str(Text(TR_instGetPartitionDirectory((dir / "file").c_str()))), "<NULL>");
    EXPECT_EQ(str(Text(TR_instGetPartitionDirectory("no-such-x/no-such-y"))), "./");

    std::string cwd = cwdWithSlash();
    cwd.pop_back();
    EXPECT_EQ(str(Text(TR_instGetPartitionDirectory(nullptr))), cwd);
    EXPECT_EQ(str(Text(TR_instGetPartitionDirectory(""))), cwd);
    // A candidate beyond the path buffers ends the search.
    const std::string tooLong = "/no-such-" + std::string(5000, 'z') + "/x";
    EXPECT_EQ(TR_instGetPartitionDirectory(tooLong.c_str()), nullptr);
}

// Reads every logical line of a file's content, "<EOF>" marking the end.
std::vector<std::string> readLines(const std::string &content, int *counter = nullptr)
{
    ScratchDir dir;
    writeFile(dir / "in", content);
    FILE *fp = std::fopen((dir / "in").c_str(), "r");
    std::vector<std::string> lines;
    for (;;) {
        Text line(TR_instGetline(fp, counter));
        if (!line)
            break;
        lines.push_back(line.get());
    }
    std::fclose(fp);
    return lines;
}

TEST(Getline, LinesAndEndOfFile)
{
    using V = std::vector<std::string>;
    int counter = 0;
    EXPECT_EQ(readLines("a\n", &counter), (V{"a", ""}));
    EXPECT_EQ(counter, 2);
    counter = 0;
    EXPECT_EQ(readLines("a", &counter), (V{"a"}));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(readLines(""), (V{""}));
    EXPECT_EQ(readLines("x\r\n\n"), (V{"x\r", "", ""}));
    EXPECT_EQ(TR_instGetline(nullptr, nullptr), nullptr);
}

TEST(Getline, ContinuedLines)
{
    using V = std::vector<std::string>;
    int counter = 0;
    EXPECT_EQ(readLines("abc\\\ndef\nnext\n", &counter), (V{"abc def", "next", ""}));
    EXPECT_EQ(counter, 4);  // one per physical line, and the final empty read
    // Only the last character counts: the last of two backslashes continues.
    EXPECT_EQ(readLines("a\\\\\nb"), (V{"a\\ b"}));
    // A backslash on a last line without newline stays in the text.
    EXPECT_EQ(readLines("tail\\"), (V{"tail\\"}));
    // A continuation that meets the end of the file loses its line.
    EXPECT_EQ(readLines("first\nlost\\\n"), (V{"first"}));
}

TEST(Getline, LineLongerThanTheBuffer)
{
    const size_t chunk = 102399;
    const std::string longLine = std::string(chunk, 'x') + std::string(500, 'y');
    int counter = 0;
    auto lines = readLines(longLine + "\nshort\n", &counter);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], "short");
    EXPECT_EQ(counter, 4);  // the long line took two reads

    // A line longer than the buffer can itself be continued.
    const std::string big(200000, 'q');
    lines = readLines(big + "\\\nend\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], big + " end");
}

// A last line without a newline is never lost, whatever its length: also
// one that fills the buffer exactly once or twice, before the end is seen.
TEST(Getline, LastLineWithoutNewlineOfAnyLength)
{
    const size_t chunk = 102399;
    for (size_t length : {chunk - 1, chunk, chunk + 1, 2 * chunk, 2 * chunk + 1}) {
        const std::string last(length, 'z');
        auto lines = readLines("first\n" + last);
        ASSERT_EQ(lines.size(), 2u) << length;
        EXPECT_EQ(lines[1], last) << length;
        // The same as the continuation of a line.
        lines = readLines("abc\\\n" + last);
        ASSERT_EQ(lines.size(), 1u) << length;
        EXPECT_EQ(lines[0], "abc " + last) << length;
    }
}

// Runs body in a child whose address space can grow by little more than
// headroom bytes: how the child ended ("exit N" or "signal N").
std::string withMemoryCap(size_t headroom, const std::function<int()> &body)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        FILE *statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
            _exit(99);
        std::fclose(statm);
        rlim_t cap = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + headroom;
        struct rlimit rl = {cap, cap};
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(98);
        int rc = 97;  // an exception got out
        try {
            rc = body();
        } catch (...) {
        }
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                             : "signal " + std::to_string(WTERMSIG(status));
}

// The address sanitizer reserves more address space than any cap allows.
#if defined(__SANITIZE_ADDRESS__)
const bool addressSanitizer = true;
#elif defined(__has_feature)
const bool addressSanitizer = __has_feature(address_sanitizer);
#else
const bool addressSanitizer = false;
#endif

TEST(PathParts, ExhaustedMemoryGivesNull)
{
    if (addressSanitizer)
        GTEST_SKIP() << "the address sanitizer needs an unbounded address space";
    const std::string base(16u << 20, 'b');  // made before the cap
    EXPECT_EQ(withMemoryCap(4u << 20, [&] {
                  return TR_instBuildPath(base.c_str(), "part", nullptr) == nullptr ? 0 : 1;
              }),
              "exit 0");

    ScratchDir dir;
    writeFile(dir / "long", base + "\n");
    EXPECT_EQ(withMemoryCap(4u << 20, [&] {
                  FILE *fp = std::fopen((dir / "long").c_str(), "r");
                  return fp && TR_instGetline(fp, nullptr) == nullptr ? 0 : 1;
              }),
              "exit 0");
}

TEST(Files, ReadFileContent)
{
    ScratchDir dir;
    writeFile(dir / "empty", "");
    writeFile(dir / "data", std::string("ab\0cd\n", 6));
    EXPECT_EQ(str(Text(TR_instReadFileContent((dir / "empty").c_str()))), "");
    Text data(TR_instReadFileContent((dir / "data").c_str()));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::memcmp(data.get(), "ab\0cd\n", 7), 0);
    EXPECT_EQ(TR_instReadFileContent(dir.path().c_str()), nullptr);
    // Some file systems give a directory the size 0; its read still fails.
    struct stat st;
    ASSERT_EQ(stat("/proc/self/", &st), 0);
    ASSERT_EQ(st.st_size, 0);
    EXPECT_EQ(TR_instReadFileContent("/proc/self/"), nullptr);
    EXPECT_EQ(TR_instReadFileContent((dir / "missing").c_str()), nullptr);
    // A FIFO in place of the file is not waited on.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    alarm(60);
    EXPECT_EQ(TR_instReadFileContent((dir / "fifo").c_str()), nullptr);
    alarm(0);
    EXPECT_EQ(TR_instReadFileContent(""), nullptr);
    EXPECT_EQ(TR_instReadFileContent(nullptr), nullptr);
}

TEST(Files, NeedNewline)
{
    ScratchDir dir;
    struct {
        const char *content;
        int expected;
    } cases[] = {{"", 1}, {"abc", 1}, {"abc\n", 0}, {"\n", 0}};
    for (const auto &c : cases) {
        writeFile(dir / "f", c.content);
        FILE *fp = std::fopen((dir / "f").c_str(), "r");
        ASSERT_NE(fp, nullptr);
        std::fgetc(fp);
        long before = std::ftell(fp);
        EXPECT_EQ(TR_instNeedNewline(fp), c.expected) << "[" << c.content << "]";
        EXPECT_EQ(std::ftell(fp), before) << "position restored";
        std::fclose(fp);
    }
}

TEST(Files, SendUpdateWritesAndFlushesEachLine)
{
    TR_instSendUpdate(nullptr, "+%d %s\n", 1, "x");  // no stream: nothing, no crash
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);  // an unflushed line fails, not hangs
    FILE *w = fdopen(fds[1], "w");
    TR_instSendUpdate(w, "+%d %s %s\n", 10240, "/src/a", "/dst/a");
    // Flushed already: the bytes are in the pipe while the stream stays open.
    char buf[64] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "+10240 /src/a /dst/a\n");
    std::fclose(w);
    close(fds[0]);
}

// What lies where a file is to be written, and what an open for writing must
// do with it: only a regular file is written; a link, a second name of
// another file and a file of another owner are replaced when asked (a link
// is else refused); nothing else is touched or waited on. Every file
// written is the runner's, with one name.
TEST(Files, OpenForWriteReachesOnlyRegularFiles)
{
    ScratchDir dir;
    const std::string victim = dir / "victim";
    struct Case {
        const char *what;
        std::function<void(const std::string &)> plant;
        int replace;
        int expectedErrno;  // 0: opened and written
    } cases[] = {
        {"absent", [](const std::string &) {}, 0, 0},
        {"regular", [](const std::string &p) { writeFile(p, "old contents"); }, 0, 0},
        {"link, replaced", [&](const std::string &p) { ASSERT_EQ(symlink(victim.c_str(), p.c_str()), 0); }, 1, 0},
        {"link, refused", [&](const std::string &p) { ASSERT_EQ(symlink(victim.c_str(), p.c_str()), 0); }, 0, ELOOP},
        {"second name, replaced", [&](const std::string &p) { ASSERT_EQ(link(victim.c_str(), p.c_str()), 0); }, 1, 0},
        {"another owner's, replaced", [](const std::string &p) {
             writeFile(p, "theirs");
             if (geteuid() == 0) { ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0); }
         }, 1, 0},
        {"dangling link", [&](const std::string &p) { ASSERT_EQ(symlink((dir / "none").c_str(), p.c_str()), 0); }, 0, ELOOP},
        {"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, 1, ENXIO},
        {"directory", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, 1, EISDIR},
    };
    int n = 0;
    for (const auto &c : cases) {
        writeFile(victim, "precious");
        const std::string target = dir / ("t" + std::to_string(n++));
        c.plant(target);
        alarm(60);  // a FIFO must never hold the open
        errno = 0;
        int fd = TR_instOpenForWrite(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640, c.replace);
        alarm(0);
        if (c.expectedErrno == 0) {
            ASSERT_GE(fd, 0) << c.what << ": " << std::strerror(errno);
            EXPECT_EQ(write(fd, "new", 3), 3);
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.what;
            close(fd);
            struct stat st;
            ASSERT_EQ(lstat(target.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
            EXPECT_EQ(st.st_uid, geteuid()) << c.what;
            EXPECT_EQ(st.st_nlink, 1u) << c.what;
            EXPECT_EQ(trinst_test::readFile(target), "new") << c.what;
        } else {
            EXPECT_EQ(fd, -1) << c.what;
            EXPECT_EQ(errno, c.expectedErrno) << c.what;
        }
        EXPECT_EQ(trinst_test::readFile(victim), "precious") << c.what;
    }
}

TEST(Files, OpenForWriteRefusesDevicesAndKeepsStreamModes)
{
    ScratchDir dir;
    errno = 0;
    EXPECT_EQ(TR_instOpenForWrite("/dev/null", O_WRONLY | O_TRUNC, 0, 1), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(TR_instFopenForWrite("/dev/null", "a", 0), nullptr);
    EXPECT_EQ(TR_instFopenForWrite((dir / "x").c_str(), "rw", 0), nullptr);

    const std::string file = dir / "log";
    writeFile(file, "one\n");
    FILE *fp = TR_instFopenForWrite(file.c_str(), "a", 0);
    ASSERT_NE(fp, nullptr);
    std::fputs("two\n", fp);
    std::fclose(fp);
    EXPECT_EQ(trinst_test::readFile(file), "one\ntwo\n");
    fp = TR_instFopenForWrite(file.c_str(), "r+", 0);
    ASSERT_NE(fp, nullptr);
    std::fputs("ON", fp);
    std::fclose(fp);
    EXPECT_EQ(trinst_test::readFile(file), "ONe\ntwo\n");
    fp = TR_instFopenForWrite(file.c_str(), "w", 0);
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);
    EXPECT_EQ(trinst_test::readFile(file), "");
    EXPECT_EQ(TR_instFopenForWrite((dir / "absent").c_str(), "r+", 1), nullptr);
}

// A change of mode reaches only the regular file or directory at the path:
// a link there is refused and its target keeps its mode.
TEST(Files, ChmodNoFollowChangesOnlyRegularFilesAndDirectories)
{
    ScratchDir dir;
    const std::string victim = dir / "victim";
    struct Case {
        const char *what;
        std::function<void(const std::string &)> plant;
        int expectedErrno;  // 0: changed
    } cases[] = {
        {"regular", [](const std::string &p) { writeFile(p, "x"); chmod(p.c_str(), 0400); }, 0},
        {"directory", [](const std::string &p) { ASSERT_EQ(mkdir(p.c_str(), 0500), 0); }, 0},
        {"link", [&](const std::string &p) { ASSERT_EQ(symlink(victim.c_str(), p.c_str()), 0); }, ELOOP},
        {"dangling link", [&](const std::string &p) { ASSERT_EQ(symlink((dir / "none").c_str(), p.c_str()), 0); }, ELOOP},
        {"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0400), 0); }, ENXIO},
        {"absent", [](const std::string &) {}, ENOENT},
    };
    int n = 0;
    for (const auto &c : cases) {
        writeFile(victim, "precious");
        ASSERT_EQ(chmod(victim.c_str(), 0400), 0);
        const std::string target = dir / ("t" + std::to_string(n++));
        c.plant(target);
        alarm(60);  // a FIFO must never be opened
        errno = 0;
        int rc = TR_instChmodNoFollow(target.c_str(), 0077, 0250);
        alarm(0);
        struct stat st;
        if (c.expectedErrno == 0) {
            EXPECT_EQ(rc, 0) << c.what << ": " << std::strerror(errno);
            ASSERT_EQ(lstat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.what[0] == 'd' ? 0750u : 0650u) << c.what;
        } else {
            EXPECT_EQ(rc, -1) << c.what;
            EXPECT_EQ(errno, c.expectedErrno) << c.what;
        }
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0400u) << c.what;
    }
    EXPECT_EQ(TR_instChmodNoFollow("/dev/null", 0, 0), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(TR_instChmodNoFollow("", 0, 0), -1);
}

// The installer's own files lose the bits asked and gain those asked; the
// rest of their mode stays. A file that a hard link names elsewhere too
// keeps its own, and a refused change leaves the file as it was.
TEST(Files, SetOwnFileModeChangesOnlyAFileOfOneName)
{
    const struct {
        const char *what;
        mode_t before, clear, set;
        bool secondName, refused;
        int result, err;
        mode_t after;
    } cases[] = {
        {"writable by all", 0666, 022, 0, false, false, 0, 0, 0644},
        {"kept as made", 0640, 022, 0, false, false, 0, 0, 0640},
        {"an administrator's", 0600, 022, 0, false, false, 0, 0, 0600},
        {"exactly set", 0444, 07777, 0600, false, false, 0, 0, 0600},
        {"of two names", 0644, 07777, 0600, true, false, -1, EMLINK, 0644},
        {"refused", 0666, 022, 0, false, true, -1, EPERM, 0666},
        {"refused, nothing to change", 0640, 022, 0, false, true, 0, 0, 0640},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        const std::string own = dir / "own", second = dir / "second";
        writeFile(own, "text\n");
        ASSERT_EQ(chmod(own.c_str(), c.before), 0);
        if (c.secondName) {
            ASSERT_EQ(link(own.c_str(), second.c_str()), 0);
        }
        int fd = open(own.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        errno = 0;
        {
            std::unique_ptr<trinst_test::RefusedModeChanges> refusal;
            if (c.refused)
                refusal = std::make_unique<trinst_test::RefusedModeChanges>();
            EXPECT_EQ(TR_instSetOwnFileMode(fd, c.clear, c.set), c.result) << c.what;
        }
        if (c.result != 0) {
            EXPECT_EQ(errno, c.err) << c.what;
        }
        close(fd);
        struct stat st;
        ASSERT_EQ(stat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << c.what;
    }
}

TEST(Strings, SplitStringOn)
{
    struct {
        const char *text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,,c", {"a", "b", "", "c"}},
        {"", {""}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"single", {"single"}},
    };
    for (const auto &c : cases) {
        int count = -1;
        char **array = TR_instSplitStringOn(c.text, ',', &count);
        ASSERT_NE(array, nullptr);
        std::vector<std::string> got;
        for (char **p = array; *p; ++p)
            got.push_back(*p);
        EXPECT_EQ(got, c.pieces) << c.text;
        EXPECT_EQ(count, static_cast<int>(c.pieces.size()));
        TR_instFreeStringArray(array);
    }
    int count = 7;
    EXPECT_EQ(TR_instSplitStringOn(nullptr, ',', &count), nullptr);
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_EQ(TR_instSplitStringOn("a,b", '\0', &count), nullptr);
    EXPECT_EQ(count, 0);
    TR_instFreeStringArray(nullptr);
}

}  // namespace
