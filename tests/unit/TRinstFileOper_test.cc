// File operations: copy, archive extraction and removal, directory paths,
// links, the guarded delete and the question about a missing source, each
// checked through the exact lines it writes on its update stream.
#include "TRinstFileOper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TRinst.h"
#include "TRinstCommandLine.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileOper_testutil.h"
#include "TRinstFolderWalk.h"
#include "TRinstModule.h"
#include "TRinstProcess.h"
#include "TRinstStaging.h"

using opstest::Capture;
using opstest::Scratch;
using opstest::SetupRecord;
using opstest::Updates;
using opstest::exists;
using opstest::modeOf;
using opstest::readFile;
using opstest::writeFile;

namespace {

std::string cwd()
{
    char buf[4097];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// A product installed below ROOT/Prod/ with its files read from SRC.
struct Medium {
    Scratch scratch;
    std::string src = scratch / "src";
    std::string root = scratch / "root";
    std::string dest = root + "/Prod/";
    SetupRecord setup{src, root, "Prod"};
    Medium()
    {
        umask(022);
        mkdir(src.c_str(), 0755);
        mkdir(root.c_str(), 0755);
        mkdir(dest.c_str(), 0755);
    }
};

// A tar archive made by the system's tar from files of the given sizes, and
// the record that lists them.
struct Archive {
    std::vector<std::string> names;
    std::vector<int> sizes;
    std::vector<char *> files;
    TR_InstTar tar{};
    std::string path;

    Archive(Medium &m, const std::string &name, const std::vector<int> &fileSizes,
            bool compress)
    {
        std::string staging = m.scratch / "staging";
        mkdir(staging.c_str(), 0755);
        std::string list;
        for (size_t i = 0; i < fileSizes.size(); i++) {
            names.push_back("f" + std::to_string(i));
            sizes.push_back(fileSizes[i]);
            writeFile(staging + "/" + names.back(), std::string((size_t)fileSizes[i], 'a' + (char)i));
            list += " " + names.back();
        }
        std::string plain = name;
        if (compress) plain = name.substr(0, name.size() - 4);  // without ".bz2"
        std::string cmd = "tar -cf '" + m.src + "/" + plain + "' -C '" + staging + "'" + list;
        EXPECT_EQ(0, system(cmd.c_str()));
        if (compress) {
            EXPECT_EQ(0, system(("bzip2 '" + m.src + "/" + plain + "'").c_str()));
        }
        path = m.src + "/" + name;
        for (std::string &n : names) files.push_back(&n[0]);
        tar.iCount = (int)names.size();
        tar.piSizes = sizes.data();
        tar.ppFiles = files.data();
        pTarFile_ = name;
        tar.pTarFile = &pTarFile_[0];
    }

private:
    std::string pTarFile_;
};

void run(const std::string &command)
{
    if (system(command.c_str()) != 0) ADD_FAILURE() << command;
}

// Times in the past that a test gives what it prepares, and the archive's
// entries; a time since the test began reads "new" in a tree's listing.
const char *kOldTime = "@978307200", *kArchiveTime = "@978400000";

// An archive that the system's tar makes of what the shell commands
// prepare make in a stage folder (its entries' times kArchiveTime), the
// members given to tar as they are, bzip2-compressed for a name ending in
// .bz2; the record lists the entries listed (size 1 each).
struct MadeArchive {
    std::string path;
    std::vector<std::string> names;
    std::vector<int> sizes;
    std::vector<char *> files;
    TR_InstTar tar{};

    MadeArchive(Medium &m, const std::string &name, const std::string &prepare,
                const std::string &members, const std::vector<std::string> &listed = {})
        : path(m.src + "/" + name), names(listed), sizes(listed.size(), 1), file_(name)
    {
        const std::string stage = m.scratch / ("stage-" + name);
        const bool zipped = name.size() > 4 && name.substr(name.size() - 4) == ".bz2";
        run("rm -rf '" + stage + "' && mkdir -p '" + stage + "' && cd '" + stage + "' && " + prepare +
            " && find . -exec touch -h -d " + kArchiveTime + " {} + && tar --no-recursion -cf - " +
            members + (zipped ? " | bzip2" : "") + " > '" + path + "'");
        for (std::string &n : names) files.push_back(&n[0]);
        tar = {&file_[0], (int)names.size(), sizes.data(), files.data()};
    }
    MadeArchive(const MadeArchive &) = delete;
    MadeArchive &operator=(const MadeArchive &) = delete;

private:
    std::string file_;
};

// What a tree holds, as tar -x is compared with: each entry's type, mode,
// link count, size, time (or "new") and link target, then each file's sum.
std::string treeOf(const std::string &dir)
{
    const std::string out = dir.substr(0, dir.find_last_not_of('/') + 1) + ".tree";
    run("cd '" + dir + "' && find . -printf '%y %m %n %s %T@ %p -> %l\\n' | LC_ALL=C sort -k6 | "
        "awk '{ $5 = ($5 < 1000000000) ? $5 : \"new\"; print }' > '" + out +
        "' && find . -type f -exec md5sum {} + | LC_ALL=C sort -k2 >> '" + out + "'");
    std::string tree = readFile(out);
    unlink(out.c_str());
    return tree;
}

// The names in a folder, as ls -A gives them.
std::string listing(const std::string &dir)
{
    const std::string out = dir.substr(0, dir.find_last_not_of('/') + 1) + ".names";
    run("ls -A '" + dir + "' > '" + out + "'");
    std::string names = readFile(out);
    unlink(out.c_str());
    return names;
}

// Guards the root destination for the time of a test, as a run does.
struct GuardedRoot {
    explicit GuardedRoot(const std::string &root) { trinst::GuardBelow({root}); }
    ~GuardedRoot() { trinst::GuardBelow({}); }
};

const uid_t kOtherUser = 65534;  // nobody

#define SKIP_UNLESS_ROOT()                                                          \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of another user"

// Runs what in a child under the umask mask, as user (0: as this process
// runs): the child's exit status, or -1 when it did not exit. The test's
// own umask stays as it is.
int InChild(uid_t user, mode_t mask, const std::function<int()> &what)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        umask(mask);
        if (user != 0 && (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0))
            _exit(100);
        _exit(what());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a forked process: goes on as the other user, for good, and ends with
// the process that forked it (a change of user clears an earlier wish).
bool BecomeOtherUser()
{
    return setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
           setresuid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
           prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
}

// In a forked process: a mount namespace of its own, with a tmpfs (mount
// options as given) at the folder at.
bool PrivateTmpfs(const std::string &at, const char *options)
{
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", at.c_str(), "tmpfs", 0, options) == 0;
}

// A process of the test's own, killed and waited for at the end of the scope.
struct KilledAtEnd {
    pid_t pid;
    ~KilledAtEnd()
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

}  // namespace

TEST(CopyFile, OneProgressLinePerChunkIncludingTheEmptyLastRead)
{
    struct Case {
        size_t size;
        std::vector<int> counts;
    } cases[] = {
        {0, {0}},                 // an empty file still reports once
        {5, {5}},                 // a short read meets end of file at once
        {10240, {10240, 0}},      // exactly one chunk: the read after it gives 0
        {25000, {10240, 10240, 4520}},
    };
    Medium m;
    for (const Case &c : cases) {
        std::string name = "file" + std::to_string(c.size);
        std::string content(c.size, 'x');
        for (size_t i = 0; i < c.size; i++) content[i] = (char)(i * 7);
        writeFile(m.src + "/" + name, content);
        std::string dst = m.dest + name;
        Updates up;
        ASSERT_EQ(0, TR_instCopyFile(name.c_str(), dst.c_str(), 0640, (int)c.size, up.fp(),
                                     TR_INST_INSTALL_MODE));
        std::vector<std::string> expected;
        for (int n : c.counts)
            expected.push_back("+" + std::to_string(n) + " " + m.src + "/" + name + " " + dst);
        EXPECT_EQ(expected, up.lines()) << c.size;
        EXPECT_EQ(content, readFile(dst));
        EXPECT_EQ(0640u, modeOf(dst));
    }
}

TEST(CopyFile, CreatesTheDestinationDirectoriesWithoutLines)
{
    Medium m;
    writeFile(m.src + "/file", "abc");
    std::string dst = m.dest + "a/b/c/file";
    Updates up;
    ASSERT_EQ(0, TR_instCopyFile("file", dst.c_str(), 0600, 3, up.fp(), TR_INST_INSTALL_MODE));
    EXPECT_EQ(std::vector<std::string>{"+3 " + m.src + "/file " + dst}, up.lines());
    for (const char *d : {"a", "a/b", "a/b/c"}) EXPECT_EQ(0755u, modeOf(m.dest + d)) << d;
    EXPECT_EQ(0600u, modeOf(dst));
}

TEST(CopyFile, RefusesMissingArguments)
{
    Medium m;
    const char *args[][2] = {{nullptr, "d"}, {"", "d"}, {"s", nullptr}, {"s", ""}};
    for (auto &a : args) {
        Updates up;
        EXPECT_EQ(1, TR_instCopyFile(a[0], a[1], 0644, 1, up.fp(), TR_INST_INSTALL_MODE));
        EXPECT_EQ(std::vector<std::string>{"-1 Copyfile invalid parameters"}, up.lines());
    }
}

TEST(CopyFile, MissingSourceWithoutDisplayAsksAndContinues)
{
    Medium m;
    std::string dst = m.dest + "sub/file";
    Updates up;
    Capture out(1);
    int rc = TR_instCopyFile("nosuch.dat", dst.c_str(), 0644, 1, up.fp(), TR_INST_INSTALL_MODE);
    EXPECT_EQ("Copyfile can't open file: nosuch.datReturning Continue\n", out.text());
    EXPECT_EQ(1, rc);
    // Going on without the file is an error line of the run.
    EXPECT_EQ("-1 Copyfile can't open file: nosuch.dat\n", up.text());
    EXPECT_FALSE(exists(m.dest + "sub"));
}

TEST(CopyFile, ReportsADestinationThatCantBeMade)
{
    Medium m;
    writeFile(m.src + "/file", "abc");
    writeFile(m.dest + "blocker", "");
    std::string below = m.dest + "blocker/file";
    Updates up;
    EXPECT_EQ(1, TR_instCopyFile("file", below.c_str(), 0644, 3, up.fp(), TR_INST_INSTALL_MODE));
    EXPECT_EQ((std::vector<std::string>{"-1 Copyfile can't create destination directory for:", below}),
              up.lines());

    std::string directory = m.dest + "adir";
    mkdir(directory.c_str(), 0755);
    Updates up2;
    EXPECT_EQ(1, TR_instCopyFile("file", directory.c_str(), 0644, 3, up2.fp(), TR_INST_INSTALL_MODE));
    EXPECT_EQ(std::vector<std::string>{"-1 Copyfile can't create file " + directory}, up2.lines());
}

TEST(CopyFile, ReadsFromTheCurrentSourceDirectory)
{
    Medium m;
    std::string other = m.scratch / "other";
    mkdir(other.c_str(), 0755);
    writeFile(other + "/file", "from other");
    TR_instSetSourceDirectory(other.c_str());
    std::string dst = m.dest + "file";
    Updates up;
    ASSERT_EQ(0, TR_instCopyFile("file", dst.c_str(), 0644, 10, up.fp(), TR_INST_INSTALL_MODE));
    EXPECT_EQ("from other", readFile(dst));
    EXPECT_EQ(std::vector<std::string>{"+10 " + other + "/file " + dst}, up.lines());
}

// A medium unpacked in the destination itself names every file as its own
// target; the copy must leave it whole instead of truncating it.
TEST(CopyFile, ASourceThatIsTheDestinationStaysWhole)
{
    Medium m;
    const std::string content(25000, 'k');
    writeFile(m.src + "/file", content, 0600);
    std::string same = m.src + "/file";
    Updates up;
    ASSERT_EQ(0, TR_instCopyFile("file", same.c_str(), 0644, 25000, up.fp(), TR_INST_INSTALL_MODE));
    EXPECT_EQ(content, readFile(same));
    EXPECT_EQ(0644u, modeOf(same));
    EXPECT_EQ(std::vector<std::string>{"+25000 " + same + " " + same}, up.lines());

    // The same through a hard link: one file under two names.
    std::string linked = m.dest + "linked";
    ASSERT_EQ(0, link(same.c_str(), linked.c_str()));
    Updates up2;
    ASSERT_EQ(0, TR_instCopyFile("file", linked.c_str(), 0640, 25000, up2.fp(), TR_INST_INSTALL_MODE));
    EXPECT_EQ(content, readFile(same));
}

// What lies at a copy's target: a planted link, a second name of another
// file and a file of another owner are replaced by a file of the runner's
// own and what they named keeps what it held; a file of the runner's with
// one name is written in place; a FIFO is refused with the copy's error
// line instead of holding the run for ever.
TEST(CopyFile, ReachesOnlyARegularFileAtTheTarget)
{
    Medium m;
    writeFile(m.src + "/file", "new contents");
    const std::string victim = m.scratch / "victim";
    struct Case {
        const char *what;
        std::function<void(const std::string &)> plant;
        bool copied, inPlace;
    } cases[] = {
        {"link", [&](const std::string &p) { ASSERT_EQ(0, symlink(victim.c_str(), p.c_str())); }, true, false},
        {"dangling link", [&](const std::string &p) { ASSERT_EQ(0, symlink((m.scratch / "none").c_str(), p.c_str())); }, true, false},
        {"second name", [&](const std::string &p) { ASSERT_EQ(0, link(victim.c_str(), p.c_str())); }, true, false},
        {"another owner's", [&](const std::string &p) {
             writeFile(p, "theirs", 0755);
             if (geteuid() == 0) { ASSERT_EQ(0, chown(p.c_str(), 65534, 65534)); }
         }, true, geteuid() != 0},
        {"own", [&](const std::string &p) { writeFile(p, "an earlier version"); }, true, true},
        {"fifo", [](const std::string &p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0644)); }, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        writeFile(victim, "precious", 0600);
        std::string dst = m.dest + "t" + std::to_string(n++);
        c.plant(dst);
        // Held open, what stood there keeps its inode for the comparison.
        int held = open(dst.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat before, after;
        ASSERT_EQ(0, fstat(held, &before)) << c.what;
        Updates up;
        alarm(60);
        int rc = TR_instCopyFile("file", dst.c_str(), 0640, 12, up.fp(), TR_INST_INSTALL_MODE);
        alarm(0);
        if (c.copied) {
            EXPECT_EQ(0, rc) << c.what;
            EXPECT_EQ("new contents", readFile(dst)) << c.what;
            ASSERT_EQ(0, lstat(dst.c_str(), &after)) << c.what;
            EXPECT_EQ(0640u, after.st_mode & 07777) << c.what;  // a file, not a link
            EXPECT_EQ(geteuid(), after.st_uid) << c.what;
            EXPECT_EQ(1u, after.st_nlink) << c.what;
            EXPECT_EQ(c.inPlace, after.st_ino == before.st_ino) << c.what;
            if (!c.inPlace && S_ISREG(before.st_mode)) {
                ASSERT_EQ(0, fstat(held, &after));
                EXPECT_EQ(before.st_size, after.st_size) << c.what;  // never written into
            }
        } else {
            EXPECT_EQ(1, rc) << c.what;
            EXPECT_EQ(std::vector<std::string>{"-1 Copyfile can't create file " + dst}, up.lines());
        }
        EXPECT_EQ("precious", readFile(victim)) << c.what;
        EXPECT_EQ(0600u, modeOf(victim)) << c.what;
        close(held);
    }
    EXPECT_FALSE(exists(m.scratch / "none"));
}

// What lies at a copy's or an archive's source: a FIFO, a device, a
// directory (or a link to one) is no file to read. It gives the
// operation's read error at once: no question, no wait on the FIFO, no
// endless or empty read of the device, no command started, and the target
// that was there stays. In a child, which a timer ends if anything waits.
TEST(CopyFile, ASpecialSourceGivesTheReadErrorAtOnce)
{
    struct Case {
        const char *what;
        std::function<void(const std::string &)> plant;
    } cases[] = {
        {"fifo", [](const std::string &p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0644)); }},
        {"device", [](const std::string &p) { ASSERT_EQ(0, symlink("/dev/null", p.c_str())); }},
        {"directory", [](const std::string &p) { ASSERT_EQ(0, mkdir(p.c_str(), 0755)); }},
        {"link to a fifo", [](const std::string &p) {
             ASSERT_EQ(0, mkfifo((p + ".fifo").c_str(), 0644));
             ASSERT_EQ(0, symlink((p + ".fifo").c_str(), p.c_str()));
         }},
    };
    // copy, plain archive, compressed archive
    for (int kind = 0; kind < 3; kind++) {
        for (const Case &c : cases) {
            Medium m;
            std::string name = kind == 0 ? "file" : kind == 1 ? "a.tar" : "a.tar.bz2";
            c.plant(m.src + "/" + name);
            std::string target = m.dest + "f0";
            writeFile(target, "installed before");
            std::string before = cwd();
            fflush(nullptr);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                alarm(60);
                Updates up;
                Capture out(1);
                std::vector<char> entry = {'f', '0', '\0'};
                char *files[] = {entry.data()};
                int sizes[] = {16};
                TR_InstTar tar = {&name[0], 1, sizes, files};
                int rc = kind == 0 ? TR_instCopyFile(name.c_str(), target.c_str(), 0644, 16,
                                                     up.fp(), TR_INST_INSTALL_MODE)
                                   : TR_instUntar(&tar, m.src.c_str(), m.dest.c_str(), 0,
                                                  kind == 2, up.fp(), TR_INST_INSTALL_MODE);
                std::string line = std::string(kind == 0 ? "-1 Copyfile failed reading file "
                                                         : "-1 Untar couldn't read file ") +
                                   m.src + "/" + name + "\n";
                std::string asked = out.text(), kept = readFile(target);
                bool right = rc == 1 && up.text() == line && asked.empty() && cwd() == before &&
                             kept == "installed before";
                if (!right)
                    fprintf(stderr, "result %d, lines [%s], asked [%s], target [%s]\n", rc,
                            up.text().c_str(), asked.c_str(), kept.c_str());
                _exit(right ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            std::string what = name + " " + c.what;
            ASSERT_TRUE(WIFEXITED(status)) << what << ": it waited";
            EXPECT_EQ(0, WEXITSTATUS(status)) << what;
        }
    }
}

// A copy that fails halfway (the file size limit stands in for a full
// disk) takes its partial file away before it reports.
TEST(CopyFile, AFailedWriteLeavesNoPartialFile)
{
    Medium m;
    writeFile(m.src + "/big", std::string(25000, 'b'));
    std::string dst = m.dest + "big";
    writeFile(dst, "an earlier version");
    Updates up;
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = {15000, saved.rlim_max};
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    int rc = TR_instCopyFile("big", dst.c_str(), 0644, 25000, up.fp(), TR_INST_INSTALL_MODE);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(1, rc);
    EXPECT_EQ((std::vector<std::string>{"+10240 " + m.src + "/big " + dst,
                                        "-1 Copyfile writing file " + dst}),
              up.lines());
    EXPECT_FALSE(exists(dst));
}

// The removals of Copy and CopyZ files share the guarded delete.
TEST(GuardedDelete, RemovesButSparesLoadedModulesAndTheSetupProgram)
{
    Medium m;
    std::string plain = m.dest + "plain";
    std::string module = m.dest + "SetupFiles/module.so";
    std::string setupProgram = m.dest + "setup";
    mkdir((m.dest + "SetupFiles").c_str(), 0755);
    for (const std::string &f : {plain, module, setupProgram}) writeFile(f, "x");
    UpdateModuleList(module.c_str());

    Updates up;
    EXPECT_EQ(0, TR_instCopyFile("plain", plain.c_str(), 0644, 7, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ(0, TR_instCopyFile("m", module.c_str(), 0644, 7, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ(0, TR_instUncompress("setup", setupProgram.c_str(), 0755, 7, up.fp(),
                                   TR_INST_DELETE_MODE));
    EXPECT_EQ(std::vector<std::string>{"+7 " + plain}, up.lines());
    EXPECT_FALSE(exists(plain));
    EXPECT_TRUE(exists(module));
    EXPECT_TRUE(exists(setupProgram));
    EXPECT_EQ(1, TRinstDeleteFile(module.c_str(), nullptr, 1));
    EXPECT_EQ(1, IsSetupExe(setupProgram.c_str()));
    EXPECT_EQ(0, IsSetupExe((m.dest + "setup2").c_str()));
}

TEST(GuardedDelete, DirectoriesAndMissingPaths)
{
    Medium m;
    std::string empty = m.dest + "empty";
    std::string full = m.dest + "full";
    mkdir(empty.c_str(), 0755);
    mkdir(full.c_str(), 0755);
    writeFile(full + "/f", "");
    Updates up;
    EXPECT_EQ(0, TRinstDeleteFile(empty.c_str(), up.fp(), 1));
    EXPECT_EQ(-1, TRinstDeleteFile(full.c_str(), up.fp(), 2));
    EXPECT_EQ(-1, TRinstDeleteFile((m.dest + "gone").c_str(), up.fp(), 3));
    EXPECT_EQ((std::vector<std::string>{"+1 " + empty, "+2 " + full, "+3 " + m.dest + "gone"}),
              up.lines());
    EXPECT_FALSE(exists(empty));
    EXPECT_TRUE(exists(full + "/f"));
}

// A path that is still there after its removal was tried is a failed
// removal, whichever operation tried it: its error line names the path and
// the reason, and the removal fails. What is gone already, and a folder that
// still holds files, are no failures.
TEST(GuardedDelete, APathThatStaysIsAFailedRemoval)
{
    Medium m;
    std::string stuck = m.dest + "stuck";
    std::string locked = m.dest + "locked";
    std::string link = locked + "/ln";
    writeFile(stuck, "x");
    mkdir(locked.c_str(), 0755);
    symlink("t", link.c_str());
    opstest::Immutable immutable;
    if (!immutable.set(stuck) || !immutable.set(locked))
        GTEST_SKIP() << "the file system can't make files immutable here";
    const std::string denied = ": Operation not permitted";

    Updates up;
    EXPECT_EQ(1, TR_instCopyFile("s", stuck.c_str(), 0644, 7, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ(1, TR_instUncompress("s", stuck.c_str(), 0644, 7, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ(-1, TRinstDeleteFile(stuck.c_str(), up.fp(), 7));
    EXPECT_EQ(1, TR_instSoftlink(locked.c_str(), "t", "ln", 1, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ(0, TR_instHardlink(locked.c_str(), "t", "gone", 1, up.fp(), TR_INST_DELETE_MODE));
    std::vector<std::string> names = {"locked", "locked/ln", "stuck", "gone"};
    std::vector<char *> files;
    for (std::string &n : names) files.push_back(&n[0]);
    int sizes[] = {1, 2, 3, 4};
    TR_InstTar tar = {nullptr, 4, sizes, files.data()};
    EXPECT_EQ(1, DeleteUntar(&tar, m.dest.c_str(), up.fp()));
    std::string sep = m.dest.back() == '/' ? "" : "/";
    EXPECT_EQ((std::vector<std::string>{
                  "+7 " + stuck, "-1 Can't remove " + stuck + denied,
                  "+7 " + stuck, "-1 Can't remove " + stuck + denied,
                  "+7 " + stuck, "-1 Can't remove " + stuck + denied,
                  "+1 " + locked + "/ln", "-1 Can't remove " + locked + "/ln" + denied,
                  "+1 " + locked + "/gone",
                  "+4 " + m.dest + "gone",
                  "+3 " + stuck, "-1 Can't remove " + stuck + denied,
                  "+2 " + link, "-1 Can't remove " + link + denied,
                  "+1 " + locked}),  // it still holds the link: no failure
              up.lines());
    EXPECT_TRUE(exists(stuck));
    EXPECT_TRUE(exists(link));
}

TEST(Uncompress, RefusesMissingArguments)
{
    Updates up;
    EXPECT_EQ(1, TR_instUncompress("", "d", 0644, 1, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ(1, TR_instUncompress("s", nullptr, 0644, 1, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ((std::vector<std::string>{"-1 Uncompress invalid parameters",
                                        "-1 Uncompress invalid parameters"}),
              up.lines());
}

TEST(Mkdir, Cases)
{
    Scratch s;
    umask(022);
    writeFile(s / "x", "");
    mkdir((s / "have").c_str(), 0755);
    std::string tooLong(4097, 'a');
    tooLong[0] = '/';
    struct Case {
        std::string path;
        int result;
        std::vector<std::string> lines;
    } cases[] = {
        {s / "x/y", -1, {"-1 Mkdir file already exists " + s / "x"}},
        {s / "x", -1, {"-1 Mkdir file already exists " + s / "x"}},
        {s / "have", 0, {}},
        {s / "have/", 0, {}},
        {s / "n1/n2/n3/", 0, {"+1 mkdir " + s / "n1", "+1 mkdir " + s / "n1/n2", "+1 mkdir " + s / "n1/n2/n3"}},
        {s / "p//q", 0, {"+1 mkdir " + s / "p", "+1 mkdir " + s / "p//q"}},
        {tooLong, -1, {"-1 Mkdir invalid parameter"}},
        {"", -1, {"-1 Mkdir invalid parameter"}},
    };
    for (const Case &c : cases) {
        Updates up;
        EXPECT_EQ(c.result, TR_instMkdir(c.path.c_str(), 0750, up.fp())) << c.path;
        EXPECT_EQ(c.lines, up.lines()) << c.path;
    }
    EXPECT_EQ(0755u, modeOf(s / "n1/n2"));  // on the way to the folder asked for
    EXPECT_EQ(0750u, modeOf(s / "n1/n2/n3"));
    Updates up;
    EXPECT_EQ(-1, TR_instMkdir(nullptr, 0755, up.fp()));
    EXPECT_EQ(std::vector<std::string>{"-1 Mkdir invalid parameter"}, up.lines());
    EXPECT_EQ(0, TR_instMkdir((s / "quiet/a").c_str(), 0755, nullptr));  // no stream: no lines
    EXPECT_TRUE(opstest::isDirectory(s / "quiet/a"));
}

TEST(Mkdir, RelativePathsBelowTheWorkingDirectory)
{
    Scratch s;
    std::string before = cwd();
    ASSERT_EQ(0, chdir(s.path().c_str()));
    Updates up;
    EXPECT_EQ(0, TR_instMkdir("r1/r2", 0755, up.fp()));
    EXPECT_EQ((std::vector<std::string>{"+1 mkdir r1", "+1 mkdir r1/r2"}), up.lines());
    ASSERT_EQ(0, chdir(before.c_str()));
    EXPECT_TRUE(opstest::isDirectory(s / "r1/r2"));
}

// A folder the setup description declares ends as tar -x leaves an archive's
// folder: for root with its bits whole, set-id and sticky bits included,
// whatever the umask; for another user with the permission bits less the
// umask, as their own tar gives them. A folder made on the way to it is
// 0755 for root, 0755 less the umask for another user; one already there
// keeps its mode; a set-group-ID folder passes that bit on, as the kernel
// and tar let it.
TEST(Mkdir, FolderModesAsTarGivesThem)
{
    SKIP_UNLESS_ROOT();
    const uid_t root = 0, other = kOtherUser;
    struct Case {
        uid_t user;
        mode_t mask, have, declared, named, onTheWay;
    } cases[] = {
        {root, 022, 0711, 0755, 0755, 0755},
        {root, 022, 0711, 01777, 01777, 0755},
        {root, 022, 0711, 02775, 02775, 0755},
        {root, 022, 0711, 0700, 0700, 0755},
        {root, 027, 0711, 0755, 0755, 0755},
        {root, 027, 0711, 01777, 01777, 0755},
        {root, 027, 0711, 02775, 02775, 0755},
        {root, 027, 0711, 0700, 0700, 0755},
        {root, 077, 0711, 0755, 0755, 0755},
        {root, 077, 0711, 01777, 01777, 0755},
        {root, 077, 0711, 02775, 02775, 0755},
        {root, 077, 0711, 0700, 0700, 0755},
        {root, 022, 02711, 0700, 02700, 02755},
        {other, 022, 0711, 0755, 0755, 0755},
        {other, 022, 0711, 01777, 0755, 0755},
        {other, 022, 0711, 02775, 0755, 0755},
        {other, 022, 0711, 0700, 0700, 0755},
        {other, 027, 0711, 0755, 0750, 0750},
        {other, 027, 0711, 01777, 0750, 0750},
        {other, 027, 0711, 02775, 0750, 0750},
        {other, 027, 0711, 0700, 0700, 0750},
        {other, 077, 0711, 0755, 0700, 0700},
        {other, 077, 0711, 01777, 0700, 0700},
        {other, 077, 0711, 02775, 0700, 0700},
        {other, 077, 0711, 0700, 0700, 0700},
        {other, 022, 02711, 01777, 02755, 02755},
    };
    Scratch s;
    ASSERT_EQ(0, chmod(s.path().c_str(), 0755));
    int n = 0;
    for (const Case &c : cases) {
        const std::string have = s / ("c" + std::to_string(n++)), way = have + "/way",
                          named = way + "/named";
        char trace[96];
        snprintf(trace, sizeof trace, "by %u, umask %04o, declared %04o", (unsigned)c.user,
                 (unsigned)c.mask, (unsigned)c.declared);
        SCOPED_TRACE(trace);
        ASSERT_EQ(0, mkdir(have.c_str(), 0700));
        ASSERT_EQ(0, chown(have.c_str(), c.user, c.user));
        ASSERT_EQ(0, chmod(have.c_str(), c.have));
        Updates up;
        EXPECT_EQ(0, InChild(c.user, c.mask, [&] {
                      return TR_instMkdir(named.c_str(), (int)c.declared, up.fp()) == 0 ? 0 : 1;
                  }));
        EXPECT_EQ(c.named, modeOf(named));
        EXPECT_EQ(c.onTheWay, modeOf(way));
        EXPECT_EQ(c.have, modeOf(have));
        EXPECT_EQ((std::vector<std::string>{"+1 mkdir " + way, "+1 mkdir " + named}), up.lines());
    }
}

// The folders a copy or a link makes on the way to its file: every user
// may pass those of root, whatever the umask; another user's are 0755 less
// the umask.
TEST(Mkdir, FoldersOnTheWayToAFile)
{
    SKIP_UNLESS_ROOT();
    Medium m;
    run("chmod 0755 '" + m.scratch.path() + "' && chown " + std::to_string(kOtherUser) + " '" +
        m.dest + "'");
    writeFile(m.src + "/file", "abc");
    writeFile(m.dest + "real", "abc");
    struct Case {
        const char *maker;
        uid_t user;
        mode_t mask, onTheWay;
    } cases[] = {
        {"copy", 0, 027, 0755},
        {"copy", 0, 077, 0755},
        {"copy", kOtherUser, 027, 0750},
        {"soft link", 0, 027, 0755},
        {"soft link", kOtherUser, 077, 0700},
        {"hard link", 0, 077, 0755},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string top = "t" + std::to_string(n++);
        SCOPED_TRACE(std::string(c.maker) + " in " + top);
        const std::string file = m.dest + top + "/a/b/file";
        EXPECT_EQ(0, InChild(c.user, c.mask, [&] {
                      const std::string maker = c.maker;
                      if (maker == "copy")
                          return TR_instCopyFile("file", file.c_str(), 0644, 3, nullptr,
                                                 TR_INST_INSTALL_MODE);
                      if (maker == "soft link")
                          return TR_instSoftlink(m.dest.c_str(), "x", (top + "/a/b/file").c_str(),
                                                 1, nullptr, TR_INST_INSTALL_MODE);
                      return TR_instHardlink(m.dest.c_str(), "real", (top + "/a/b/file").c_str(),
                                             1, nullptr, TR_INST_INSTALL_MODE);
                  }));
        for (const std::string &d : {top, top + "/a", top + "/a/b"})
            EXPECT_EQ(c.onTheWay, modeOf(m.dest + d)) << d;
    }
}

// Another user who may write the folder that a declared folder goes into
// swaps the new folder's name, as fast as they can, for a link to a file of
// root's, or for a folder of root's that they may move: root's file and
// folder keep their modes, run after run.
TEST(Mkdir, AnotherUserSwappingTheNewFolderChangesNothingOfRoots)
{
    SKIP_UNLESS_ROOT();
    Scratch s;
    const std::string pub = s / "pub", roots = s / "roots", secret = roots + "/secret";
    run("chmod 0755 '" + s.path() + "' && mkdir '" + pub + "' '" + roots + "' && chmod 0777 '" +
        pub + "' && chmod 0700 '" + roots + "' && echo secret > '" + secret + "' && chmod 0600 '" +
        secret + "'");
    const std::string made = pub + "/new", open = pub + "/open";
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link to a file of root's" : "a folder of root's");
        const int runs = 100;
        int swappedFirst = 0;
        for (int n = 0; n < runs; n++) {
            for (const char *name : {"new", "bait", "open"})
                std::filesystem::remove_all(pub + "/" + name);
            ASSERT_EQ(0, mkdir(open.c_str(), 0777));
            ASSERT_EQ(0, chmod(open.c_str(), 0777));
            ASSERT_EQ(0, chmod(secret.c_str(), 0600));  // each run counts on its own
            struct stat theirs;
            ASSERT_EQ(0, lstat(open.c_str(), &theirs));
            int ready[2];
            ASSERT_EQ(0, pipe(ready));
            pid_t swapper = fork();
            ASSERT_GE(swapper, 0);
            if (swapper == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                    setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
                    _exit(2);
                // The bait is exchanged with the new folder the moment it
                // is there, in one step.
                int dir = ::open(pub.c_str(), O_PATH | O_DIRECTORY);
                const char *bait = link ? "bait" : "open";
                if (dir < 0 || (link && symlinkat(secret.c_str(), dir, bait) != 0) ||
                    write(ready[1], "r", 1) != 1)
                    _exit(3);
                while (renameat2(dir, bait, dir, "new", RENAME_EXCHANGE) != 0)
                    if (errno != ENOENT) _exit(4);
                _exit(0);
            }
            close(ready[1]);
            char byte;
            ASSERT_EQ(1, read(ready[0], &byte, 1));
            close(ready[0]);
            Updates up;
            if (TR_instMkdir(made.c_str(), 06777, up.fp()) != 0) {
                // What stands there is not the folder made: said, not settled.
                swappedFirst++;
                EXPECT_EQ(std::vector<std::string>{"-1 Mkdir stating " + made}, up.lines());
            }
            // The swap comes once the folder is there; a swapper still
            // waiting long after is ended.
            int status = -1;
            for (int ms = 0; waitpid(swapper, &status, WNOHANG) == 0; ms++) {
                if (ms == 60000) {
                    kill(swapper, SIGKILL);
                    waitpid(swapper, &status, 0);
                }
                usleep(1000);
            }
            EXPECT_EQ(0, status) << "run " << n;
            EXPECT_EQ(0600u, modeOf(secret)) << "run " << n;
            struct stat now;
            int found = 0;
            for (const std::string &at : {made, open}) {
                if (lstat(at.c_str(), &now) == 0 && now.st_ino == theirs.st_ino) {
                    found++;
                    EXPECT_EQ(0777u, now.st_mode & 07777) << "run " << n;
                }
            }
            EXPECT_EQ(1, found) << "run " << n;
        }
        std::printf("%s: swapped before the folder was settled in %d of %d runs\n",
                    link ? "link" : "folder", swappedFirst, runs);
    }
}

TEST(Untar, EntriesFillEqualPartsOfTheArchive)
{
    struct Case {
        int count;
        long long fed, size;
        int last;
    } cases[] = {
        {4, 10240, 40960, 1}, {4, 20480, 40960, 2}, {4, 30720, 40960, 3},
        {4, 40960, 40960, 3},  // n x S / S = n is lowered to the last entry
        {1, 10, 40960, 0},     {3, 0, 40960, 0},   {2, 5, 0, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.last, trinst::lastEntryFed(c.count, c.fed, c.size))
            << c.count << " " << c.fed << " " << c.size;
}

TEST(Untar, PlainAndCompressedArchives)
{
    for (bool compressed : {false, true}) {
        Medium m;
        // Four entries of 7000 bytes make a 40960-byte archive: four chunks.
        Archive a(m, compressed ? "four.tar.bz2" : "four.tar", {7000, 7000, 7000, 7000}, compressed);
        if (!compressed) {
            struct stat st = {};
            ASSERT_EQ(0, stat(a.path.c_str(), &st));
            ASSERT_EQ(40960, st.st_size);
        }
        std::string before = cwd();
        Updates up;
        ASSERT_EQ(0, TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, compressed ? 1 : 0,
                                  up.fp(), TR_INST_INSTALL_MODE));
        std::vector<std::string> expected;
        for (int i = 0; i < 4; i++)
            expected.push_back("+7000 " + a.path + " " + m.dest + "f" + std::to_string(i));
        EXPECT_EQ(expected, up.lines());
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(std::string(7000, 'a' + (char)i), readFile(m.dest + "f" + std::to_string(i)));
        EXPECT_EQ(before, cwd());
    }
}

TEST(Untar, ArchiveWithoutListedEntriesReportsNothing)
{
    Medium m;
    Archive a(m, "two.tar", {10, 20}, false);
    a.tar.iCount = 0;
    Updates up;
    ASSERT_EQ(0, TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                              TR_INST_INSTALL_MODE));
    EXPECT_EQ("", up.text());
    EXPECT_TRUE(exists(m.dest + "f1"));
}

// A listed entry that stands read-only is made owner-writable before the
// extraction, below a relative extraction directory as below an absolute one.
// The archive lacks one of them: it fails and puts nothing in place, so the
// step shows on both.
TEST(Untar, ReadOnlyListedEntriesAreMadeWritableFirst)
{
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        Medium m;
        Archive a(m, "one.tar", {10}, false);
        std::string keep = m.dest + "keep";
        writeFile(keep, "old", 0444);
        std::string replaced = m.dest + "f0";
        writeFile(replaced, "old", 0444);
        a.names.push_back("keep");
        a.files.clear();
        for (std::string &n : a.names) a.files.push_back(&n[0]);
        a.sizes.push_back(3);
        a.tar.iCount = 2;
        a.tar.ppFiles = a.files.data();
        a.tar.piSizes = a.sizes.data();
        std::string before = cwd();
        ASSERT_EQ(0, chdir(m.scratch.path().c_str()));
        const std::string dest = relative ? "root/Prod/" : m.dest;
        Updates up;
        EXPECT_EQ(1, TR_instUntar(&a.tar, m.src.c_str(), dest.c_str(), 0, 0, up.fp(),
                                  TR_INST_INSTALL_MODE));
        EXPECT_EQ(m.scratch.path(), cwd());
        ASSERT_EQ(0, chdir(before.c_str()));
        EXPECT_EQ(0644u, modeOf(keep));
        EXPECT_EQ(0644u, modeOf(replaced));
        EXPECT_EQ("old", readFile(replaced));
        EXPECT_EQ((std::vector<std::string>{"+10 " + a.path + " " + dest + "f0",
                                            "+3 " + a.path + " " + dest + "keep",
                                            "-1 Untar couldn't find " + dest + "keep in " + a.path}),
                  up.lines());
    }
}

// A link planted at a listed entry lends its read-only target no write
// permission; tar then puts the archive's file in the link's place.
TEST(Untar, ALinkAtAListedEntryIsNotFollowed)
{
    Medium m;
    Archive a(m, "one.tar", {10}, false);
    std::string victim = m.scratch / "victim";
    writeFile(victim, "precious", 0444);
    ASSERT_EQ(0, symlink(victim.c_str(), (m.dest + "f0").c_str()));
    Updates up;
    ASSERT_EQ(0, TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                              TR_INST_INSTALL_MODE));
    EXPECT_EQ(std::vector<std::string>{"+10 " + a.path + " " + m.dest + "f0"}, up.lines());
    EXPECT_EQ(0444u, modeOf(victim));
    EXPECT_EQ("precious", readFile(victim));
    EXPECT_EQ(std::string(10, 'a'), readFile(m.dest + "f0"));
    EXPECT_EQ(0644u, modeOf(m.dest + "f0"));  // lstat's: a file now, not a link
}

TEST(Untar, ADamagedArchiveFailsWithoutEndingTheProcess)
{
    for (bool compressed : {false, true}) {
        Medium m;
        // Large enough that writes go on after tar (or bunzip2) gave up.
        std::string junk(300000, '\0');
        for (size_t i = 0; i < junk.size(); i++) junk[i] = (char)(i * 2654435761u >> 13);
        std::string name = compressed ? "junk.tar.bz2" : "junk.tar";
        writeFile(m.src + "/" + name, junk);
        std::vector<char> entry = {'e', '\0'};
        char *files[] = {entry.data()};
        int sizes[] = {1};
        TR_InstTar tar = {&name[0], 1, sizes, files};
        Updates up;
        EXPECT_EQ(1, TR_instUntar(&tar, m.src.c_str(), m.dest.c_str(), 0, compressed, up.fp(),
                                  TR_INST_INSTALL_MODE));
        std::vector<std::string> lines = up.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("-1 Untar failed extracting " + m.src + "/" + name, lines.back());
        for (const std::string &l : lines)
            EXPECT_TRUE(l[0] == '+' || l == "-1 Untar couldn't write to pipe" ||
                        l == lines.back()) << l;
        struct sigaction now;
        sigaction(SIGPIPE, nullptr, &now);
        EXPECT_EQ(SIG_DFL, now.sa_handler);  // restored after the feeding
    }
}

TEST(Untar, FailuresBeforeFeeding)
{
    Medium m;
    Archive a(m, "one.tar", {10}, false);
    std::string before = cwd();
    {
        Updates up;
        EXPECT_EQ(1, TR_instUntar(nullptr, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                  TR_INST_INSTALL_MODE));
        char empty[] = "";
        TR_InstTar none = {empty, 0, nullptr, nullptr};
        EXPECT_EQ(1, TR_instUntar(&none, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                  TR_INST_INSTALL_MODE));
        EXPECT_EQ((std::vector<std::string>{"-1 Untar invalid parameters", "-1 Untar invalid parameters"}),
                  up.lines());
    }
    {
        std::string missing = m.scratch / "nodir";
        Updates up;
        EXPECT_EQ(1, TR_instUntar(&a.tar, m.src.c_str(), missing.c_str(), 0, 0, up.fp(),
                                  TR_INST_INSTALL_MODE));
        EXPECT_EQ(std::vector<std::string>{"-1 Can't change directory to: " + missing}, up.lines());
    }
    {
        char name[] = "absent.tar";
        TR_InstTar absent = {name, 0, nullptr, nullptr};
        Updates up;
        Capture out(1);
        EXPECT_EQ(1, TR_instUntar(&absent, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                  TR_INST_INSTALL_MODE));
        EXPECT_EQ("Can't open tarfile: absent.tarReturning Continue\n", out.text());
        EXPECT_EQ("-1 Can't open tarfile: absent.tar\n", up.text());
    }
    EXPECT_EQ(before, cwd());
}

// What an archive leaves is what tar -x leaves, whatever stood there: the
// same tree of the same types, modes, times, links and contents, made by tar
// itself in a second folder prepared alike. A folder that the archive holds
// takes its mode and times, one it only passes through keeps them; a file
// takes the place of a file (its other name elsewhere keeps the old one) and
// of an empty folder, a folder the place of a file; links and hard links
// come as the archive has them.
TEST(Untar, WhatStandsThereEndsAsTarLeavesIt)
{
    const std::string stage =
        "mkdir -p a/b x/y && echo one > a/f && ln a/f a/h && ln -s f a/s && echo two > x/y/g && "
        "echo three > top && chmod 0750 a && chmod 0711 a/b && chmod 0600 a/f && chmod 0750 .";
    struct Case {
        const char *name;
        const char *existing;  // shell commands run in the extraction folder first
        const char *members;
        int tarStatus;         // tar's own exit status there
    } cases[] = {
        {"into an empty folder", "true", "a a/b a/f a/h a/s x/y/g top", 0},
        {"over an earlier installation",
         "mkdir -p a/b x/y && echo old > a/f && ln a/f keep && echo old > top && chmod 0400 top && "
         "chmod 0700 a a/b x x/y && ln -s elsewhere a/s",
         "a a/b a/f a/h a/s x/y/g top", 0},
        {"folders and files in each other's places",
         "mkdir -p a/f x && echo file > a/b && chmod 0700 x && ln -s a top",
         "a a/b a/f a/h a/s x/y/g top", 0},
        {"the folder itself in the archive", "chmod 0755 .", "./ a a/f x/y/g", 0},
        {"a file where a folder holds files", "mkdir -p a/f/inner && echo in > a/f/inner/i",
         "a a/b a/f top", 2},
        // A link to a folder gives way where the archive holds the folder
        // itself (its target keeps what it held, its mode and times), and is
        // followed where the archive only passes through.
        {"links where the archive has the folder and where it passes through",
         "mkdir -p moved/a moved/x && echo old > moved/a/old && chmod 0711 moved/a && "
         "ln -s moved/a a && ln -s moved/x x",
         "a a/b a/f a/h a/s x/y/g top", 0},
        {"a link at a folder of the archive below a link it passes through",
         "mkdir -p moved/x/yy && ln -s moved/x x && ln -s yy moved/x/y", "x/y x/y/g top", 0},
        {"a link to a file and one to nothing where the archive has the folders",
         "echo file > file && ln -s file a && ln -s nowhere x",
         "a a/f x x/y x/y/g", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Medium m;
        MadeArchive a(m, "tree.tar", stage, c.members);
        const std::string byTar = m.scratch / "byTar";
        for (const std::string &dir : {m.dest, byTar})
            run("mkdir -p '" + dir + "' && cd '" + dir + "' && " + c.existing +
                " && find . -exec touch -h -d " + kOldTime + " {} +");
        int status = system(("cd '" + byTar + "' && tar --no-same-owner -xBof - < '" + a.path +
                             "' 2>/dev/null").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(c.tarStatus, WEXITSTATUS(status));
        Updates up;
        EXPECT_EQ(c.tarStatus == 0 ? 0 : 1, TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0,
                                                         0, up.fp(), TR_INST_INSTALL_MODE))
            << up.text();
        EXPECT_EQ(treeOf(byTar), treeOf(m.dest));
        if (c.tarStatus != 0) {
            EXPECT_EQ("-1 Untar couldn't put " + m.dest + "a/f in place: Directory not empty\n",
                      up.text());
        }
    }
}

// No entry of an archive, listed or not, is written through a link that
// another user put in a folder of its path: the entries below it are left
// out with an error line naming the link and the archive fails; root's
// files the link leads to keep their bytes and modes, and the rest of the
// archive is in place. A link of root there is followed.
TEST(Untar, NoEntryGoesThroughALinkOfAnotherUser)
{
    SKIP_UNLESS_ROOT();
    struct Case {
        const char *name;
        uid_t owner;
        std::vector<std::string> listed;
    } cases[] = {
        {"no listed entries", kOtherUser, {}},
        {"the unlisted entries of a partly listed archive", kOtherUser, {"bin/tool", "bin"}},
        {"links of root", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Medium m;
        GuardedRoot guard(m.root);
        // doc/guide.txt and a folder doc/sub of mode 0777, without doc; extra/x.txt.
        MadeArchive a(m, "docs.tar.bz2",
                      "mkdir -p bin doc/sub extra && echo tool > bin/tool && echo guide > "
                      "doc/guide.txt && chmod 0777 doc/sub && echo x > extra/x.txt",
                      "bin bin/tool doc/guide.txt doc/sub extra/x.txt", c.listed);
        const std::string roots = m.scratch / "roots";
        run("mkdir -p '" + roots + "/doc/sub' '" + roots + "/extra' && echo secret > '" + roots +
            "/doc/guide.txt' && echo secret > '" + roots + "/extra/x.txt' && chmod 0600 '" + roots +
            "/doc/guide.txt' '" + roots + "/extra/x.txt' && chmod 0700 '" + roots + "/doc/sub'");
        for (const char *link : {"doc", "extra"}) {
            const std::string at = m.dest + link;
            ASSERT_EQ(0, symlink((roots + "/" + link).c_str(), at.c_str()));
            ASSERT_EQ(0, lchown(at.c_str(), c.owner, c.owner));
        }
        Updates up;
        int result = TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 1, up.fp(),
                                  TR_INST_INSTALL_MODE);
        EXPECT_EQ("tool\n", readFile(m.dest + "bin/tool"));
        if (c.owner != 0) {
            EXPECT_EQ(1, result);
            std::vector<std::string> errors;
            for (const std::string &line : up.lines())
                if (line[0] == '-') errors.push_back(line);
            EXPECT_EQ((std::vector<std::string>{
                          "-1 Not following " + m.dest + "doc: a link that another user made",
                          "-1 Not following " + m.dest + "extra: a link that another user made"}),
                      errors);
            EXPECT_EQ("secret\n", readFile(roots + "/doc/guide.txt"));
            EXPECT_EQ("secret\n", readFile(roots + "/extra/x.txt"));
            EXPECT_EQ(0600u, modeOf(roots + "/doc/guide.txt"));
            EXPECT_EQ(0600u, modeOf(roots + "/extra/x.txt"));
            EXPECT_EQ(0700u, modeOf(roots + "/doc/sub"));
        } else {
            EXPECT_EQ(0, result) << up.text();
            EXPECT_EQ("guide\n", readFile(roots + "/doc/guide.txt"));
            EXPECT_EQ("x\n", readFile(roots + "/extra/x.txt"));
            EXPECT_EQ(0644u, modeOf(roots + "/doc/guide.txt"));
            EXPECT_EQ(0777u, modeOf(roots + "/doc/sub"));
        }
    }
}

// Another process keeps putting a link of another user at the folder of a
// listed entry while the archive is extracted, run after run, where the
// archive only passes through that folder and where it holds it: nothing is
// ever written through the link.
TEST(Untar, ALinkPutInTheWayDuringTheRunIsNeverFollowed)
{
    SKIP_UNLESS_ROOT();
    for (const char *members : {"pub/doc/guide.txt", "pub/doc pub/doc/guide.txt"}) {
        SCOPED_TRACE(members);
        Medium m;
        GuardedRoot guard(m.root);
        MadeArchive a(m, "pub.tar", "mkdir -p pub/doc && echo guide > pub/doc/guide.txt", members,
                      {"pub/doc/guide.txt"});
        const std::string roots = m.scratch / "roots", pub = m.dest + "pub";
        run("mkdir -p '" + roots + "' '" + pub + "' && chmod 0777 '" + pub + "'");
        pid_t planter = fork();
        ASSERT_GE(planter, 0);
        if (planter == 0) {
            // Puts the link and takes it away again, about as long there as
            // not, and moves a folder made there out of the way.
            int dir = open(pub.c_str(), O_PATH | O_DIRECTORY);
            char away[64];
            struct stat st;
            for (unsigned long n = 0;; n++) {
                (void)unlinkat(dir, "doc.new", 0);
                if (symlinkat(roots.c_str(), dir, "doc.new") == 0 &&
                    fchownat(dir, "doc.new", kOtherUser, kOtherUser, AT_SYMLINK_NOFOLLOW) == 0 &&
                    renameat(dir, "doc.new", dir, "doc") != 0) {
                    snprintf(away, sizeof away, "doc.away%lu", n);
                    (void)renameat(dir, "doc", dir, away);
                    continue;
                }
                for (int i = 0; i < 3; i++) (void)fstatat(dir, "doc", &st, AT_SYMLINK_NOFOLLOW);
                (void)unlinkat(dir, "doc", 0);
            }
        }
        int refused = 0;
        const int runs = 100;
        for (int i = 0; i < runs; i++) {
            SCOPED_TRACE(i);
            run("echo secret > '" + roots + "/guide.txt' && chmod 0600 '" + roots + "/guide.txt'");
            Updates up;
            if (TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                             TR_INST_INSTALL_MODE) != 0) {
                refused++;
                EXPECT_NE(std::string::npos, up.text().find("-1 ")) << up.text();
            }
            EXPECT_EQ("secret\n", readFile(roots + "/guide.txt"));
            EXPECT_EQ(0600u, modeOf(roots + "/guide.txt"));
            EXPECT_EQ("guide.txt\n", listing(roots));
        }
        kill(planter, SIGKILL);
        waitpid(planter, nullptr, 0);
        std::printf("%s: runs refused: %d of %d\n", members, refused, runs);
    }
}

// The race below, with one of the two swaps.
void RacePrivateFolder(bool theirFolder)
{
    Medium m;
    GuardedRoot guard(m.root);
    MadeArchive a(m, "lib.tar", "mkdir lib && echo new > lib/f", "lib/f", {"lib/f"});
    const std::string roots = m.scratch / "roots", pub = m.dest + "pub";
    run("chmod 0755 '" + m.scratch.path() + "' && mkdir -p '" + roots + "' '" + pub +
        "/keep' && chmod 0777 '" + pub + "' && chmod 0700 '" +
        pub + "/keep' && echo keep > '" + pub + "/keep/keep.txt'");
    const std::string pubDir = pub + "/";
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t planter = fork();
    ASSERT_GE(planter, 0);
    if (planter == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
            _exit(2);
        int in = inotify_init1(IN_CLOEXEC);
        int dir = open(pub.c_str(), O_PATH | O_DIRECTORY);
        const int top = inotify_add_watch(in, pub.c_str(), IN_CREATE | IN_ONLYDIR);
        if (in < 0 || dir < 0 || top < 0 || write(ready[1], "r", 1) != 1)
            _exit(3);
        std::map<int, std::string> theirs;  // watches of their folders
        std::set<std::string> made;  // names seen: their own folders among them
        alignas(struct inotify_event) char buf[4096];
        char away[96];
        for (unsigned long n = 0;; n++) {
            ssize_t got = read(in, buf, sizeof buf);
            if (got <= 0)
                _exit(4);
            for (char *at = buf; got > 0 && at < buf + got;) {
                auto *ev = reinterpret_cast<struct inotify_event *>(at);
                at += sizeof *ev + ev->len;
                if (!(ev->mask & IN_ISDIR) || ev->len == 0) continue;
                const std::string name = ev->name;
                if (ev->wd == top && name.rfind(".untar-", 0) == 0 && made.insert(name).second) {
                    snprintf(away, sizeof away, "%s~%lu", name.c_str(), n);
                    if (renameat(dir, name.c_str(), dir, away) != 0) continue;
                    if (!theirFolder) {
                        (void)renameat(dir, "keep", dir, name.c_str());
                    } else if (mkdirat(dir, name.c_str(), 0777) == 0) {
                        (void)fchmodat(dir, name.c_str(), 0777, 0);
                        const std::string path = pubDir + name;
                        theirs[inotify_add_watch(in, path.c_str(), IN_CREATE | IN_ONLYDIR)] = path;
                    }
                } else if (theirs.count(ev->wd) != 0 && name == "x") {
                    const std::string x = theirs[ev->wd] + "/x";
                    if (rename(x.c_str(), (x + "~").c_str()) == 0 && mkdir(x.c_str(), 0777) == 0)
                        (void)symlink(roots.c_str(), (x + "/lib").c_str());
                }
            }
        }
    }
    namespace fs = std::filesystem;
    struct Ended {
        pid_t pid;
        ~Ended()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } ended{planter};
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1)) << "the other user could not watch the folder";
    close(ready[0]);
    int failed = 0, swapped = 0, taken = 0;
    const int runs = 100;
    for (int i = 0; i < runs; i++) {
        SCOPED_TRACE(i);
        writeFile(roots + "/f", "secret\n");
        chmod((roots + "/f").c_str(), 0600);
        Updates up;
        const int result = TR_instUntar(&a.tar, m.src.c_str(), pubDir.c_str(), 0, 0, up.fp(),
                                        TR_INST_INSTALL_MODE);
        if (result != 0) {
            failed++;
            EXPECT_NE(std::string::npos, up.text().find("-1 ")) << up.text();
            // A swap that never lets up is said as such, not as tar's.
            EXPECT_EQ(std::string::npos, up.text().find("can't run")) << up.text();
            if (up.text().find(": another process took each name drawn for it\n") !=
                std::string::npos)
                taken++;
        } else {
            EXPECT_EQ("new\n", readFile(pub + "/lib/f")) << up.text();
        }
        EXPECT_EQ("secret\n", readFile(roots + "/f"));
        EXPECT_EQ(1, std::distance(fs::directory_iterator(roots), fs::directory_iterator()));
        // Root's folder is whole, under whatever name the other user left
        // it, and goes back to its name; another user's folders go. Of the
        // archive nothing is left but its entry: what tar wrote in the
        // private folder, even where the other user moved it, is gone.
        int kept = 0;
        for (const fs::directory_entry &e : fs::directory_iterator(pub)) {
            struct stat st;
            if (lstat(e.path().c_str(), &st) != 0)
                continue;  // the other user's late move
            const std::string name = e.path().filename();
            std::error_code gone;  // the other user's late moves
            if (st.st_uid == kOtherUser) {
                fs::remove_all(e.path(), gone);
            } else if (exists(e.path() / "keep.txt")) {
                kept++;
                EXPECT_EQ("keep\n", readFile(e.path() / "keep.txt"));
                if (name != "keep") {
                    swapped++;
                    fs::rename(e.path(), pub + "/keep", gone);
                }
            } else if (name != "lib") {
                EXPECT_TRUE(S_ISDIR(st.st_mode) && fs::is_empty(e.path())) << name;
                fs::remove_all(e.path(), gone);
            }
        }
        EXPECT_EQ(1, kept);
        fs::remove_all(pub + "/lib");
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
    std::printf("runs failed: %d of %d (each name taken: %d), root's folder swapped in: %d\n",
                failed, runs, taken, swapped);
}

// Another user who may write the extraction folder watches it and swaps
// each new private folder as it appears: for a folder of theirs, in which
// they then swap the folder tar works in for one with a link to a folder of
// root's; or for a folder of root's from the extraction folder (0700, not
// empty). Run after run, nothing of root's is written through the link nor
// removed, and the run either succeeds, with nothing left of the archive
// but its entries, or fails with an error line.
TEST(Untar, AnotherUserSwappingInAFolderOfTheirsReachesNothingOfRoots)
{
    SKIP_UNLESS_ROOT();
    RacePrivateFolder(true);
}

TEST(Untar, AnotherUserSwappingInAFolderOfRootsRemovesNothing)
{
    SKIP_UNLESS_ROOT();
    RacePrivateFolder(false);
}

// A run broken off as the wizard breaks it off (Cancel then Yes, No to an
// error question, the child gone): the child's group is killed while tar
// writes a large archive that a slow decompressor holds, and the private
// folder, with what tar wrote, is gone by the time the break-off returns.
TEST(Untar, ARunBrokenOffLeavesNoPrivateFolder)
{
    namespace fs = std::filesystem;
    Medium m;
    MadeArchive a(m, "big.tar.bz2", "head -c 8000000 /dev/zero > big", "big", {"big"});
    const std::string bin = m.scratch / "bin";
    run("mkdir -p '" + bin + "'");
    writeFile(bin + "/bunzip2", "#!/bin/sh\nbzip2 -dc | head -c 3000000\nexec sleep 600\n");
    chmod((bin + "/bunzip2").c_str(), 0755);
    // As the run starts its child: what the child starts comes to this
    // process as the child ends.
    ASSERT_TRUE(trinst::AdoptOrphans());
    trinst::StartWatcher();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        trinst::ServedByWatcher();
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
        Updates up;
        _exit(TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 1, up.fp(),
                           TR_INST_INSTALL_MODE));
    }
    trinst::WatchChild(child);
    bool written = false;
    for (int i = 0; i < 600 && !written; i++) {
        std::error_code gone;
        for (const fs::directory_entry &e : fs::directory_iterator(m.dest, gone))
            written = written || fs::file_size(e.path() / "x/big", gone) > 1000000;
        if (!written) usleep(100000);
    }
    EXPECT_TRUE(written) << "tar wrote nothing";
    TR_instBreakOffRun(child);
    std::vector<std::string> left;
    for (const fs::directory_entry &e : fs::directory_iterator(m.dest))
        left.push_back(e.path().filename());
    signal(SIGCHLD, SIG_DFL);
    EXPECT_EQ(std::vector<std::string>{}, left);
}

// A compressed archive fails when the decompressor fails, as when tar does:
// a bzip2 archive cut early in the second of its two streams (the first
// ends between two entries, so that tar itself meets a clean end; the
// second, a single block, gives nothing before the cut, wherever its data
// put it: only bunzip2's status tells) names the archive in its error line
// and leaves nothing of it in place. An archive with data after its end,
// which tar stops reading early, is no failure, plain or compressed: every
// entry is in place and reported.
TEST(Untar, TheDecompressorsFailureFailsTheArchive)
{
    struct Case {
        const char *name;
        const char *archive;
        const char *make;  // shell commands that make it from first.tar and second.tar
        int result;
    } cases[] = {
        {"cut in its second stream", "cut.tar.bz2",
         "head -c $half whole.tar | bzip2 > one.bz2 && tail -c +$((half + 1)) whole.tar | bzip2 > "
         "two.bz2 && (cat one.bz2; head -c 200 two.bz2) > cut.tar.bz2", 1},
        {"data after the end, compressed", "after.tar.bz2",
         "(cat whole.tar; head -c 3000000 /dev/urandom) | bzip2 > after.tar.bz2", 0},
        {"data after the end, plain", "after.tar",
         "(cat whole.tar; head -c 3000000 /dev/urandom) > after.tar", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Medium m;
        // 60 entries of 20264 bytes of text, each a header and 40 blocks:
        // the first 30 fill the first $half bytes.
        MadeArchive whole(m, "whole.tar",
                          "for i in $(seq 10 69); do head -c 15000 /dev/urandom | base64 > f$i; done",
                          "$(seq -f f%g 10 69)");
        run("cd '" + m.src + "' && half=$((30 * 512 * 41)) && " + c.make);
        std::vector<std::string> listed;
        for (int i = 10; i < 70; i++) listed.push_back("f" + std::to_string(i));
        std::vector<char *> files;
        for (std::string &n : listed) files.push_back(&n[0]);
        std::vector<int> sizes(listed.size(), 1);
        std::string name = c.archive;
        TR_InstTar tar = {&name[0], (int)listed.size(), sizes.data(), files.data()};
        const bool zipped = name.find(".bz2") != std::string::npos;
        Updates up;
        EXPECT_EQ(c.result, TR_instUntar(&tar, m.src.c_str(), m.dest.c_str(), 0, zipped, up.fp(),
                                         TR_INST_INSTALL_MODE));
        std::vector<std::string> lines = up.lines();
        ASSERT_FALSE(lines.empty());
        if (c.result != 0) {
            EXPECT_EQ("-1 Untar failed extracting " + m.src + "/" + name, lines.back());
            EXPECT_EQ("", listing(m.dest));
        } else {
            EXPECT_EQ(60u, lines.size()) << up.text();
            EXPECT_EQ("+1 " + m.src + "/" + name + " " + m.dest + "f69", lines.back());
            for (int i = 10; i < 70; i++)
                EXPECT_EQ(readFile(m.scratch / "stage-whole.tar/f" + std::to_string(i)),
                          readFile(m.dest + "f" + std::to_string(i)));
        }
    }
}

// An archive that ends before entries it lists, cut at an entry's end or
// nothing but its two end blocks (tar is content with either), plain or
// compressed, fails with one line naming the first listed entry that is not
// there and how many more are missing, and puts nothing in place, over an
// earlier installation of the whole archive too (whose files stay as they
// were).
TEST(Untar, AnArchiveThatEndsBeforeItsListedEntriesFails)
{
    struct Case {
        const char *name;
        const char *make;  // shell commands that make t.tar or t.tar.bz2 from whole.tar
        const char *archive;
        std::string missing;  // what the line says after the path of the extraction folder
    } cases[] = {
        {"whole", "cp whole.tar t.tar", "t.tar", ""},
        {"cut after two entries", "head -c 2048 whole.tar > t.tar", "t.tar",
         "./f3 in %s, nor 1 more of its entries"},  // named as listed
        {"cut after three, compressed", "head -c 3072 whole.tar | bzip2 > t.tar.bz2", "t.tar.bz2",
         "f4 in %s"},
        {"only the end blocks", "head -c 1024 /dev/zero > t.tar", "t.tar",
         "f1 in %s, nor 3 more of its entries"},
    };
    for (const Case &c : cases) {
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? ", over an earlier installation" : ""));
            Medium m;
            MadeArchive whole(m, "whole.tar", "for i in 1 2 3 4; do echo $i > f$i; done",
                              "f1 f2 f3 f4", {"f1", "f2", "./f3", "f4"});
            run("cd '" + m.src + "' && " + c.make);
            if (earlier) run("cd '" + m.dest + "' && for i in 1 2 3 4; do echo old > f$i; done");
            std::string name = c.archive;
            TR_InstTar tar = whole.tar;
            tar.pTarFile = &name[0];
            Updates up;
            const bool zipped = name.find(".bz2") != std::string::npos;
            EXPECT_EQ(c.missing.empty() ? 0 : 1,
                      TR_instUntar(&tar, m.src.c_str(), m.dest.c_str(), 0, zipped, up.fp(),
                                   TR_INST_INSTALL_MODE));
            std::vector<std::string> errors;
            for (const std::string &line : up.lines())
                if (line[0] == '-') errors.push_back(line);
            std::vector<std::string> expected;
            if (!c.missing.empty()) {
                std::string said = c.missing;
                said.replace(said.find("%s"), 2, m.src + "/" + name);
                expected.push_back("-1 Untar couldn't find " + m.dest + said);
            }
            EXPECT_EQ(expected, errors);
            EXPECT_EQ(earlier || c.missing.empty() ? "f1\nf2\nf3\nf4\n" : "", listing(m.dest));
            for (int i = 1; i <= 4 && (earlier || c.missing.empty()); i++)
                EXPECT_EQ(c.missing.empty() ? std::to_string(i) + "\n" : "old\n",
                          readFile(m.dest + "f" + std::to_string(i)))
                    << i;
        }
    }
}

// The check of an archive's listed entries counts as missing only what is
// not there ("no such file", "not a folder"); any other answer of the look
// (a link of another user in the way, no permission to search a folder, too
// many open files) is no answer either: the check fails with a line that
// names the first entry it met and the error.
TEST(Untar, TheCheckOfListedEntriesCallsNoErrorSuccess)
{
    SKIP_UNLESS_ROOT();
    Scratch s;
    const std::string top = s / "top", outside = s / "outside";
    run("chmod 0755 '" + s.path() + "' && mkdir -p '" + top + "/d/a/b/c/e' '" + top + "/closed' '" +
        outside + "' && echo f > '" + top + "/f' && echo g > '" + top + "/d/g' && echo x > '" + top +
        "/d/a/b/c/e/x' && echo x > '" + top + "/closed/x' && echo x > '" + outside +
        "/x' && chmod 0700 '" + top + "/closed'");
    ASSERT_EQ(0, symlink(outside.c_str(), (top + "/byother").c_str()));
    ASSERT_EQ(0, lchown((top + "/byother").c_str(), kOtherUser, kOtherUser));
    GuardedRoot guard(top);
    const std::string from = "the.tar";  // as the lines name the archive
    struct Case {
        const char *name;
        std::vector<std::string> listed;
        bool otherUser;  // looks as another user
        bool fewFiles;   // with one descriptor to spare
        std::vector<std::string> lines;
    } cases[] = {
        {"all there", {"f", "d", "./d//g", "d/a/b/c/e/x", ""}, false, false, {}},
        {"missing, and below a file", {"f", "gone", "f/x", "d/none/x"}, false, false,
         {"-1 Untar couldn't find " + top + "/gone in the.tar, nor 2 more of its entries"}},
        {"a link of another user", {"f", "byother/x"}, false, false,
         {"-1 Untar couldn't look for " + top + "/byother/x in the.tar: Not following " + top +
          "/byother: a link that another user made"}},
        {"a folder it may not search", {"gone", "d/g", "closed/x"}, true, false,
         {"-1 Untar couldn't find " + top + "/gone in the.tar",
          "-1 Untar couldn't look for " + top + "/closed/x in the.tar: Permission denied"}},
        {"too many open files", {"f", "d/a/b/c/e/x"}, false, true,
         {"-1 Untar couldn't look for " + top + "/d/a/b/c/e/x in the.tar: Too many open files"}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        int said[2];
        ASSERT_EQ(0, pipe(said));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(said[0]);
            if (c.otherUser && !BecomeOtherUser()) _exit(3);
            std::vector<char *> files;
            for (std::string &n : c.listed) files.push_back(&n[0]);
            TR_InstTar tar = {nullptr, (int)files.size(), nullptr, files.data()};
            Updates up;
            trinst::Folder folder;
            if (!folder.openFolder(top.c_str())) _exit(3);
            const struct rlimit few = {(rlim_t)folder.fd + 2, (rlim_t)folder.fd + 2};
            if (c.fewFiles && (close_range(folder.fd + 1, ~0U, 0) != 0 ||
                               setrlimit(RLIMIT_NOFILE, &few) != 0))
                _exit(3);
            const bool there = trinst::ListedEntriesInPlace(&tar, folder.fd, top.c_str(), from,
                                                            up.fp());
            const std::string lines = up.text();
            if (write(said[1], lines.data(), lines.size()) != (ssize_t)lines.size()) _exit(3);
            _exit(there ? 0 : 1);
        }
        close(said[1]);
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
        close(said[0]);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(3, WEXITSTATUS(status));
        EXPECT_EQ(c.lines.empty() ? 0 : 1, WEXITSTATUS(status));
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(c.lines, lines);
    }
}

// A listed entry that the check can't look for fails the archive as a
// missing one does, and nothing of it goes in place: here the archive's own
// link leads through a link of another user.
TEST(Untar, AListedEntryBehindARefusedLinkFailsTheArchive)
{
    SKIP_UNLESS_ROOT();
    Medium m;
    GuardedRoot guard(m.root);
    const std::string outside = m.scratch / "outside";
    run("mkdir -p '" + outside + "/nested' && echo x > '" + outside + "/nested/x'");
    ASSERT_EQ(0, symlink((outside + "/nested").c_str(), (outside + "/byother").c_str()));
    ASSERT_EQ(0, lchown((outside + "/byother").c_str(), kOtherUser, kOtherUser));
    MadeArchive a(m, "lib.tar", "ln -s '" + outside + "/byother' lib && echo t > tool", "lib tool",
                  {"tool", "lib/x"});
    Updates up;
    EXPECT_EQ(1, TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                              TR_INST_INSTALL_MODE));
    std::vector<std::string> errors;
    for (const std::string &line : up.lines())
        if (line[0] == '-') errors.push_back(line);
    EXPECT_EQ(std::vector<std::string>{"-1 Untar couldn't look for " + m.dest + "lib/x in " + a.path +
                                       ": Not following " + outside +
                                       "/byother: a link that another user made"},
              errors);
    EXPECT_EQ("", listing(m.dest));
}

// Entries that a folder keeps out (one that nobody may change) give one
// error line for that folder, not one for each: the rest of it is left
// out, the other folders are filled and the archive fails. An entry kept out
// on its own (an immutable file at its name) is named itself.
TEST(Untar, AFolderThatKeepsItsEntriesOutIsSaidOnce)
{
    SKIP_UNLESS_ROOT();
    Medium m;
    MadeArchive a(m, "many.tar",
                  "mkdir -p fixed/sub open && for i in $(seq 50); do echo $i > fixed/f$i; done && "
                  "echo s > fixed/sub/s && echo o > open/o && echo new > open/stuck",
                  "fixed/* fixed/sub/s open/o open/stuck");
    run("mkdir -p '" + m.dest + "fixed' '" + m.dest + "open' && echo old > '" + m.dest +
        "open/stuck'");
    opstest::Immutable immutable;
    if (!immutable.set(m.dest + "fixed") || !immutable.set(m.dest + "open/stuck"))
        GTEST_SKIP() << "no immutable folders here";
    Updates up;
    EXPECT_EQ(1, TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                              TR_INST_INSTALL_MODE));
    std::vector<std::string> lines = up.lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ((std::vector<std::string>{
                  "-1 Untar couldn't put " + m.dest + "open/stuck in place: Operation not permitted",
                  "-1 Untar couldn't put entries into " + m.dest + "fixed: Operation not permitted"}),
              lines);
    EXPECT_EQ("o\n", readFile(m.dest + "open/o"));
    EXPECT_EQ("old\n", readFile(m.dest + "open/stuck"));
    EXPECT_EQ("", listing(m.dest + "fixed"));
    EXPECT_EQ("fixed\nopen\n", listing(m.dest));
}

// A user other than root (-noroot) installs an archive's read-only folders
// too, and one it may not read, into an empty folder and over an earlier
// installation: a folder moves, or is emptied, while it may be read and
// written, and gets the archive's mode back.
TEST(Untar, AUserOtherThanRootPutsReadOnlyFoldersInPlace)
{
    SKIP_UNLESS_ROOT();
    Medium m;
    MadeArchive a(m, "ro.tar",
                  "mkdir -p ro/sub hid && echo f > ro/sub/f && echo g > ro/g && echo h > hid/h && "
                  "chmod 0555 ro ro/sub && chmod 0311 hid",
                  "ro ro/sub ro/sub/f ro/g hid hid/h", {"ro", "ro/sub", "ro/sub/f", "ro/g"});
    run("chown -R " + std::to_string(kOtherUser) + " '" + m.scratch.path() + "'");
    for (const char *when : {"into an empty folder", "over an earlier installation"}) {
        SCOPED_TRACE(when);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
                _exit(2);
            Updates up;
            int result = TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                      TR_INST_INSTALL_MODE);
            if (result != 0) fprintf(stderr, "%s", up.text().c_str());
            _exit(result);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(0555u, modeOf(m.dest + "ro"));
        EXPECT_EQ(0555u, modeOf(m.dest + "ro/sub"));
        EXPECT_EQ("g\n", readFile(m.dest + "ro/g"));
        EXPECT_EQ("f\n", readFile(m.dest + "ro/sub/f"));
        EXPECT_EQ(0311u, modeOf(m.dest + "hid"));
        EXPECT_EQ("h\n", readFile(m.dest + "hid/h"));
        EXPECT_EQ("hid\nro\n", listing(m.dest));
    }
}

// Where a link of root leads to another file system, the entries there are
// copies of what tar made, as tar -x would have made them there: modes,
// times, links, the two names of a hard link.
TEST(Untar, EntriesOnAnotherFileSystemAsTarLeavesThem)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount";
    Medium m;
    GuardedRoot guard(m.root);
    MadeArchive a(m, "lib.tar",
                  "mkdir -p lib/sub && echo one > lib/a && ln lib/a lib/h && ln -s a lib/s && "
                  "echo z > lib/sub/z && chmod 0750 lib/sub && chmod 0600 lib/a",
                  "lib/a lib/h lib/s lib/sub lib/sub/z");
    const std::string other = m.scratch / "other", byTar = m.scratch / "byTar";
    run("mkdir -p '" + other + "' '" + byTar + "'");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // In a mount namespace of its own: a tmpfs at other, where lib of
        // both folders leads.
        bool ready = PrivateTmpfs(other, "size=4m") &&
                     mkdir((other + "/ours").c_str(), 0755) == 0 &&
                     mkdir((other + "/tars").c_str(), 0755) == 0 &&
                     symlink((other + "/ours").c_str(), (m.dest + "lib").c_str()) == 0 &&
                     symlink((other + "/tars").c_str(), (byTar + "/lib").c_str()) == 0;
        if (!ready) _exit(2);
        Updates up;
        int result = TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                  TR_INST_INSTALL_MODE);
        int tar = system(("cd '" + byTar + "' && tar --no-same-owner -xBof '" + a.path + "'").c_str());
        writeFile(m.scratch / "ours", treeOf(other + "/ours") + up.text());
        writeFile(m.scratch / "tars", treeOf(other + "/tars"));
        _exit(result == 0 && tar == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no private mount of a tmpfs here";
    EXPECT_EQ(0, WEXITSTATUS(status));
    const std::string ours = readFile(m.scratch / "ours");
    EXPECT_EQ(readFile(m.scratch / "tars"), ours);
    EXPECT_NE(std::string::npos, ours.find("f 600 2 4 978400000")) << ours;  // both names, one file
}

// Below a guarded root too, a link of root at the place of a folder that the
// archive holds gives way to the folder (tar removes it, and a removal
// follows no link): nothing goes into its target, whose mode and times
// stay, and removing the archive's entries later removes the folder.
// Another user's link there is refused as anywhere, named in an error line.
TEST(Untar, AFolderOfTheArchiveTakesThePlaceOfALinkOfRoot)
{
    SKIP_UNLESS_ROOT();
    for (uid_t owner : {(uid_t)0, kOtherUser}) {
        SCOPED_TRACE(owner);
        Medium m;
        GuardedRoot guard(m.root);
        MadeArchive a(m, "doc.tar",
                      "mkdir -p doc/sub && echo guide > doc/sub/guide.txt && chmod 0750 doc",
                      "doc doc/sub doc/sub/guide.txt", {"doc", "doc/sub", "doc/sub/guide.txt"});
        const std::string moved = m.scratch / "moved";
        run("mkdir -p '" + moved + "' && chmod 0700 '" + moved + "' && touch -d " + kOldTime +
            " '" + moved + "'");
        ASSERT_EQ(0, symlink(moved.c_str(), (m.dest + "doc").c_str()));
        ASSERT_EQ(0, lchown((m.dest + "doc").c_str(), owner, owner));
        Updates up;
        const int result = TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                        TR_INST_INSTALL_MODE);
        struct stat st = {};
        ASSERT_EQ(0, stat(moved.c_str(), &st));
        EXPECT_EQ(0700u, st.st_mode & 07777);
        EXPECT_EQ(978307200, st.st_mtime);
        EXPECT_EQ("", listing(moved));
        if (owner != 0) {
            EXPECT_EQ(1, result);
            std::vector<std::string> errors;
            for (const std::string &line : up.lines())
                if (line[0] == '-') errors.push_back(line);
            EXPECT_EQ(std::vector<std::string>{"-1 Not following " + m.dest +
                                               "doc: a link that another user made"},
                      errors);
            continue;
        }
        EXPECT_EQ(0, result) << up.text();
        ASSERT_EQ(0, lstat((m.dest + "doc").c_str(), &st));
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(0750u, st.st_mode & 07777);
        EXPECT_EQ("guide\n", readFile(m.dest + "doc/sub/guide.txt"));
        Updates removal;
        EXPECT_EQ(0, DeleteUntar(&a.tar, m.dest.c_str(), removal.fp()));
        EXPECT_EQ("", listing(m.dest));
    }
}

// The move holds a bounded number of descriptors, whatever the archive's
// size or depth: under a limit of 128, 1,100 files with a second name each
// go onto another file system (a tmpfs that a link of root leads to) as tar
// puts them there, and a folder 600 levels deep goes into one that stands
// there already, its deepest file listed, and is removed again.
TEST(Untar, TheMoveNeedsFewDescriptorsWhateverTheArchivesSizeOrDepth)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount";
    Medium m;
    GuardedRoot guard(m.root);
    MadeArchive wide(m, "wide.tar",
                     "mkdir -p lib/h && for i in $(seq 1100); do echo $i > lib/f$i; done && "
                     "ln lib/f* lib/h/",
                     "lib/f* lib/h/*");
    std::string deepest = "deep";
    for (int i = 0; i < 600; i++) deepest += "/a";
    MadeArchive deep(m, "deep.tar", "mkdir -p " + deepest + " && echo x > " + deepest + "/f",
                     "$(find deep)", {deepest + "/f"});
    const std::string other = m.scratch / "other", byTar = m.scratch / "byTar";
    run("mkdir -p '" + other + "' '" + byTar + "' && cd '" + m.dest + "' && mkdir -p " + deepest);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        bool ready = PrivateTmpfs(other, "size=64m") &&
                     mkdir((other + "/ours").c_str(), 0755) == 0 &&
                     mkdir((other + "/tars").c_str(), 0755) == 0 &&
                     symlink((other + "/ours").c_str(), (m.dest + "lib").c_str()) == 0 &&
                     symlink((other + "/tars").c_str(), (byTar + "/lib").c_str()) == 0;
        const struct rlimit few = {128, 128};
        if (!ready || setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(2);
        std::string report;
        int failed = 0;
        for (TR_InstTar *tar : {&wide.tar, &deep.tar}) {
            Updates up;
            if (TR_instUntar(tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                             TR_INST_INSTALL_MODE) != 0)
                failed = 1;
            report += up.text();
        }
        // Its listed entry is removed again through as many folders.
        Updates removal;
        const bool installed = readFile(m.dest + deepest + "/f") == "x\n";
        if (!installed || DeleteUntar(&deep.tar, m.dest.c_str(), removal.fp()) != 0 ||
            exists(m.dest + deepest + "/f"))
            failed = 1;
        report += removal.text().substr(removal.text().find('\n') + 1);
        int tar = system(("cd '" + byTar + "' && tar --no-same-owner -xBof '" + wide.path + "'").c_str());
        writeFile(m.scratch / "ours", treeOf(other + "/ours") + report);
        writeFile(m.scratch / "tars", treeOf(other + "/tars") + "+1 " + deep.path + " " + m.dest +
                                          deepest + "/f\n");
        _exit(failed == 0 && tar == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no private mount of a tmpfs here";
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(readFile(m.scratch / "tars"), readFile(m.scratch / "ours"));
}

// Where an archive's FIFOs, devices, files and links go onto another file
// system (a tmpfs that a link of root leads to) into a folder that another
// user may write, that user watches the folder and swaps each name the move
// makes there for a link to a file of root's outside it, run after run: the
// move sets mode and times only on what it made, never through the link,
// and a run either puts the archive's own entries in place or fails with an
// error line.
TEST(Untar, AnEntryCopiedToAnotherFileSystemIsSetOnlyThroughWhatWasMade)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount and devices";
    Medium m;
    GuardedRoot guard(m.root);
    const int nodes = 25;
    MadeArchive a(m, "nodes.tar",
                  "mkdir lib && for i in $(seq " + std::to_string(nodes) +
                      "); do mkfifo lib/p$i && mknod lib/c$i c 1 3 && echo $i > lib/r$i && "
                      "ln -s t$i lib/s$i; done && chmod 4755 lib/p* lib/c* lib/r*",
                  "lib/p* lib/c* lib/r* lib/s*");
    const std::string other = m.scratch / "other", victim = m.scratch / "victim";
    const std::string report = m.scratch / "report";
    writeFile(victim, "root's\n", 0644);
    run("mkdir -p '" + other + "'");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        bool ready = PrivateTmpfs(other, "size=4m,mode=0777") &&
                     symlink(other.c_str(), (m.dest + "lib").c_str()) == 0;
        if (!ready) _exit(2);
        int sync[2];
        if (pipe(sync) != 0) _exit(3);
        pid_t racer = fork();
        if (racer == 0) {
            int in = inotify_init1(IN_CLOEXEC);
            int dir = open(other.c_str(), O_PATH | O_DIRECTORY);
            if (in < 0 || dir < 0 || inotify_add_watch(in, other.c_str(), IN_CREATE) < 0 ||
                !BecomeOtherUser() || write(sync[1], "r", 1) != 1)
                _exit(3);
            alignas(struct inotify_event) char buf[4096];
            for (;;) {
                ssize_t got = read(in, buf, sizeof buf);
                if (got <= 0) _exit(4);
                for (char *at = buf; at < buf + got;) {
                    auto *ev = reinterpret_cast<struct inotify_event *>(at);
                    at += sizeof *ev + ev->len;
                    if (ev->len == 0 || strncmp(ev->name, ".untar-", 7) != 0) continue;
                    (void)unlinkat(dir, ".bait", 0);
                    if (symlinkat(victim.c_str(), dir, ".bait") == 0)
                        (void)renameat2(dir, ".bait", dir, ev->name, RENAME_EXCHANGE);
                }
            }
        }
        char byte = 0;
        close(sync[1]);
        if (racer < 0 || read(sync[0], &byte, 1) != 1) _exit(3);
        int changed = 0, failed = 0, silent = 0, wrong = 0;
        for (int i = 0; i < 100; i++) {
            Updates up;
            const int result = TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                            TR_INST_INSTALL_MODE);
            struct stat st = {};
            if (lstat(victim.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                (st.st_mode & 07777) != 0644 || readFile(victim) != "root's\n") {
                changed++;
                chmod(victim.c_str(), 0644);
            }
            if (result != 0) {
                failed++;
                silent += up.text().find("-1 ") == std::string::npos;
            }
            // What stands at an entry's name (of this run or an earlier one:
            // a run that failed may have left some out) is the archive's; a
            // run that succeeded left none out.
            for (int n = 1; n <= nodes; n++) {
                const std::string at = other + "/", i = std::to_string(n);
                auto archives = [&](const char *kind) {
                    const std::string path = at + kind + i;
                    struct stat st = {};
                    char target[16] = {};
                    if (lstat(path.c_str(), &st) != 0) return result != 0;
                    switch (*kind) {
                    case 'p': return S_ISFIFO(st.st_mode) && (st.st_mode & 07777) == 04755;
                    case 'c':
                        return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3) &&
                               (st.st_mode & 07777) == 04755;
                    case 'r':
                        return S_ISREG(st.st_mode) && (st.st_mode & 07777) == 04755 &&
                               readFile(path) == i + "\n";
                    default:
                        return readlink(path.c_str(), target, sizeof target - 1) > 0 &&
                               target == "t" + i;
                    }
                };
                for (const char *kind : {"p", "c", "r", "s"}) wrong += !archives(kind);
            }
        }
        kill(racer, SIGKILL);
        waitpid(racer, nullptr, 0);
        writeFile(report, std::to_string(changed) + " " + std::to_string(failed) + " " +
                              std::to_string(silent) + " " + std::to_string(wrong));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no private mount of a tmpfs here";
    ASSERT_EQ(0, WEXITSTATUS(status)) << "the other user could not watch the folder";
    int changed = -1, failed = -1, silent = -1, wrong = -1;
    ASSERT_EQ(4, sscanf(readFile(report).c_str(), "%d %d %d %d", &changed, &failed, &silent, &wrong));
    EXPECT_EQ(0, changed) << "runs that changed root's file";
    EXPECT_EQ(0, silent) << "runs that failed without an error line";
    EXPECT_EQ(0, wrong) << "names that hold no entry of the archive, or none after a run that succeeded";
    std::printf("runs failed: %d of 100\n", failed);
}

