// The history file: writers then reader, the checks that refuse a file, the
// search above the source directory, the version comparison and the two
// configuration walks.
#include "TRinstHistory.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TRinst.h"
#include "TRinstFileOper_testutil.h"
#include "TRinstFolderWalk.h"
#include "lock_holder.h"
#include "TRinstHistoryInternal.h"
#include "mode_refusal.h"

using opstest::Capture;
using opstest::Scratch;
using opstest::SetupRecord;
using opstest::readFile;
using opstest::writeFile;

namespace {

const char *kCorrupt = "History file empty, corrupt, or out-of-date\n";

std::string realDir(const std::string &path)
{
    char buf[4097];
    return realpath(path.c_str(), buf) ? buf : "";
}

// A product with three packages in suites A {p1, p2}, B {p3} and C {} (no
// packages), offered by custom dialog 2 as configurations 10, 11 and 12.
struct Product {
    Scratch scratch;
    std::string src = scratch / "src";
    std::string root = scratch / "root";
    std::string dest = root + "/TrProdX/";
    SetupRecord setup{src, root, "TrProdX", "Prod"};
    TR_InstPackage *p1, *p2, *p3;
    TR_InstSuiteList *a, *b, *c;
    TR_InstConfigList *dialog, *ca, *cb, *cc;

    Product()
    {
        umask(022);
        mkdir(src.c_str(), 0755);
        mkdir(root.c_str(), 0755);
        mkdir(dest.c_str(), 0755);
        p1 = setup.package("p1");
        p2 = setup.package("p2");
        p3 = setup.package("p3");
        a = setup.suite("A", {p1, p2});
        b = setup.suite("B", {p3});
        c = setup.suite("C", {});
        dialog = setup.dialogConfig(2, TR_CONFIG_CUSDLG, {10, 11, 12});
        ca = setup.suiteConfig(10, a);
        cb = setup.suiteConfig(11, b);
        cc = setup.suiteConfig(12, c);
    }
    std::string historyPath() { return dest + "SetupFiles/.Prod.his"; }
    void writeHistory(const std::string &text)
    {
        mkdir((dest + "SetupFiles").c_str(), 0755);
        writeFile(historyPath(), text);
    }
    int read(TR_InstConfigList *config, const char *name = "Prod", const char *version = "3")
    {
        return TR_UpdateSuiteHistory(setup.rec(), config, a, dest.c_str(), name, version);
    }
};

}  // namespace

TEST(History, WritersThenReaderRoundTrip)
{
    Product p;
    TR_InitHistoryFile(p.dest.c_str(), "Prod", "3");
    TR_UpdateHistoryFile(p.dest.c_str(), p.a);
    TR_UpdateHistoryFile(p.dest.c_str(), p.a);  // each run records a suite twice
    // Nothing is in place before the run is committed.
    EXPECT_FALSE(opstest::exists(p.historyPath()));
    EXPECT_EQ(0, TR_instCommitHistoryFile(p.dest.c_str(), 0));
    EXPECT_FALSE(opstest::exists(p.historyPath() + ".new"));
    EXPECT_EQ("HistoryFileVersion 2\nProd\n3\n" + realDir(p.src) +
                  "\nPackage \"p1\" Installed\nPackage \"p2\" Installed\n"
                  "Package \"p1\" Installed\nPackage \"p2\" Installed\n",
              readFile(p.historyPath()));

    p.cb->trSelected = 1;  // cleared by the reset before marking
    Capture out(1);
    EXPECT_EQ(1, p.read(p.dialog));
    EXPECT_EQ("", out.text());
    EXPECT_EQ(1, p.p1->iInstalled);
    EXPECT_EQ(1, p.p2->iInstalled);
    EXPECT_EQ(0, p.p3->iInstalled);
    EXPECT_EQ(1, p.a->iInstalled);
    EXPECT_EQ(0, p.b->iInstalled);
    EXPECT_EQ(1, p.c->iInstalled);  // a suite without packages qualifies
    for (TR_InstConfigList *c : {p.dialog, p.ca, p.cc}) {
        EXPECT_EQ(1, c->trInstalled) << c->iId;
        EXPECT_EQ(1, c->trSelected) << c->iId;
    }
    EXPECT_EQ(0, p.cb->trInstalled);
    EXPECT_EQ(0, p.cb->trSelected);

    EXPECT_EQ(0, TR_RemoveHistoryFile(p.dest.c_str()));
    EXPECT_NE(0, TR_RemoveHistoryFile(p.dest.c_str()));
    EXPECT_EQ(0, p.read(p.dialog));  // no file anywhere: no message
}

TEST(History, ReaderRestoresTheSourceAndTakesPackageLines)
{
    Product p;
    std::string other = p.scratch / "elsewhere";
    p.setup.package("p1");  // a second package of the same name
    p.writeHistory("HistoryFileVersion 2\nThe Prod Suite 3.0\n3\n" + other +
                   "\n"
                   "Package p2 Installed\n"        // no quotes: marks nothing
                   "Package \"nosuch\" Installed\n"  // not declared: ignored
                   "Packages \"p3\" Installed\n"
                   "\"p3\"\n"
                   "Package \"p1\" Installed\n"
                   "Package \"p1\" Installed\n");
    EXPECT_EQ(1, p.read(nullptr));
    EXPECT_EQ(other, std::string(p.setup.rec()->pSourceDirectory));
    int marked = 0;
    for (TR_InstPackageNode *n = p.setup.rec()->pPackageList; n; n = n->pNext)
        if (n->pPackage->iInstalled) {
            EXPECT_STREQ("p1", n->pPackage->pName);
            marked++;
        }
    EXPECT_EQ(2, marked);
    EXPECT_EQ(0, p.a->iInstalled);
}

TEST(History, RefusedFiles)
{
    const char *files[] = {
        "",
        "HistoryFileVersion 1\nProd\n3\n/src\nPackage \"p1\" Installed\n",  // the old number
        "HistoryVersion 2\nProd\n3\n/src\nPackage \"p1\" Installed\n",
        "HistoryFileVersion 2\nOther\n3\n/src\nPackage \"p1\" Installed\n",  // another product
        "HistoryFileVersion 2\nProd\n",
        "HistoryFileVersion 2\nProd\n3\n",  // no source line
        "HistoryFileVersion 2\nProd\n3\n\nPackage \"p1\" Installed\n",  // an empty one
        "HistoryFileVersion 2\nProd\n3\nno/such/dir\nPackage \"p1\" Installed\n",
    };
    for (const char *text : files) {
        Product p;
        p.writeHistory(text);
        std::string source = p.setup.rec()->pSourceDirectory;
        Capture out(1);
        EXPECT_EQ(0, p.read(p.dialog)) << text;
        EXPECT_EQ(kCorrupt, out.text()) << text;
        EXPECT_EQ(0, p.p1->iInstalled);
        EXPECT_EQ(source, p.setup.rec()->pSourceDirectory);
    }
}