// Another user who may write the folders of an earlier installation keeps
// swapping one of them with a link of root's beside it (one that an earlier
// installation left, to a folder of root's outside), while an archive that
// holds those folders goes into them, run after run, each level of 20 in
// turn: the move enters the folder it opened, never root's folder through
// the link, at the levels it comes back to after closing them as well.
TEST(Untar, AFolderSwappedForALinkOfRootsIsNeverEntered)
{
    SKIP_UNLESS_ROOT();
    Medium m;
    GuardedRoot guard(m.root);
    const int depth = 20;
    MadeArchive a(m, "pub.tar",
                  "p=pub; for i in $(seq " + std::to_string(depth) +
                      "); do p=$p/d$i; mkdir -p $p; for f in a b c; do echo $f > $p/$f; done; "
                      "done && find pub/d1 -type d -exec chmod 0777 {} +",
                  "$(find pub/d1)");
    const std::string secret = m.scratch / "secret", pub = m.dest + "pub";
    run("chmod 0755 '" + m.scratch.path() + "' && mkdir -m 0700 '" + secret + "' && touch -d " +
        kOldTime + " '" + secret + "'");
    auto folderAbove = [&](int level) {
        std::string folder = pub;
        for (int i = 1; i < level; i++) folder += "/d" + std::to_string(i);
        return folder;
    };
    // Their folders, each with root's link beside it.
    auto earlier = [&] {
        run("rm -rf '" + pub + "' && mkdir -m 0777 '" + pub + "'");
        for (int i = 1; i <= depth; i++) {
            const std::string above = folderAbove(i), n = std::to_string(i);
            EXPECT_EQ(0, symlink(secret.c_str(), (above + "/l" + n).c_str()));
            EXPECT_EQ(0, mkdir((above + "/d" + n).c_str(), 0755));
            EXPECT_EQ(0, chown((above + "/d" + n).c_str(), kOtherUser, kOtherUser));
        }
    };
    // The level the other user is to swap (0: none) and the one it swaps.
    auto *want = static_cast<std::atomic<int> *>(mmap(nullptr, 2 * sizeof(std::atomic<int>),
                                                      PROT_READ | PROT_WRITE,
                                                      MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, (void *)want);
    std::atomic<int> *swapping = want + 1;
    new (want) std::atomic<int>(0);
    new (swapping) std::atomic<int>(-1);
    pid_t racer = fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        if (!BecomeOtherUser()) _exit(2);
        for (;;) {
            const int level = want->load();
            int dir = level > 0 ? open(folderAbove(level).c_str(), O_PATH | O_DIRECTORY) : -1;
            swapping->store(dir >= 0 ? level : 0);
            const std::string n = std::to_string(level), d = "d" + n, l = "l" + n;
            while (want->load() == level) {
                if (dir < 0)
                    usleep(1000);
                else
                    (void)renameat2(dir, d.c_str(), dir, l.c_str(), RENAME_EXCHANGE);
            }
            if (dir >= 0) close(dir);
        }
    }
    KilledAtEnd ended{racer};
    auto await = [&](int level) {
        for (int wait = 0; wait < 60000 && swapping->load() != level; wait++) usleep(1000);
        return swapping->load() == level;
    };
    int failed = 0;
    std::vector<int> reached;  // the levels at which root's folder was written or changed
    for (int i = 0; i < 100; i++) {
        SCOPED_TRACE(i);
        const int level = 1 + i % depth;
        want->store(0);
        ASSERT_TRUE(await(0)) << "the other user did not stop";
        earlier();
        want->store(level);
        ASSERT_TRUE(await(level)) << "the other user could not reach level " << level;
        Updates up;
        if (TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                         TR_INST_INSTALL_MODE) != 0) {
            failed++;
            EXPECT_NE(std::string::npos, up.text().find("-1 ")) << up.text();
        }
        struct stat st = {};
        ASSERT_EQ(0, stat(secret.c_str(), &st));
        if ((st.st_mode & 07777) != 0700 || st.st_mtime != 978307200 || listing(secret) != "") {
            reached.push_back(level);
            run("find '" + secret + "' -mindepth 1 -delete && chmod 0700 '" + secret +
                "' && touch -d " + kOldTime + " '" + secret + "'");
        }
    }
    EXPECT_EQ(std::vector<int>{}, reached) << "runs that reached root's folder";
    std::printf("runs failed: %d of 100\n", failed);
}

// The opens (open, openat, openat2) that work makes in a process of its
// own, counted as strace counts them (the processes it starts are not
// counted), and the highest descriptor one of them gave: the lowest free
// one is given, so that is about how many were open at the worst.
struct Opens {
    long count = 0;
    long highest = -1;
    long listed = 0;  // bytes of folder listings read
    int status = -1;  // work's exit status
};

Opens OpensOf(const std::function<int()> &work)
{
    Opens opens;
    pid_t pid = fork();
    if (pid < 0) return opens;
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(120);
        raise(SIGSTOP);
        _exit(work());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return opens;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, (void *)(long)(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int deliver = 0;
    bool opening = false, listing = false;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, (void *)(long)deliver) != 0) break;
        deliver = 0;
        if (waitpid(pid, &status, 0) != pid) break;
        if (WIFEXITED(status)) {
            opens.status = WEXITSTATUS(status);
            break;
        }
        if (WIFSIGNALED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);
            continue;
        }
        struct __ptrace_syscall_info info = {};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, (void *)sizeof info, &info) <= 0) continue;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            const long nr = (long)info.entry.nr;
            opening = nr == SYS_open || nr == SYS_openat || nr == SYS_openat2;
            listing = nr == SYS_getdents64;
            if (opening) opens.count++;
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && !info.exit.is_error) {
            if (opening) opens.highest = std::max<long>(opens.highest, info.exit.rval);
            if (listing) opens.listed += info.exit.rval;
        }
    }
    return opens;
}