TEST(History, AFileThatCantBeWrittenCountsAsAbsent)
{
    Product p;
    p.writeHistory("HistoryFileVersion 2\nProd\n3\n/\nPackage \"p1\" Installed\n");
    chmod(p.historyPath().c_str(), 0444);
    chmod(p.scratch.path().c_str(), 0755);  // reachable by the unprivileged reader
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Root may write any file: read as an ordinary user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        Capture out(1);
        int rc = p.read(p.dialog);
        _exit(rc == 0 && out.text().empty() && p.p1->iInstalled == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

namespace {

const uid_t kOtherUser = 65534;  // nobody
const uid_t kNamelessUser = 54321;

// A valid history of the product naming p1 and a source of its own.
std::string validHistory(const Product &p)
{
    return "HistoryFileVersion 2\nProd\n3\n" + p.scratch / "theirs" + "\nPackage \"p1\" Installed\n";
}

// What the reader makes of what lies at the history's path: the history
// read (1), nothing there (0, no word), or a refusal naming the file, what
// it is and its owner (0, the records as they were).
struct AtThePath {
    const char *what;
    std::function<void(Product &, const std::string &valid)> plant;
    const char *refusal;  // after "<path> is not the installer's own history file: "; NULL: read
};

void expectRead(Product &p, const AtThePath &c)
{
    SCOPED_TRACE(c.what);
    std::string source = p.setup.rec()->pSourceDirectory;
    int found;
    std::string said;
    {
        Capture out(1);
        alarm(60);  // a FIFO opened for reading would hold the reader
        found = p.read(p.dialog);
        alarm(0);
        said = out.text();
    }
    if (c.refusal == nullptr) {
        EXPECT_EQ(1, found);
        EXPECT_EQ("", trinst::HistoryRefusal());
        EXPECT_EQ(p.scratch / "theirs", std::string(p.setup.rec()->pSourceDirectory));
        EXPECT_EQ(1, p.p1->iInstalled);
        return;
    }
    EXPECT_EQ(0, found);
    EXPECT_EQ("", said);
    EXPECT_EQ(p.dest + "SetupFiles/.Prod.his is not the installer's own history file: " + c.refusal,
              trinst::HistoryRefusal());
    EXPECT_EQ(source, std::string(p.setup.rec()->pSourceDirectory));
    EXPECT_EQ(0, p.p1->iInstalled);
    EXPECT_EQ(0, p.dialog->trSelected);
}

}  // namespace

// Only the installer's own history is believed: a regular file with one
// name, the running user's, not writable by group or others, reached
// without a link of another user. Anything else at its path is named, with
// its owner, and nothing of it is read.
TEST(History, OnlyTheInstallersOwnFileIsRead)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    auto mode = [](mode_t m) {
        return [m](Product &p, const std::string &valid) {
            p.writeHistory(valid);
            ASSERT_EQ(0, chmod(p.historyPath().c_str(), m));
        };
    };
    auto owned = [](uid_t uid) {
        return [uid](Product &p, const std::string &valid) {
            p.writeHistory(valid);
            ASSERT_EQ(0, chown(p.historyPath().c_str(), uid, uid));
        };
    };
    // The other user's product folder and SetupFiles, real folders of theirs.
    auto theirFolders = [](uid_t historyOwner) {
        return [historyOwner](Product &p, const std::string &valid) {
            p.writeHistory(valid);
            ASSERT_EQ(0, chown(p.dest.c_str(), kOtherUser, kOtherUser));
            ASSERT_EQ(0, chown((p.dest + "SetupFiles").c_str(), kOtherUser, kOtherUser));
            ASSERT_EQ(0, chown(p.historyPath().c_str(), historyOwner, historyOwner));
        };
    };
    auto linkAtThePath = [](uid_t owner) {
        return [owner](Product &p, const std::string &valid) {
            std::string elsewhere = p.scratch / "planted.his";
            writeFile(elsewhere, valid);
            p.writeHistory("");
            ASSERT_EQ(0, unlink(p.historyPath().c_str()));
            ASSERT_EQ(0, symlink(elsewhere.c_str(), p.historyPath().c_str()));
            ASSERT_EQ(0, lchown(p.historyPath().c_str(), owner, owner));
        };
    };
    // SetupFiles a link to a folder that holds a valid history.
    auto setupFilesLink = [](uid_t owner) {
        return [owner](Product &p, const std::string &valid) {
            std::string folder = p.scratch / "their-setup-files";
            ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
            writeFile(folder + "/.Prod.his", valid);
            std::string link = p.dest + "SetupFiles";
            ASSERT_EQ(0, symlink(folder.c_str(), link.c_str()));
            ASSERT_EQ(0, lchown(link.c_str(), owner, owner));
        };
    };
    const AtThePath cases[] = {
        {"the installer's own, 0644", mode(0644), nullptr},
        {"the installer's own, 0600", mode(0600), nullptr},
        {"the installer's own in the other user's folders", theirFolders(0), nullptr},
        {"SetupFiles a link of root's", setupFilesLink(0), nullptr},
        {"another user's", owned(kOtherUser), "another user's file, owner nobody"},
        {"a user without a name's", owned(kNamelessUser), "another user's file, owner 54321"},
        {"the other user's in their folders", theirFolders(kOtherUser),
         "another user's file, owner nobody"},
        {"group-writable", mode(0664), "writable by group or others, owner root"},
        {"others-writable", mode(0646), "writable by group or others, owner root"},
        {"a second name",
         [](Product &p, const std::string &valid) {
             p.writeHistory(valid);
             ASSERT_EQ(0, link(p.historyPath().c_str(), (p.scratch / "second").c_str()));
         },
         "a file with a second name, owner root"},
        {"a FIFO",
         [](Product &p, const std::string &) {
             p.writeHistory("");
             ASSERT_EQ(0, unlink(p.historyPath().c_str()));
             ASSERT_EQ(0, mkfifo(p.historyPath().c_str(), 0644));
         },
         "not a regular file, owner root"},
        {"a folder",
         [](Product &p, const std::string &) {
             p.writeHistory("");
             ASSERT_EQ(0, unlink(p.historyPath().c_str()));
             ASSERT_EQ(0, mkdir(p.historyPath().c_str(), 0755));
             ASSERT_EQ(0, chown(p.historyPath().c_str(), kOtherUser, kOtherUser));
         },
         "a folder, owner nobody"},
        {"a link of the other user's", linkAtThePath(kOtherUser), "a symbolic link, owner nobody"},
        {"a link of root's", linkAtThePath(0), "a symbolic link, owner root"},
    };
    for (const AtThePath &c : cases) {
        Product p;
        c.plant(p, validHistory(p));
        expectRead(p, c);
    }
    // A link of the other user's in place of SetupFiles is not followed.
    Product p;
    setupFilesLink(kOtherUser)(p, validHistory(p));
    std::string source = p.setup.rec()->pSourceDirectory;
    EXPECT_EQ(0, p.read(p.dialog));
    EXPECT_EQ("Not following " + p.dest + "SetupFiles: a link that another user made",
              trinst::HistoryRefusal());
    EXPECT_EQ(source, std::string(p.setup.rec()->pSourceDirectory));
    EXPECT_EQ(0, p.p1->iInstalled);
    // The next reading starts afresh.
    Product none;
    EXPECT_EQ(0, none.read(none.dialog));
    EXPECT_EQ("", trinst::HistoryRefusal());
}

// The other user owns SetupFiles, where root's own history of an earlier
// run lies beside a file of theirs, and swaps the two names as fast as they
// can while root reads: each reading takes root's history whole or refuses
// theirs, never their lines on the word of a check made on root's.
TEST(History, ASwapRacingTheReaderNeverLendsTheirLines)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    Product p;
    const std::string good = p.scratch / "good", theirs = p.scratch / "theirs";
    p.writeHistory("HistoryFileVersion 2\nProd\n3\n" + good + "\n");
    const std::string swap = p.dest + "SetupFiles/.swap";
    writeFile(swap, "HistoryFileVersion 2\nProd\n3\n" + theirs + "\nPackage \"p1\" Installed\n");
    ASSERT_EQ(0, chown(p.dest.c_str(), kOtherUser, kOtherUser));
    ASSERT_EQ(0, chown((p.dest + "SetupFiles").c_str(), kOtherUser, kOtherUser));
    ASSERT_EQ(0, chown(swap.c_str(), kOtherUser, kOtherUser));
    ASSERT_EQ(0, chmod(p.scratch.path().c_str(), 0755));
    const std::string history = p.historyPath();
    fflush(nullptr);
    pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(3);
        alarm(120);
        for (;;)
            if (renameat2(AT_FDCWD, history.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) != 0)
                _exit(4);
    }
    const std::string refusal =
        history + " is not the installer's own history file: another user's file, owner nobody";
    int read = 0, refused = 0;
    for (int i = 0; i < 300; i++) {
        int found = p.read(nullptr);
        std::string source = p.setup.rec()->pSourceDirectory;
        if (found == 1) {
            read++;
            EXPECT_EQ(good, source);
            EXPECT_EQ("", trinst::HistoryRefusal());
        } else {
            refused++;
            EXPECT_EQ(refusal, trinst::HistoryRefusal());
        }
        EXPECT_NE(theirs, source) << "run " << i;
        EXPECT_EQ(0, p.p1->iInstalled) << "run " << i;
    }
    ASSERT_EQ(0, kill(swapper, SIGKILL));
    int status = 0;
    ASSERT_EQ(swapper, waitpid(swapper, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status)) << "the swapper stopped: " << WEXITSTATUS(status);
    EXPECT_EQ(300, read + refused);
}