// Every loop over an archive's listed entries (made writable, checked in the
// private folder, removed) takes them in the order of their paths, and they
// and the move walk with a few folders open: a tree 400 folders deep with a
// file in each, listed in tar's order (each entry one level below the last),
// reversed or shuffled, is installed into an empty folder, installed again
// over itself and removed under a limit of a few dozen open files, each
// folder opened a few times (made writable, checked, placed, read, given its
// mode, and reached again on the way up in each tree).
TEST(Untar, ListedEntriesTakeFewOpensAndDescriptorsWhateverTheirOrder)
{
    Medium m;
    const int depth = 400;
    std::vector<std::string> tarsOrder;
    std::string members, folder;
    for (int i = 0; i < depth; i++) {
        folder += i > 0 ? "/d" : "d";
        tarsOrder.push_back(folder);
        tarsOrder.push_back(folder + "/f");
    }
    for (const std::string &e : tarsOrder) members += e + "\n";
    writeFile(m.scratch / "members", members);
    MadeArchive a(m, "deep.tar",
                  "p=.; for i in $(seq " + std::to_string(depth) + "); do p=$p/d; mkdir $p; "
                  "echo $i > $p/f; done",
                  "-T '" + m.scratch / "members'", tarsOrder);
    std::vector<std::string> reversed(tarsOrder.rbegin(), tarsOrder.rend());
    std::vector<std::string> shuffled = tarsOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(38));
    const struct {
        const char *name;
        std::vector<std::string> &listed;
    } orders[] = {{"tar's", tarsOrder}, {"reversed", reversed}, {"shuffled", shuffled}};
    const long entries = (long)tarsOrder.size();
    for (const auto &order : orders) {
        SCOPED_TRACE(order.name);
        std::vector<char *> files;
        for (std::string &n : order.listed) files.push_back(&n[0]);
        TR_InstTar tar = a.tar;
        tar.ppFiles = files.data();
        // A few dozen descriptors besides the standard three, whatever the
        // depth; none of the test's own stays open.
        const struct rlimit few = {3 + 32, 3 + 32};
        auto limited = [&] {
            return close_range(3, ~0U, 0) == 0 && setrlimit(RLIMIT_NOFILE, &few) == 0;
        };
        auto install = [&] {
            if (!limited()) return 2;
            Updates up;
            const int result = TR_instUntar(&tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                            TR_INST_INSTALL_MODE);
            if (result != 0) fprintf(stderr, "%s", up.text().c_str());
            return result;
        };
        for (const char *when : {"into an empty folder", "over itself"}) {
            const Opens opens = OpensOf(install);
            EXPECT_EQ(0, opens.status) << when;
            std::printf("%s order, %s: %ld opens for %ld listed entries, descriptors up to %ld\n",
                        order.name, when, opens.count, entries, opens.highest);
            EXPECT_LE(opens.count, 5 * entries) << when;
            EXPECT_LT(opens.highest, 32) << when;
        }
        EXPECT_EQ("400\n", readFile(m.dest + folder + "/f"));
        const Opens removal = OpensOf([&] {
            if (!limited()) return 2;
            Updates up;
            const int result = DeleteUntar(&tar, m.dest.c_str(), up.fp());
            if (result != 0) fprintf(stderr, "%s", up.text().c_str());
            return result;
        });
        EXPECT_EQ(0, removal.status);
        std::printf("%s order, removal: %ld opens for %ld listed entries, descriptors up to %ld\n",
                    order.name, removal.count, entries, removal.highest);
        EXPECT_LE(removal.count, 5 * entries);
        EXPECT_LT(removal.highest, 32);
        EXPECT_EQ("", listing(m.dest));
    }
}

// The clean-up of a private folder reads each folder's names once, however
// many folders it holds and however deep, with a few descriptors: a folder
// of 2000 folders, each with a file, and a chain of 300. Listing a folder
// again after each folder it removes from it reads the 2000 names 2000
// times over.
TEST(Untar, TheCleanUpOfAPrivateFolderListsEachFolderOnce)
{
    namespace fs = std::filesystem;
    Medium m;
    const std::string top = m.scratch / "top";
    run("mkdir -p '" + top + "' && cd '" + top + "' && for i in $(seq 2000); do mkdir d$i && "
        "echo $i > d$i/f; done && p=deep; for i in $(seq 300); do p=$p/a; done; mkdir -p $p && "
        "echo x > $p/f && chmod 0500 deep/a");
    long entries = 0, folders = 1;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(top)) {
        entries++;
        if (e.is_directory()) folders++;
    }
    const Opens clean = OpensOf([&] {
        int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0 && trinst::EmptyFolder(fd) ? 0 : 1;
    });
    std::printf("%ld entries in %ld folders: %ld bytes of listings read, %ld opens, descriptors "
                "up to %ld\n", entries, folders, clean.listed, clean.count, clean.highest);
    EXPECT_EQ(0, clean.status);
    EXPECT_EQ("", listing(top));
    // A listing entry takes at most 32 bytes here (names below 13 bytes),
    // and a folder's listing its "." and ".." besides.
    EXPECT_LE(clean.listed, 32 * (entries + 2 * folders));
    EXPECT_LE(clean.count, 4 * folders);
    EXPECT_LT(clean.highest, 16);
}