// For a user other than root, a file of root's is as good as one of its
// own; another user's is refused, and root's that it can't rewrite counts
// as absent, as its own read-only one does.
TEST(History, AUserOtherThanRootTakesRootsFilesToo)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    const struct {
        const char *what;
        uid_t owner;
        mode_t mode;
        const char *outcome;  // "read", "absent" or the refusal's end
    } cases[] = {
        {"its own", kOtherUser, 0644, "read"},
        {"its own, read-only", kOtherUser, 0444, "absent"},
        {"root's", 0, 0644, "absent"},
        {"root's, writable by others", 0, 0666, "writable by group or others, owner root"},
        {"another user's", kNamelessUser, 0666, "another user's file, owner 54321"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Product p;
        p.writeHistory(validHistory(p));
        ASSERT_EQ(0, chown(p.historyPath().c_str(), c.owner, c.owner));
        ASSERT_EQ(0, chmod(p.historyPath().c_str(), c.mode));
        ASSERT_EQ(0, chmod(p.scratch.path().c_str(), 0755));  // reachable by the reader
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(3);
            Capture out(1);
            int rc = p.read(p.dialog);
            std::string outcome = rc == 1 ? "read" : trinst::HistoryRefusal();
            if (rc == 0 && outcome.empty()) outcome = "absent";
            std::string want = c.outcome;
            if (want != "read" && want != "absent")
                want = p.dest + "SetupFiles/.Prod.his is not the installer's own history file: " +
                       want;
            _exit(outcome == want && out.text().empty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}

// A file found by the search above the source directory is taken on the
// same terms: another user's is named and moves nothing.
TEST(History, AnotherUsersFileFoundBySearchIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    Scratch s;
    if (s.path().find("App") != std::string::npos) GTEST_SKIP() << "scratch name holds App";
    std::string installed = s / "opt/App/";
    std::string source = installed + "SetupRecord/cd";
    ASSERT_EQ(0, system(("mkdir -p '" + source + "' '" + installed + "SetupFiles'").c_str()));
    std::string file = installed + "SetupFiles/.Prod.his";
    writeFile(file, "HistoryFileVersion 2\nProd\n3\n" + source + "\nPackage \"p1\" Installed\n");
    ASSERT_EQ(0, chown(file.c_str(), kOtherUser, kOtherUser));
    SetupRecord setup(source, "/nonexistent-root", "App", "Prod");
    TR_InstPackage *pkg = setup.package("p1");
    TR_InstSuiteList *suite = setup.suite("S", {pkg});
    EXPECT_EQ(0, TR_UpdateSuiteHistory(setup.rec(), nullptr, suite, "/nonexistent-dest/", "Prod", "3"));
    EXPECT_EQ(s / "opt/App" + "/SetupFiles/.Prod.his is not the installer's own history file: "
                               "another user's file, owner nobody",
              trinst::HistoryRefusal());
    EXPECT_EQ("/nonexistent-root", std::string(setup.rec()->pInstallDirectory));
    EXPECT_EQ(0, pkg->iInstalled);
}

// The root is the folder that holds the product directory in which the file
// was found, not the first folder of the same name higher up.
TEST(History, FoundAboveTheSourceDirectoryCutsTheRootAtItsProductDirectory)
{
    for (bool inSetupFiles : {true, false}) {
        Scratch s;
        if (s.path().find("App") != std::string::npos) GTEST_SKIP() << "scratch name holds App";
        std::string installed = s / "opt/Apps/App/";
        std::string source = installed + "SetupRecord/cd";
        ASSERT_EQ(0, system(("mkdir -p '" + source + "' '" + installed + "SetupFiles'").c_str()));
        SetupRecord setup(source, "/nonexistent-root", "App", "Prod");
        TR_InstPackage *pkg = setup.package("p1");
        TR_InstSuiteList *suite = setup.suite("S", {pkg});
        std::string file = installed + (inSetupFiles ? "SetupFiles/" : "") + ".Prod.his";
        writeFile(file, "HistoryFileVersion 2\nProd\n3\n" + source + "\nPackage \"p1\" Installed\n");
        EXPECT_EQ(1, TR_UpdateSuiteHistory(setup.rec(), nullptr, suite, "/nonexistent-dest/",
                                           "Prod", "3"));
        EXPECT_EQ(s / "opt/Apps/", std::string(setup.rec()->pInstallDirectory));
        EXPECT_EQ(1, pkg->iInstalled);
    }
}

namespace {

// An installation at dir below the scratch folder (its history file in
// dir/SetupFiles) and the source directory of a copy of the medium kept
// inside it, dir/SetupRecord/cd, which the search starts from.
std::string plantInstallation(const Scratch &s, const std::string &dir)
{
    std::string source = s / dir + "SetupRecord/cd";
    EXPECT_EQ(0, system(("mkdir -p '" + source + "' '" + s / dir + "SetupFiles'").c_str()));
    writeFile(s / dir + "SetupFiles/.Prod.his",
              "HistoryFileVersion 2\nProd\n3\n" + source + "\nPackage \"p1\" Installed\n");
    return source;
}

// Reads from that source with product directory App: nothing is found and
// the root stays.
void expectNothingFound(const std::string &source)
{
    SetupRecord setup(source, "/nonexistent-root", "App", "Prod");
    TR_InstPackage *pkg = setup.package("p1");
    TR_InstSuiteList *suite = setup.suite("S", {pkg});
    EXPECT_EQ(0, TR_UpdateSuiteHistory(setup.rec(), nullptr, suite, "/nonexistent-dest/", "Prod", "3"));
    EXPECT_EQ("/nonexistent-root", std::string(setup.rec()->pInstallDirectory));
    EXPECT_EQ(0, pkg->iInstalled);
}

}  // namespace

// The file found lies in a folder that is not named as the product
// directory: it is not this product's installation.
TEST(History, AFileFoundOutsideAProductDirectoryIsNotTaken)
{
    Scratch s;
    if (s.path().find("App") != std::string::npos) GTEST_SKIP() << "scratch name holds App";
    expectNothingFound(plantInstallation(s, "opt/App/other/"));
}

// A root destination named on the command line is never replaced by the
// installation found above the source directory.
TEST(History, NoSearchWhenTheCommandLineNamesTheDestination)
{
    Scratch s;
    if (s.path().find("App") != std::string::npos) GTEST_SKIP() << "scratch name holds App";
    std::string source = plantInstallation(s, "opt/App/");
    setenv("TRINST_NOROOT", "", 1);
    std::string program = s / "setup";
    char *args[] = {&program[0], const_cast<char *>("-dest"),
                    const_cast<char *>("/nonexistent-root"), nullptr};
    char *setupPath = nullptr, *root = nullptr;
    ASSERT_EQ(0, TR_instProcessArgs(3, args, &setupPath, &root));
    free(setupPath);
    free(root);
    expectNothingFound(source);
    // The next test in this process must not inherit the named destination.
    ASSERT_EQ(0, TR_instProcessArgs(1, args, &setupPath, &root));
    free(setupPath);
    free(root);
}

TEST(History, ARefusedFileFoundBySearchStillMovesTheRoot)
{
    Scratch s;
    if (s.path().find("App") != std::string::npos) GTEST_SKIP() << "scratch name holds App";
    std::string installed = s / "opt/App/";
    std::string source = installed + "SetupRecord/cd";
    ASSERT_EQ(0, system(("mkdir -p '" + source + "'").c_str()));
    writeFile(installed + ".Prod.his", "HistoryFileVersion 1\n");
    SetupRecord setup(source, "/nonexistent-root", "App", "Prod");
    TR_InstSuiteList *suite = setup.suite("S", {});
    Capture out(1);
    EXPECT_EQ(0, TR_UpdateSuiteHistory(setup.rec(), nullptr, suite, "/nonexistent-dest/", "Prod", "3"));
    EXPECT_EQ(kCorrupt, out.text());
    EXPECT_EQ(s / "opt/", std::string(setup.rec()->pInstallDirectory));
}

TEST(History, ReadingAgainstAMainDialogMarksFromTheNextConfiguration)
{
    Scratch s;
    umask(022);
    std::string dest = s / "root/P/";
    SetupRecord setup(s.path(), s / "root", "P", "Prod");
    TR_InstPackage *pkg = setup.package("p1");
    TR_InstSuiteList *a = setup.suite("A", {pkg});
    TR_InstSuiteList *b = setup.suite("B", {});
    b->pPackageList = nullptr;
    TR_InstConfigList *main = setup.dialogConfig(1, TR_CONFIG_MAINDLG, {2});
    TR_InstConfigList *custom = setup.dialogConfig(2, TR_CONFIG_CUSDLG, {10, 10, 11, 99});
    TR_InstConfigList *ca = setup.suiteConfig(10, a);
    TR_InstConfigList *other = setup.dialogConfig(11, TR_CONFIG_CUSDLG, {});
    main->trSelected = main->trInstalled = 1;
    other->trSelected = 1;
    TR_InitHistoryFile(dest.c_str(), "Prod", "3");
    TR_UpdateHistoryFile(dest.c_str(), a);
    ASSERT_EQ(0, TR_instCommitHistoryFile(dest.c_str(), 0));
    // The suite list starts at A only, so B (no packages) is marked too.
    EXPECT_EQ(1, TR_UpdateSuiteHistory(setup.rec(), main, a, dest.c_str(), "Prod", "3"));
    EXPECT_EQ(0, main->trSelected);  // only its own states were reset
    EXPECT_EQ(0, main->trInstalled);
    EXPECT_EQ(1, other->trSelected);  // not below the main dialog for the reset
    EXPECT_EQ(1, custom->trSelected);
    EXPECT_EQ(1, ca->trInstalled);
    EXPECT_EQ(1, b->iInstalled);
}

TEST(History, WritersReportWhatTheyCantOpen)
{
    Scratch s;
    SetupRecord setup(s.path(), s.path(), "P", "Prod");
    writeFile(s / "P", "a file in the way");
    std::string dest = s / "P/";
    Capture out(1);
    TR_InitHistoryFile(dest.c_str(), "Prod", "3");
    TR_UpdateHistoryFile(dest.c_str(), nullptr);
    // Once the head is lost the run's history is: said once, not per suite.
    std::string path = dest + "/SetupFiles/.Prod.his.new";
    EXPECT_EQ("Unable to open " + path + "\n", out.text());
}

// What a run leaves: the commit puts the new file in place (remove all
// deletes it); a discarded run leaves the file from before.
TEST(History, CommitAndDiscard)
{
    Product p;
    p.writeHistory("the file from before\n");
    TR_InitHistoryFile(p.dest.c_str(), "Prod", "3");
    TR_instDiscardHistoryFile(p.dest.c_str());
    EXPECT_EQ("the file from before\n", readFile(p.historyPath()));
    EXPECT_FALSE(opstest::exists(p.historyPath() + ".new"));
    {
        Capture err(2);
        EXPECT_EQ(-1, TR_instCommitHistoryFile(p.dest.c_str(), 0));  // nothing to commit
        EXPECT_EQ("Error: can't update the history file " + p.dest + "/SetupFiles/.Prod.his\n",
                  err.text());
    }
    EXPECT_EQ("the file from before\n", readFile(p.historyPath()));

    // A link planted in place of the history is replaced, never written
    // through; a stale scratch file of a run broken off is replaced too.
    std::string victim = p.scratch / "victim";
    writeFile(victim, "keep\n");
    ASSERT_EQ(0, unlink(p.historyPath().c_str()));
    ASSERT_EQ(0, symlink(victim.c_str(), p.historyPath().c_str()));
    writeFile(p.historyPath() + ".new", "stale\n");
    TR_InitHistoryFile(p.dest.c_str(), "Prod", "3");
    TR_UpdateHistoryFile(p.dest.c_str(), p.b);
    EXPECT_EQ(0, TR_instCommitHistoryFile(p.dest.c_str(), 0));
    EXPECT_EQ("keep\n", readFile(victim));
    EXPECT_EQ("HistoryFileVersion 2\nProd\n3\n" + realDir(p.src) + "\nPackage \"p3\" Installed\n",
              readFile(p.historyPath()));

    // Remove all: a new history without packages (everything went) deletes
    // the file; without the run's scratch file nothing is decided.
    {
        Capture err(2);
        EXPECT_EQ(-1, TR_instCommitHistoryFile(p.dest.c_str(), 1));
    }
    EXPECT_TRUE(opstest::exists(p.historyPath()));
    TR_InitHistoryFile(p.dest.c_str(), "Prod", "3");
    EXPECT_EQ(0, TR_instCommitHistoryFile(p.dest.c_str(), 1));
    EXPECT_FALSE(opstest::exists(p.historyPath()));
    EXPECT_FALSE(opstest::exists(p.historyPath() + ".new"));
    TR_InitHistoryFile(p.dest.c_str(), "Prod", "3");
    EXPECT_EQ(0, TR_instCommitHistoryFile(p.dest.c_str(), 1));  // already gone
}

// The history keeps the mode an administrator gave the one it replaces,
// never wider than a new history or than the umask allows; a new one takes
// the umask's mode. The scratch history has that mode from the start, and no
// mode change is needed: a file system that refuses every change still gets
// the whole history. A file from before that is not the installer's own
// (writable by group or others, another user's, with a second name, a link)
// lends nothing: the run's end refuses it, writes no history and leaves it
// as it was, and what it names keeps what it held.
TEST(History, TheHistoryKeepsTheModeOfTheOneItReplaces)
{
    // What lies at the history's path before the run.
    enum Before { kNone, kFile, kOtherUsers, kSecondName, kLink };
    const struct {
        const char *what;
        mode_t mask;
        Before before;
        mode_t mode, after;
        bool refused;
    } cases[] = {
        {"new, umask 000", 000, kNone, 0, 0644, false},
        {"new, umask 022", 022, kNone, 0, 0644, false},
        {"new, umask 077", 077, kNone, 0, 0600, false},
        {"0600", 022, kFile, 0600, 0600, false},
        {"0640", 022, kFile, 0640, 0640, false},
        {"0644, umask 077", 077, kFile, 0644, 0600, false},
        {"setuid 04755", 022, kFile, 04755, 0644, false},
        {"0664", 022, kFile, 0664, 0664, true},
        {"0666, umask 000", 000, kFile, 0666, 0666, true},
        {"another user's 0644", 022, kOtherUsers, 0644, 0644, true},
        {"a second name, 0640", 022, kSecondName, 0640, 0640, true},
        {"a link to a 0600 file", 022, kLink, 0600, 0600, true},
    };
    for (const auto &c : cases) {
        if (c.before == kOtherUsers && geteuid() != 0) continue;  // only root gives files away
        SCOPED_TRACE(c.what);
        Product p;
        std::string other = p.scratch / "other", before = "the history from before\n";
        if (c.before != kNone) {
            p.writeHistory("");
            ASSERT_EQ(0, unlink(p.historyPath().c_str()));
        }
        if (c.before == kLink) {
            writeFile(other, before, c.mode);
            ASSERT_EQ(0, symlink(other.c_str(), p.historyPath().c_str()));
        } else if (c.before != kNone) {
            writeFile(p.historyPath(), before, c.mode);
        }
        if (c.before == kSecondName) {
            ASSERT_EQ(0, link(p.historyPath().c_str(), other.c_str()));
        }
        if (c.before == kOtherUsers) {
            ASSERT_EQ(0, chown(p.historyPath().c_str(), 65534, 65534));
        }
        mode_t scratchMode;
        int finished;
        std::string said;
        {
            Capture out(1);
            opstest::Updates update;
            trinst_test::RefusedModeChanges refused;
            umask(c.mask);
            trinst::BeginRunHistory();
            TR_InitHistoryFile(p.dest.c_str(), "Prod", "3");
            scratchMode = opstest::modeOf(p.historyPath() + ".new");
            TR_UpdateHistoryFile(p.dest.c_str(), p.b);
            finished = trinst::FinishRunHistory(p.setup.rec(), p.dest.c_str(), 0, update.fp());
            umask(022);
            said = update.text();
            EXPECT_EQ("", out.text());
        }
        if (!c.refused) {
            EXPECT_EQ(c.after, scratchMode);
            EXPECT_EQ(0, finished);
            EXPECT_EQ("", said);
            EXPECT_EQ(0, TR_instCommitHistoryFile(p.dest.c_str(), 0));
            EXPECT_EQ("HistoryFileVersion 2\nProd\n3\n" + realDir(p.src) +
                          "\nPackage \"p3\" Installed\n",
                      readFile(p.historyPath()));
            EXPECT_EQ(c.after, opstest::modeOf(p.historyPath()));
        } else {
            EXPECT_EQ(-1, finished);
            EXPECT_EQ(0u, said.find("-1 " + p.historyPath() +
                                    " is not the installer's own history file: "))
                << said;
            EXPECT_FALSE(opstest::exists(p.historyPath() + ".new"));
            Capture err(2);
            EXPECT_EQ(-1, TR_instCommitHistoryFile(p.dest.c_str(), 0));
            if (c.before != kLink) {
                EXPECT_EQ(before, readFile(p.historyPath()));
                EXPECT_EQ(c.after, opstest::modeOf(p.historyPath()));
            }
        }
        if (opstest::exists(other)) {
            EXPECT_EQ(before, readFile(other));
            EXPECT_EQ(c.mode, opstest::modeOf(other));
        }
    }
}

// Nothing but a regular file that a run made is ever put in place: a
// directory, a FIFO or a link planted at the scratch path is left alone (by
// the writers, the commit and the discard alike), the writers say they
// can't open it, and the commit refuses it.
TEST(History, APlantedScratchIsNeverPutInPlace)
{
    const struct {
        const char *what;
        std::function<int(const std::string &)> plant;
    } cases[] = {
        {"directory", [](const std::string &at) { return mkdir(at.c_str(), 0755); }},
        {"fifo", [](const std::string &at) { return mkfifo(at.c_str(), 0644); }},
        {"link", [](const std::string &at) { return symlink("victim", at.c_str()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Product p;
        p.writeHistory("the file from before\n");
        std::string scratch = p.historyPath() + ".new";
        writeFile(p.scratch / "victim", "keep\n");
        ASSERT_EQ(0, c.plant(scratch));
        {
            Capture out(1);
            TR_InitHistoryFile(p.dest.c_str(), "Prod", "3");
            TR_UpdateHistoryFile(p.dest.c_str(), p.b);
            EXPECT_EQ("Unable to open " + p.dest + "/SetupFiles/.Prod.his.new\n", out.text());
        }
        {
            Capture err(2);
            EXPECT_EQ(-1, TR_instCommitHistoryFile(p.dest.c_str(), 0));
            EXPECT_EQ(-1, TR_instCommitHistoryFile(p.dest.c_str(), 1));
        }
        TR_instDiscardHistoryFile(p.dest.c_str());
        EXPECT_EQ("the file from before\n", readFile(p.historyPath()));
        EXPECT_TRUE(opstest::exists(scratch));
        EXPECT_EQ("keep\n", readFile(p.scratch / "victim"));
        // A remove all that removed everything deleted the history itself:
        // what lies at the scratch path does not matter then.
        ASSERT_EQ(0, unlink(p.historyPath().c_str()));
        EXPECT_EQ(0, TR_instCommitHistoryFile(p.dest.c_str(), 1));
        EXPECT_TRUE(opstest::exists(scratch));
    }
}

// Appends never create the scratch file: without its head the commit fails
// instead of putting a corrupt file in place.
TEST(History, AppendsNeedTheHead)
{
    Product p;
    trinst::BeginRunHistory();  // an earlier test's failed writer is not this run's
    Capture out(1);
    TR_UpdateHistoryFile(p.dest.c_str(), p.a);
    EXPECT_EQ("Unable to open " + p.dest + "/SetupFiles/.Prod.his.new\n", out.text());
    EXPECT_FALSE(opstest::exists(p.historyPath() + ".new"));
}

TEST(History, TheDestinationLockIsHeldOnce)
{
    Product p;
    {
        opstest::LockHolder other(p.dest);
        ASSERT_TRUE(other.held());
        errno = 0;
        EXPECT_EQ(-1, TR_instLockDestination(p.dest.c_str()));
        EXPECT_EQ(EWOULDBLOCK, errno);
    }
    int again = TR_instLockDestination(p.dest.c_str());
    EXPECT_GE(again, 0);
    close(again);

    // What the holder forked (a module's daemon, which neither execs nor
    // ends with setup) holds no part of it once the holder has ended; held
    // by this process, the lock stops the others.
    {
        opstest::LockHolder daemon(p.dest, true);
        ASSERT_TRUE(daemon.held());
        int free = TR_instLockDestination(p.dest.c_str());
        EXPECT_GE(free, 0) << "the holder's daemon holds the lock";
        opstest::LockHolder other(p.dest);
        EXPECT_FALSE(other.held());
        if (free >= 0) close(free);
    }
}

// With no other run, the lock is taken or fails for its own reason at any
// limit of descriptors, never as held by another run: below the root of a
// run, as in setup, every folder of the path takes a descriptor to reach.
TEST(History, FewDescriptorsNeverLookLikeAnotherRun)
{
    Product p;
    trinst::GuardBelow({p.root});
    for (int extra = 0; extra < 16; extra++) {
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int lowest = dup(0);
            if (lowest < 0) _exit(2);
            close(lowest);
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(lowest + extra);
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
            _exit(TR_instLockDestination(p.dest.c_str()) >= 0 ? 0 : errno == EWOULDBLOCK ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << extra << " descriptors free: said to be held";
    }
    trinst::GuardBelow({});
}

// The lock is the open file's that took it: another descriptor of the file
// that the holder opens and closes (a log of the lock file's name, a
// module's thread) leaves it held, and the holder itself is refused a
// second one.
TEST(History, ClosingAnotherDescriptorOfTheLockFileKeepsTheLock)
{
    Product p;
    int held = TR_instLockDestination(p.dest.c_str());
    ASSERT_GE(held, 0);
    std::string lock = p.historyPath() + ".lock";
    int other = open(lock.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(0, close(other));
    errno = 0;
    EXPECT_EQ(-1, TR_instLockDestination(p.dest.c_str()));
    EXPECT_EQ(EWOULDBLOCK, errno);
    {
        opstest::LockHolder second(p.dest);
        EXPECT_FALSE(second.held()) << "a close of another descriptor released the lock";
    }
    close(held);
    opstest::LockHolder after(p.dest);
    EXPECT_TRUE(after.held());
}

namespace {

// A process of the other user that holds what stands at path: a file opened
// and locked both ways (flock and a record lock), a FIFO opened to read.
// Ends with release().
class TheirHold {
public:
    explicit TheirHold(const std::string &path)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(release_[1]);
            if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(3);
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) _exit(4);
            int fd = open(path.c_str(), S_ISFIFO(st.st_mode) ? O_RDONLY | O_NONBLOCK : O_RDWR);
            struct flock whole = {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (fd < 0 || (S_ISREG(st.st_mode) &&
                           (flock(fd, LOCK_EX | LOCK_NB) != 0 || fcntl(fd, F_SETLK, &whole) != 0)))
                _exit(5);
            if (write(ready[1], "y", 1) != 1) _exit(6);
            char c;
            while (read(release_[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char c = 'n';
        held_ = pid_ > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
    }
    ~TheirHold() { release(); }
    bool held() const { return held_; }
    void release()
    {
        if (release_[1] >= 0) close(release_[1]);
        release_[1] = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

// Whether the inotify descriptor in has an event waiting.
bool eventWaiting(int in)
{
    alignas(struct inotify_event) char buf[4096];
    return read(in, buf, sizeof buf) > 0;
}

}  // namespace

// What stands at the lock path and is not the installer's own regular file
// with one name is removed unopened and a new file made in its place, so
// that nobody else can hold the lock a run takes, or make a run take it on
// a file of theirs or through a link: another user's file, which they hold
// locked both ways; a link to a file of root's; a second name of root's
// file; another user's FIFO, which they hold open to read. A folder there
// fails the lock and stays.
TEST(History, WhatStandsAtTheLockPathIsReplacedUnopened)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    enum Kind { TheirFile, LinkToRoots, SecondName, TheirFifo, TheirFolder };
    const struct {
        const char *what;
        Kind kind;
    } cases[] = {
        {"another user's file, locked by them", TheirFile},
        {"a link to root's file", LinkToRoots},
        {"a second name of root's file", SecondName},
        {"another user's FIFO, open to read", TheirFifo},
        {"another user's folder", TheirFolder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Product p;
        ASSERT_EQ(0, chmod(p.scratch.path().c_str(), 0755));  // reachable by that user
        const std::string lock = p.historyPath() + ".lock", victim = p.scratch / "victim";
        writeFile(victim, "keep\n", 0644);
        ASSERT_EQ(0, mkdir((p.dest + "SetupFiles").c_str(), 0755));
        switch (c.kind) {
        case TheirFile:
            writeFile(lock, "theirs\n", 0644);
            ASSERT_EQ(0, chown(lock.c_str(), kOtherUser, kOtherUser));
            break;
        case LinkToRoots:
            ASSERT_EQ(0, symlink(victim.c_str(), lock.c_str()));
            break;
        case SecondName:
            ASSERT_EQ(0, link(victim.c_str(), lock.c_str()));
            break;
        case TheirFifo:
            ASSERT_EQ(0, mkfifo(lock.c_str(), 0644));
            ASSERT_EQ(0, chown(lock.c_str(), kOtherUser, kOtherUser));
            break;
        case TheirFolder:
            ASSERT_EQ(0, mkdir(lock.c_str(), 0755));
            writeFile(lock + "/inside", "theirs\n");
            ASSERT_EQ(0, chown(lock.c_str(), kOtherUser, kOtherUser));
            break;
        }
        TheirHold hold(lock);
        if (c.kind == TheirFile || c.kind == TheirFifo) {
            ASSERT_TRUE(hold.held());
        }
        // What stood there, reached without opening it, and every open of it
        // or write into it from now on (its removal changes its link count:
        // its mode and owner are compared instead).
        int was = open(lock.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(was, 0);
        struct stat before;
        ASSERT_EQ(0, fstat(was, &before));
        int in = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(in, 0);
        ASSERT_GE(inotify_add_watch(in, lock.c_str(), IN_OPEN | IN_MODIFY | IN_DONT_FOLLOW), 0);
        ASSERT_GE(inotify_add_watch(in, victim.c_str(), IN_OPEN | IN_MODIFY), 0);

        errno = 0;
        int fd = TR_instLockDestination(p.dest.c_str());
        const int err = errno;
        EXPECT_FALSE(eventWaiting(in)) << "what stood there was opened or written";
        struct stat after, held, named;
        ASSERT_EQ(0, fstat(was, &after));
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_uid, after.st_uid);
        EXPECT_EQ("keep\n", readFile(victim));
        EXPECT_EQ(0644u, opstest::modeOf(victim));
        close(in);
        close(was);
        if (c.kind == TheirFolder) {
            EXPECT_EQ(-1, fd);
            EXPECT_EQ(EISDIR, err);
            EXPECT_EQ("theirs\n", readFile(lock + "/inside"));
            continue;
        }
        EXPECT_GE(fd, 0) << strerror(err);
        if (fd < 0) continue;
        ASSERT_EQ(0, fstat(fd, &held));
        ASSERT_EQ(0, lstat(lock.c_str(), &named));
        EXPECT_TRUE(S_ISREG(held.st_mode));
        EXPECT_EQ(0600u, held.st_mode & 07777);
        EXPECT_EQ(0u, held.st_uid);
        EXPECT_EQ(1u, held.st_nlink);
        EXPECT_EQ(held.st_ino, named.st_ino) << "the path names another file";
        EXPECT_NE(before.st_ino, held.st_ino);
        opstest::LockHolder other(p.dest);
        EXPECT_FALSE(other.held());
        close(fd);
    }
}

// The other user owns SetupFiles and puts at the lock path, again and again
// as fast as they can, a link to a file of root's, a FIFO they hold open, a
// file of theirs they hold locked, and a folder, while root takes the lock
// 100 times: root never locks or changes anything of theirs or root's file
// through the link, and each lock it gets is on a new file of its own; a
// folder there is the one thing that fails it.
TEST(History, AnotherUserSwappingTheLockPathNeverHasTheLockTakenOnTheirs)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
    Product p;
    ASSERT_EQ(0, chmod(p.scratch.path().c_str(), 0755));
    const std::string setupFiles = p.dest + "SetupFiles", lock = p.historyPath() + ".lock";
    const std::string victim = p.scratch / "victim", theirs = p.scratch / "theirs";
    writeFile(victim, "keep\n", 0644);
    ASSERT_EQ(0, mkdir(setupFiles.c_str(), 0755));
    ASSERT_EQ(0, mkdir(theirs.c_str(), 0755));
    ASSERT_EQ(0, chown(setupFiles.c_str(), kOtherUser, kOtherUser));
    ASSERT_EQ(0, chown(theirs.c_str(), kOtherUser, kOtherUser));
    struct stat victimBefore;
    ASSERT_EQ(0, stat(victim.c_str(), &victimBefore));
    // How many times the swapper has put something at the path.
    void *shared = mmap(nullptr, sizeof(std::atomic<unsigned long>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, shared);
    auto *swaps = new (shared) std::atomic<unsigned long>(0);
    int stop[2];
    ASSERT_EQ(0, pipe(stop));
    fflush(nullptr);
    pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        // Made in their own folder, then renamed to the lock path: only
        // root can open what stands there. Exits 7 when one of their files
        // changed mode on the way.
        close(stop[1]);
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(3);
        alarm(300);
        fcntl(stop[0], F_SETFL, O_NONBLOCK);
        const std::string made = theirs + "/made";
        int holding = -1;
        char c;
        for (unsigned long n = 0; read(stop[0], &c, 1) < 0 && errno == EAGAIN; n++) {
            struct stat st;
            if (holding >= 0 && fstat(holding, &st) == 0 && (st.st_mode & 07777) != 0644)
                _exit(7);
            if (holding >= 0) close(holding);
            holding = -1;
            if (unlink(lock.c_str()) != 0) rmdir(lock.c_str());
            switch (n % 4) {
            case 0:
                (void)symlink(victim.c_str(), made.c_str());
                break;
            case 1:
                if (mkfifo(made.c_str(), 0644) == 0)
                    holding = open(made.c_str(), O_RDONLY | O_NONBLOCK);
                break;
            case 2:
                holding = open(made.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
                if (holding >= 0) flock(holding, LOCK_EX);
                break;
            case 3:
                (void)mkdir(made.c_str(), 0755);
                break;
            }
            (void)rename(made.c_str(), lock.c_str());
            ++*swaps;
        }
        _exit(0);
    }
    close(stop[0]);
    // Each attempt comes after one more swap at least, each kind put there
    // twice before the first.
    auto swapsPast = [&](unsigned long count) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (*swaps <= count && std::chrono::steady_clock::now() < until) sched_yield();
        return *swaps > count;
    };
    ASSERT_TRUE(swapsPast(8)) << "the swapper did not start";
    int taken = 0, folder = 0, contended = 0;
    for (int i = 0; i < 100; i++) {
        ASSERT_TRUE(swapsPast(*swaps)) << "the swapper stopped";
        errno = 0;
        int fd = TR_instLockDestination(p.dest.c_str());
        if (fd < 0) {
            if (errno == EISDIR) folder++;
            else if (errno == EWOULDBLOCK) contended++;
            else ADD_FAILURE() << "run " << i << ": " << strerror(errno);
            continue;
        }
        taken++;
        struct stat held;
        ASSERT_EQ(0, fstat(fd, &held));
        EXPECT_TRUE(S_ISREG(held.st_mode)) << "run " << i;
        EXPECT_EQ(0u, held.st_uid) << "run " << i;
        EXPECT_EQ(0600u, held.st_mode & 07777) << "run " << i;
        // Its one name, unless they have removed it since (the folder is
        // theirs).
        EXPECT_LE(held.st_nlink, 1u) << "run " << i;
        EXPECT_NE(victimBefore.st_ino, held.st_ino) << "run " << i;
        close(fd);
    }
    close(stop[1]);
    int status = 0;
    ASSERT_EQ(swapper, waitpid(swapper, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "a file of theirs changed mode";
    EXPECT_EQ("keep\n", readFile(victim));
    EXPECT_EQ(0644u, opstest::modeOf(victim));
    EXPECT_EQ(100, taken + folder + contended);
    EXPECT_GT(taken, 0);
    EXPECT_GT(folder, 0) << "no attempt met what they put there";
    munmap(shared, sizeof(std::atomic<unsigned long>));
    std::printf("lock taken %d, a folder there %d, swapped away each time %d\n", taken, folder,
                contended);
}

// Only the installer can hold the lock: made 0600, and set so when found
// with a mode that lets others open it, so that no other user can open the
// file to lock it and block every run. An ordinary user's attempt shows it.
TEST(History, TheDestinationLockIsTheInstallersAlone)
{
    for (int found : {-1, 0644, 0666, 0400}) {
        if (found == 0400 && geteuid() != 0) continue;  // only root opens it to write
        Product p;
        std::string lock = p.historyPath() + ".lock";
        if (found >= 0) {
            p.writeHistory("");
            writeFile(lock, "", (mode_t)found);
        }
        umask(0);  // no help from the umask
        int held = TR_instLockDestination(p.dest.c_str());
        umask(022);
        ASSERT_GE(held, 0) << found;
        EXPECT_EQ(0600u, opstest::modeOf(lock)) << found;
        close(held);
        if (geteuid() != 0) continue;  // another user needs root to be had
        chmod(p.scratch.path().c_str(), 0755);  // reachable by that user
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            int fd = open(lock.c_str(), O_RDONLY);
            _exit(fd < 0 && errno == EACCES ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << found << ": another user opened the lock file";
    }
}

// Remove all deletes the lock file while it holds it. Runs that race it,
// each deleting the file at its end as remove all does, never hold the
// lock at once: a lock taken on the file that went is taken again on the
// file now at the path. A token made exclusively while holding shows it.
TEST(History, RunsThatDeleteTheLockNeverHoldItAtOnce)
{
    Product p;
    std::string token = p.scratch / "holder";
    fflush(nullptr);
    std::vector<pid_t> runs;
    for (int i = 0; i < 3; i++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int clashes = 0;
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            while (std::chrono::steady_clock::now() < until) {
                int fd = TR_instLockDestination(p.dest.c_str());
                if (fd < 0) continue;
                int mark = open(token.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (mark < 0) {
                    clashes++;
                } else {
                    close(mark);
                    unlink(token.c_str());
                }
                TR_instRemoveDestinationLock(p.dest.c_str());
                close(fd);
            }
            _exit(clashes == 0 ? 0 : 1);
        }
        runs.push_back(pid);
    }
    for (pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "two runs held the lock at once";
    }
}

TEST(History, EmptyHistoryFileValueIsNotReplacedByTheProductName)
{
    Scratch s;
    SetupRecord setup(s.path(), s / "root", "P", "Prod");
    setup.rec()->pHistoryFile = strdup("");
    std::string dest = s / "root/P/";
    TR_InitHistoryFile(dest.c_str(), "Prod", "3");
    ASSERT_EQ(0, TR_instCommitHistoryFile(dest.c_str(), 0));
    EXPECT_TRUE(opstest::exists(dest + "SetupFiles/..his"));
}

TEST(History, CompareProductVersions)
{
    struct Case {
        const char *current, *installed, *box;
    } cases[] = {
        {"3.7", "3.1\n", ""},  // only the leading integers count
        {" +3", "3abc", ""},
        {"", "\n", ""},
        {"3", "2\n",
         "Setup has detected an older version of Prod (2)\n"
         "Before installing, you should select Remove All.Returning OK\n"},
        {"3", "4\n",
         "Setup has detected a newer version of Prod (4)\n"
         "It is highly recommended that you not continue.Returning OK\n"},
        {"1", "x\n",
         "Setup has detected an older version of Prod (x)\n"
         "Before installing, you should select Remove All.Returning OK\n"},
    };
    for (const Case &c : cases) {
        Capture out(1);
        EXPECT_EQ(1, CompareProductVersions("Prod", c.current, c.installed));
        EXPECT_EQ(c.box, out.text()) << c.current << " " << c.installed;
    }
}

TEST(History, FindAndMarkConfig)
{
    Scratch s;
    SetupRecord setup(s.path(), s.path(), "P");
    TR_InstPackage *pkg = setup.package("p");
    TR_InstSuiteList *a = setup.suite("A", {pkg});
    TR_InstSuiteList *b = setup.suite("B", {});
    TR_InstConfigList *top = setup.dialogConfig(2, TR_CONFIG_CUSDLG, {3, 20});
    TR_InstConfigList *inner = setup.dialogConfig(3, TR_CONFIG_CUSDLG, {10, 11});
    TR_InstConfigList *first = setup.suiteConfig(10, a);
    TR_InstConfigList *bc = setup.suiteConfig(11, b);
    TR_InstConfigList *second = setup.suiteConfig(20, a);  // A offered twice
    EXPECT_EQ(0, TR_instFindAndMarkConfig(setup.rec(), nullptr, a, 1));
    EXPECT_EQ(0, TR_instFindAndMarkConfig(setup.rec(), bc, a, 1));
    EXPECT_EQ(1, TR_instFindAndMarkConfig(setup.rec(), top, a, 1));
    for (TR_InstConfigList *c : {top, inner, first, second}) EXPECT_EQ(1, c->trSelected) << c->iId;
    EXPECT_EQ(0, bc->trSelected);
    EXPECT_EQ(1, pkg->iInstalled);

    TR_instResetAllConfig(setup.rec(), top, 0);
    for (TR_InstConfigList *c : {top, inner, first, second}) {
        EXPECT_EQ(0, c->trSelected) << c->iId;
        EXPECT_EQ(0, c->trInstalled) << c->iId;
    }
    TR_instResetAllConfig(setup.rec(), nullptr, 1);  // nothing to do
}

// A large product read back from its history: every history line and every
// installed suite must cost about a lookup, not a walk of all packages or
// of the whole configuration tree, and the marks stay those of the walks.
TEST(History, ReadingALargeInstallationTakesLinearTime)
{
    Scratch s;
    const std::string dest = s / "root/TrProdX/";
    ASSERT_EQ(system(("mkdir -p '" + dest + "SetupFiles'").c_str()), 0);
    SetupRecord setup{s / "src", s / "root", "TrProdX", "Prod"};
    const int dialogs = 200, perDialog = 100;
    std::vector<int> pages;
    for (int d = 0; d < dialogs; d++) pages.push_back(3 + d);
    TR_InstConfigList *root = setup.dialogConfig(2, TR_CONFIG_CUSDLG, pages);
    std::string history = "HistoryFileVersion 2\nProd\n3\n" + s.path() + "\n";
    std::vector<TR_InstSuiteList *> suites;
    for (int d = 0; d < dialogs; d++) {
        std::vector<int> ids;
        for (int k = 0; k < perDialog; k++) ids.push_back(1000 + d * perDialog + k);
        setup.dialogConfig(3 + d, TR_CONFIG_CUSDLG, ids);
    }
    for (int i = 0; i < dialogs * perDialog; i++) {
        std::string name = "p" + std::to_string(i);
        suites.push_back(setup.suite(("S" + std::to_string(i)).c_str(), {setup.package(name.c_str())}));
        history += "Package \"" + name + "\" Installed\n";
    }
    TR_InstConfigList *last = nullptr;
    for (int i = 0; i < dialogs * perDialog; i++) last = setup.suiteConfig(1000 + i, suites[i]);
    writeFile(dest + "SetupFiles/.Prod.his", history);

    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(TR_UpdateSuiteHistory(setup.rec(), root, suites[0], dest.c_str(), "Prod", "3"), 1);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0) << "reading 20,000 suites took " << seconds << " s";
    EXPECT_EQ(suites.back()->iInstalled, 1);
    EXPECT_EQ(last->trInstalled, 1);
    EXPECT_EQ(last->trSelected, 1);
    EXPECT_EQ(root->trInstalled, 1);
    EXPECT_EQ(TR_instGetConfigFromId(setup.rec(), 3 + dialogs - 1)->trInstalled, 1);
}