// Where the private folder can't be made, the error line says so and why,
// and nothing is left: with too few descriptors (at every limit from the
// fewest the archive opens with to enough), with no process to spare for
// its watcher (another user's limit of none), and in an installer child
// whose watcher could not be started. Lines about tar are for tar alone.
TEST(Untar, APrivateFolderThatCantBeMadeIsSaidSo)
{
    SKIP_UNLESS_ROOT();
    Medium m;
    Archive a(m, "one.tar", {10}, false);
    run("chmod -R a+rwX '" + m.scratch.path() + "'");
    const std::string out = m.scratch / "lines";
    // Each run in a child of its own, its lines and result in out.
    auto untar = [&](uid_t user, const std::function<bool()> &limit) {
        return InChild(user, 022, [&] {
            if (close_range(3, ~0U, 0) != 0) return 3;
            FILE *lines = fopen(out.c_str(), "w");
            if (lines == nullptr || !limit()) return 2;
            const int result = TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, lines,
                                            TR_INST_INSTALL_MODE);
            return fclose(lines) == 0 ? result : 4;
        });
    };
    const std::string made = "-1 Untar couldn't make a private folder in " + m.dest + " for " +
                             a.path + ": ";
    int saidOfFolder = 0, succeeded = 0;
    for (rlim_t fds = 4; fds <= 24; fds++) {
        SCOPED_TRACE(fds);
        const int result = untar(0, [&] {
            const struct rlimit few = {fds, fds};
            return setrlimit(RLIMIT_NOFILE, &few) == 0;
        });
        const std::string lines = readFile(out);
        ASSERT_TRUE(result == 0 || result == 1) << result;
        EXPECT_EQ("", listing(m.dest).find(".untar-") == std::string::npos ? "" : listing(m.dest));
        if (result == 0) {
            succeeded++;
            EXPECT_EQ("+10 " + a.path + " " + m.dest + "f0\n", lines);
            EXPECT_EQ(std::string(10, 'a'), readFile(m.dest + "f0"));
            unlink((m.dest + "f0").c_str());
            continue;
        }
        EXPECT_NE(std::string::npos, lines.find("-1 ")) << lines;
        if (lines.rfind(made, 0) == 0) {
            saidOfFolder++;
            const std::string why = "Too many open files\n";
            EXPECT_EQ(why, lines.substr(lines.size() - std::min(lines.size(), why.size())));
        }
    }
    EXPECT_GT(saidOfFolder, 0);
    EXPECT_GT(succeeded, 0);
    unlink(out.c_str());
    const int result = untar(kOtherUser, [] {
        const struct rlimit none = {0, 0};
        return setrlimit(RLIMIT_NPROC, &none) == 0;
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(made + "can't start the process that watches it: Resource temporarily unavailable\n",
              readFile(out));
    EXPECT_EQ("", listing(m.dest));
    // An installer child whose watcher setup could not start (no descriptor
    // for its socket) makes no folder of its own either: what a broken-off
    // run leaves running is ended, and it with it.
    unlink(out.c_str());
    const int noWatcher = InChild(0, 022, [&] {
        struct rlimit was;
        if (close_range(3, ~0U, 0) != 0 || getrlimit(RLIMIT_NOFILE, &was) != 0) return 3;
        const struct rlimit none = {3, was.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &none) != 0) return 2;
        trinst::StartWatcher();
        if (setrlimit(RLIMIT_NOFILE, &was) != 0 || trinst::WatcherPid() != -1) return 5;
        const pid_t child = fork();
        if (child == 0) {
            trinst::ServedByWatcher();
            FILE *lines = fopen(out.c_str(), "w");
            if (lines == nullptr) _exit(4);
            const int done = TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, lines,
                                          TR_INST_INSTALL_MODE);
            _exit(fclose(lines) == 0 ? done : 4);
        }
        trinst::WatchChild(child);
        int status = -1;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
                   ? WEXITSTATUS(status) : 6;
    });
    EXPECT_EQ(1, noWatcher);
    EXPECT_EQ(made + "can't start the process that watches it: Too many open files\n", readFile(out));
    EXPECT_EQ("", listing(m.dest));
}

// Called where no run started a watcher (here, as a module in setup itself
// would), each archive has a watcher of its own, and nothing of it is left
// running or standing when the call returns.
TEST(Untar, WithoutARunsWatcherNothingIsLeftRunning)
{
    Medium m;
    Archive a(m, "two.tar", {10, 20}, false);
    Archive z(m, "z.tar.bz2", {30, 40}, true);
    const int result = InChild(0, 022, [&] {
        for (TR_InstTar *tar : {&a.tar, &z.tar, &a.tar}) {
            Updates up;
            if (TR_instUntar(tar, m.src.c_str(), m.dest.c_str(), 0, tar == &z.tar, up.fp(),
                             TR_INST_INSTALL_MODE) != 0)
                return 1;
            int status;
            if (waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD) return 2;
        }
        return 0;
    });
    EXPECT_EQ(0, result);
    EXPECT_EQ("f0\nf1\n", listing(m.dest));
}

// The watcher of a run serves the installer child for its whole life, in a
// process group of its own, and ends once the child has: not when a
// module's daemon that the child forked (holding every descriptor the
// child had) ends, which may be never.
TEST(Untar, TheRunsWatcherEndsWithTheChildNotWithWhatItLeftRunning)
{
    Medium m;
    Archive a(m, "two.tar", {10, 20}, false);
    const std::string daemonPid = m.scratch / "daemon";
    trinst::StartWatcher();
    const pid_t watcher = trinst::WatcherPid();
    ASSERT_GT(watcher, 0);
    int go[2];
    ASSERT_EQ(0, pipe(go));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        trinst::ServedByWatcher();
        close(go[1]);
        int failed = 0;
        for (int i = 0; i < 3; i++) {
            Updates up;
            failed |= TR_instUntar(&a.tar, m.src.c_str(), m.dest.c_str(), 0, 0, up.fp(),
                                   TR_INST_INSTALL_MODE);
        }
        if (fork() == 0) {
            writeFile(daemonPid, std::to_string(getpid()));
            sleep(600);
            _exit(0);
        }
        char byte;
        (void)read(go[0], &byte, 1);
        _exit(failed);
    }
    trinst::WatchChild(child);
    close(go[0]);
    for (int i = 0; i < 600 && !exists(daemonPid); i++) usleep(100000);
    ASSERT_TRUE(exists(daemonPid));
    const pid_t daemon = std::stoi(readFile(daemonPid));
    EXPECT_EQ(watcher, getpgid(watcher));
    EXPECT_EQ(0, kill(watcher, 0)) << "the watcher ended before the child";
    close(go[1]);
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(0, status);
    bool ended = false;
    for (int i = 0; i < 600 && !ended; i++) {
        ended = waitpid(watcher, nullptr, WNOHANG) == watcher;
        if (!ended) usleep(100000);
    }
    EXPECT_TRUE(ended) << "the watcher waits for the module's daemon";
    kill(daemon, SIGKILL);
    trinst::AwaitCleanups();
    EXPECT_EQ(-1, trinst::WatcherPid());
    EXPECT_EQ("f0\nf1\n", listing(m.dest));
}

TEST(DeleteUntar, RemovesEntriesLastFirst)
{
    Scratch s;
    std::string dir = s / "x/";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "d").c_str(), 0755);
    writeFile(dir + "d/f", "1");
    mkdir((dir + "busy").c_str(), 0755);
    writeFile(dir + "busy/other", "1");
    symlink("nowhere", (dir + "link").c_str());
    std::vector<std::string> names = {"d", "d/f", "busy", "gone", "link"};
    std::vector<char *> files;
    for (std::string &n : names) files.push_back(&n[0]);
    int sizes[] = {1, 2, 3, 4, 5};
    TR_InstTar tar = {nullptr, 5, sizes, files.data()};
    Updates up;
    int saved = TR_instDebug;
    TR_instDebug = 1;
    Capture err(2);
    EXPECT_EQ(0, DeleteUntar(&tar, dir.c_str(), up.fp()));
    std::string debug = err.text();
    TR_instDebug = saved;
    EXPECT_EQ((std::vector<std::string>{"+5 " + dir + "link", "+4 " + dir + "gone",
                                        "+3 " + dir + "busy", "+2 " + dir + "d/f", "+1 " + dir + "d"}),
              up.lines());
    EXPECT_EQ("5\n4\n3\n2\n1\n", debug);
    EXPECT_FALSE(exists(dir + "d"));
    EXPECT_FALSE(exists(dir + "link"));  // the link itself, not its target
    EXPECT_TRUE(exists(dir + "busy/other"));
}

// The entries go in the order of their paths, a folder after what it holds,
// whatever the order of the list; their lines still name them from the last
// listed to the first.
TEST(DeleteUntar, AFolderGoesAfterWhatItHoldsWhateverTheListsOrder)
{
    Scratch s;
    const std::string dir = s / "x/";
    run("mkdir -p '" + dir + "d/e' && echo f > '" + dir + "d/f' && echo g > '" + dir + "d/e/g'");
    std::vector<std::string> names = {"d/e/g", "d", "d/f", "d/e"};
    std::vector<char *> files;
    for (std::string &n : names) files.push_back(&n[0]);
    int sizes[] = {1, 2, 3, 4};
    TR_InstTar tar = {nullptr, 4, sizes, files.data()};
    Updates up;
    EXPECT_EQ(0, DeleteUntar(&tar, dir.c_str(), up.fp()));
    EXPECT_EQ((std::vector<std::string>{"+4 " + dir + "d/e", "+3 " + dir + "d/f", "+2 " + dir + "d",
                                        "+1 " + dir + "d/e/g"}),
              up.lines());
    EXPECT_EQ("", listing(dir));
}

TEST(Links, SoftLinkReplacesAndCreatesTheDirectoryPart)
{
    Medium m;
    std::string usr = m.dest + "usr";
    mkdir(usr.c_str(), 0755);
    std::string before = cwd();
    Updates up;
    ASSERT_EQ(0, TR_instSoftlink(usr.c_str(), "libz.so.1", "lib/libz.so", 1, up.fp(),
                                 TR_INST_INSTALL_MODE));
    ASSERT_EQ(0, TR_instSoftlink(usr.c_str(), "libz.so.2", "lib/libz.so", 1, up.fp(),
                                 TR_INST_INSTALL_MODE));
    EXPECT_EQ((std::vector<std::string>{"+1 Softlink lib/libz.so", "+1 Softlink lib/libz.so"}),
              up.lines());
    char target[64] = {0};
    ASSERT_GT(readlink((usr + "/lib/libz.so").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ("libz.so.2", target);
    EXPECT_EQ(0755u, modeOf(usr + "/lib"));
    EXPECT_EQ(before, cwd());
}

TEST(Links, HardLinkTargetIsFoundFromTheLinkDirectory)
{
    Medium m;
    writeFile(m.dest + "real", "data");
    Updates up;
    ASSERT_EQ(0, TR_instHardlink(m.dest.c_str(), "real", "sub/hard", 1, up.fp(),
                                 TR_INST_INSTALL_MODE));
    struct stat a, b;
    ASSERT_EQ(0, stat((m.dest + "real").c_str(), &a));
    ASSERT_EQ(0, stat((m.dest + "sub/hard").c_str(), &b));
    EXPECT_EQ(a.st_ino, b.st_ino);
    // A target that is itself a symbolic link is linked as it stands.
    symlink("real", (m.dest + "soft").c_str());
    ASSERT_EQ(0, TR_instHardlink(m.dest.c_str(), "sub/../soft", "sub/hs", 1, up.fp(),
                                 TR_INST_INSTALL_MODE));
    ASSERT_EQ(0, lstat((m.dest + "soft").c_str(), &a));
    ASSERT_EQ(0, lstat((m.dest + "sub/hs").c_str(), &b));
    EXPECT_TRUE(S_ISLNK(b.st_mode));
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(1, TR_instHardlink(m.dest.c_str(), "missing", "h2", 1, up.fp(), TR_INST_INSTALL_MODE));
    EXPECT_EQ((std::vector<std::string>{"+1 Hardlink sub/hard", "+1 Hardlink sub/hs",
                                        "-1 Hardlink linking file missing to h2", "+1 Hardlink h2"}),
              up.lines());
}

TEST(Links, Failures)
{
    Medium m;
    std::string before = cwd();
    typedef int (*LinkFn)(const char *, const char *, const char *, int, FILE *, TR_InstMode);
    struct Kind {
        LinkFn fn;
        std::string word;
    } kinds[] = {{TR_instHardlink, "Hardlink"}, {TR_instSoftlink, "Softlink"}};
    writeFile(m.dest + "file", "");
    for (const Kind &k : kinds) {
        Updates up;
        EXPECT_EQ(1, k.fn(nullptr, "t", "n", 1, up.fp(), TR_INST_INSTALL_MODE));
        EXPECT_EQ(1, k.fn("d", "", "n", 1, up.fp(), TR_INST_INSTALL_MODE));
        EXPECT_EQ(1, k.fn("d", "t", nullptr, 1, up.fp(), TR_INST_DELETE_MODE));
        std::string missing = m.dest + "nodir";
        EXPECT_EQ(1, k.fn(missing.c_str(), "t", "n", 1, up.fp(), TR_INST_INSTALL_MODE));
        EXPECT_EQ(1, k.fn(m.dest.c_str(), "t", "file/n", 1, up.fp(), TR_INST_INSTALL_MODE));
        std::string invalid = "-1 " + k.word + " invalid parameters";
        EXPECT_EQ((std::vector<std::string>{invalid, invalid, invalid,
                                            "-1 " + k.word + " can't change directory to: " +
                                                missing + ":t->n",
                                            "-1 Uncompress can't create destination directory for:",
                                            "file/n"}),
                  up.lines());
    }
    EXPECT_EQ(before, cwd());
}

TEST(Links, RemovalIsTheGuardedDeleteOfDirectoryAndName)
{
    Medium m;
    symlink("t", (m.dest + "ln").c_str());
    Updates up;
    EXPECT_EQ(0, TR_instSoftlink(m.dest.c_str(), "t", "ln", 9, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ(0, TR_instHardlink(m.dest.c_str(), "t", "gone", 9, up.fp(), TR_INST_DELETE_MODE));
    EXPECT_EQ((std::vector<std::string>{"+9 " + m.dest + "/ln", "+9 " + m.dest + "/gone"}),
              up.lines());
    EXPECT_FALSE(exists(m.dest + "ln"));
}

TEST(QuestionLoop, WithoutDisplayPrintsTheQuestionAndContinues)
{
    Medium m;
    Updates up;
    Capture out(1);
    EXPECT_EQ(0, TR_instQueryForSource(up.fp(), "Copyfile can't open file", "pkg/a.dat"));
    char *place = nullptr;
    EXPECT_EQ(0, TR_instAbortRetryMessageBox(up.fp(), "Q", "f", &place));
    EXPECT_EQ(0, TR_instAbortRetryMessageBox(up.fp(), "Q", "f", nullptr));
    EXPECT_EQ("Copyfile can't open file: pkg/a.datReturning Continue\n"
              "Q: fReturning Continue\n"
              "NULL pSource passed to TR_instAbortRetryMessageBox\n",
              out.text());
    EXPECT_EQ(nullptr, place);
    EXPECT_EQ("-1 Copyfile can't open file: pkg/a.dat\n", up.text());
}

TEST(Helpers, FileSizeAndTRLocation)
{
    Scratch s;
    writeFile(s / "f", "12345");
    symlink("f", (s / "l").c_str());
    EXPECT_EQ(5, TRinstGetFileSize((s / "f").c_str()));
    EXPECT_EQ(1, TRinstGetFileSize((s / "l").c_str()));  // the link, not its target
    EXPECT_EQ(0, TRinstGetFileSize((s / "none").c_str()));

    unsetenv("TR_LOCATION");
    {
        Capture out(1);
        EXPECT_EQ(nullptr, TR_instGetTRLocation());
        EXPECT_EQ("Unable to get TR_LOCATION environment variable\n", out.text());
    }
    umask(022);
    std::string loc = s / "loc";
    setenv("TR_LOCATION", loc.c_str(), 1);
    EXPECT_EQ(loc, std::string(TR_instGetTRLocation()));
    EXPECT_EQ(0700u, modeOf(loc));
    chmod(loc.c_str(), 0755);
    EXPECT_EQ(loc, std::string(TR_instGetTRLocation()));
    EXPECT_EQ(0755u, modeOf(loc));  // an existing one is left as it is
    if (geteuid() == 0) {
        // Root's is 0700 whatever the umask.
        const std::string other = s / "loc2";
        setenv("TR_LOCATION", other.c_str(), 1);
        EXPECT_EQ(0, InChild(0, 0277, [] { return TR_instGetTRLocation() != nullptr ? 0 : 1; }));
        EXPECT_EQ(0700u, modeOf(other));
    }
    unsetenv("TR_LOCATION");
}
