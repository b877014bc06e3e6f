// Paths below the guarded folders: no folder is entered through a link of
// another user, for the walk itself and for every operation that writes,
// changes or removes a file through it.
#include "TRinstFolderWalk.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "TRinstFileOper.h"
#include "TRinstFileOper_testutil.h"
#include "TRinstFileUtils.h"

using opstest::Scratch;
using opstest::Updates;
using opstest::exists;
using opstest::modeOf;
using opstest::readFile;
using opstest::writeFile;

namespace {

const uid_t kOtherUser = 65534;  // nobody

void run(const std::string &command)
{
    if (system(command.c_str()) != 0) ADD_FAILURE() << command;
}

// A guarded folder B with a plain folder, links of root (the running user)
// and of another user to folders outside it, links of root whose targets
// pass through a link of another user, and a file.
struct Tree {
    Scratch scratch;
    std::string base = scratch / "base";
    std::string outside = scratch / "outside";
    // Package files are read from the scratch folder.
    opstest::SetupRecord setup{scratch.path(), scratch / "root", "Prod"};
    Tree()
    {
        umask(022);
        mkdir(base.c_str(), 0755);
        mkdir(outside.c_str(), 0755);
        mkdir((outside + "/nested").c_str(), 0755);
        mkdir((base + "/own").c_str(), 0755);
        writeFile(base + "/file", "x");
        writeFile(outside + "/f.txt", "outside");
        symlink(outside.c_str(), (base + "/byroot").c_str());
        otherLink(outside, base + "/byother");
        otherLink(outside, base + "/own/byother");
        otherLink(outside + "/nested", outside + "/planted");
        symlink("own/byother", (base + "/rel").c_str());
        symlink((outside + "/planted").c_str(), (base + "/abs").c_str());
        symlink("../base/own", (base + "/up").c_str());
        symlink("loop", (base + "/loop").c_str());
        trinst::GuardBelow({base});
    }
    ~Tree() { trinst::GuardBelow({}); }

    static void otherLink(const std::string &target, const std::string &link)
    {
        symlink(target.c_str(), link.c_str());
        EXPECT_EQ(0, lchown(link.c_str(), kOtherUser, kOtherUser));
    }
};

#define SKIP_UNLESS_ROOT()                                                          \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of another user"

TEST(FolderWalk, LinksOfOtherUsersBelowAGuardedFolderAreNotFollowed)
{
    SKIP_UNLESS_ROOT();
    Tree t;
    struct Case {
        std::string path;
        trinst::WalkStatus status;
        int error;
        std::string at;  // where a walk that stopped stopped
    } cases[] = {
        {t.base + "/own/x", trinst::WalkStatus::Ok, 0, ""},
        {t.base + "/byroot/x", trinst::WalkStatus::Ok, 0, ""},
        {t.base + "/byother/x", trinst::WalkStatus::Refused, ELOOP, t.base + "/byother"},
        {t.base + "//own//byother/x", trinst::WalkStatus::Refused, ELOOP, t.base + "//own//byother"},
        // A folder reached through a link of root is below the guarded folder too.
        {t.base + "/byroot/planted/x", trinst::WalkStatus::Refused, ELOOP, t.base + "/byroot/planted"},
        // A link of root is followed by walking its target by the same rule,
        // from the link's folder for a relative one; a folder of the target
        // is named through the folders that led to it.
        {t.base + "/rel/x", trinst::WalkStatus::Refused, ELOOP, t.base + "/own/byother"},
        {t.base + "/abs/x", trinst::WalkStatus::Refused, ELOOP, t.outside + "/planted"},
        {t.base + "/up/x", trinst::WalkStatus::Ok, 0, ""},
        {t.base + "/loop/x", trinst::WalkStatus::Failed, ELOOP, t.base + "/loop"},
        {t.base + "/byother", trinst::WalkStatus::Ok, 0, ""},  // the link itself is the last part
        {t.base + "/file/x", trinst::WalkStatus::NotAFolder, ENOTDIR, t.base + "/file"},
        {t.base + "/missing/x", trinst::WalkStatus::Failed, ENOENT, t.base + "/missing"},
        // Below no guarded folder, links are followed as the kernel follows them.
        {t.outside + "/planted/x", trinst::WalkStatus::Ok, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        trinst::Folder folder;
        EXPECT_EQ(c.status == trinst::WalkStatus::Ok, folder.openParent(c.path.c_str()));
        EXPECT_EQ(c.status, folder.status);
        EXPECT_EQ(c.error, folder.error);
        EXPECT_EQ(c.at, folder.at);
    }

    // The outermost guarded folder that holds a path is taken as it is
    // given, a link of another user included; an explicit base only where
    // no guarded folder holds the path.
    const std::string theirs = t.base + "/byother";
    const std::string below = theirs + "/nested/x";
    trinst::GuardBelow({theirs});
    trinst::Folder folder;
    EXPECT_TRUE(folder.openParent(below.c_str()));
    EXPECT_EQ("x", folder.leaf);
    trinst::GuardBelow({theirs, t.base});
    EXPECT_FALSE(folder.openParent(below.c_str()));
    EXPECT_FALSE(folder.openParent(below.c_str(), trinst::Walk::Under(theirs.c_str())));
    trinst::GuardBelow({});
    EXPECT_TRUE(folder.openParent(below.c_str(), trinst::Walk::Under(theirs.c_str())));
    EXPECT_FALSE(folder.openParent(below.c_str(), trinst::Walk::Under(t.base.c_str())));
}

TEST(FolderWalk, MissingFoldersAreMadeWithTheirLines)
{
    Scratch s;
    std::string base = s / "base";
    mkdir(base.c_str(), 0755);
    trinst::GuardBelow({base});
    // The folders on the way to a file are made for every user to pass
    // (root's whatever the umask); the folder a path names takes the walk's
    // mode (root's whole).
    const bool root = geteuid() == 0;
    umask(027);
    Updates up;
    trinst::Folder folder;
    ASSERT_TRUE(folder.openParent((base + "/new/deep/f").c_str(), trinst::Walk::Creating(0700, up.fp())));
    EXPECT_EQ("f", folder.leaf);
    EXPECT_EQ((std::vector<std::string>{"+1 mkdir " + base + "/new", "+1 mkdir " + base + "/new/deep"}),
              up.lines());
    EXPECT_TRUE(folder.openFolder((base + "/new/deep/named").c_str(), trinst::Walk::Creating(01777)));
    EXPECT_TRUE(folder.openFolder((base + "/way/named").c_str(), trinst::Walk::Creating(0700)));
    umask(022);
    EXPECT_EQ(root ? 0755u : 0750u, modeOf(base + "/new/deep"));
    EXPECT_EQ(root ? 01777u : 0750u, modeOf(base + "/new/deep/named"));
    EXPECT_EQ(root ? 0755u : 0750u, modeOf(base + "/way"));
    EXPECT_EQ(0700u, modeOf(base + "/way/named"));
    trinst::GuardBelow({});
}

// Walks that make the same missing folders at once (two runs into one new
// destination) all reach them: a folder another made first is entered as
// it stands. Four processes, started together, 100 times.
TEST(FolderWalk, WalksMakingTheSameFoldersAtOnceAllReachThem)
{
    Scratch s;
    std::string base = s / "base";
    mkdir(base.c_str(), 0755);
    trinst::GuardBelow({base});
    int failed = 0;
    for (int round = 0; round < 100; round++) {
        std::string top = base + "/r" + std::to_string(round);
        std::string path = top + "/a/b/c/d";
        int go[2];
        ASSERT_EQ(0, pipe(go));
        fflush(nullptr);
        std::vector<pid_t> walkers;
        for (int i = 0; i < 4; i++) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(go[1]);
                char c;
                if (read(go[0], &c, 1) != 0) _exit(3);
                trinst::Folder folder;
                _exit(folder.openFolder(path.c_str(), trinst::Walk::Creating(0755)) ? 0 : 1);
            }
            walkers.push_back(pid);
        }
        close(go[0]);
        close(go[1]);  // all go
        for (pid_t pid : walkers) {
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed++;
        }
    }
    EXPECT_EQ(0, failed) << "walks that could not make a folder another one made";
    trinst::GuardBelow({});
}

// The folders below a folder reached, for path after path: each path's
// folder is the right one whatever came before it, the walk's refusals hold
// at every folder, and a folder forgotten is entered anew.
TEST(FolderWalk, FoldersBelowAReachedFolder)
{
    SKIP_UNLESS_ROOT();
    Tree t;
    mkdir((t.base + "/own/sub").c_str(), 0755);
    writeFile(t.base + "/own/sub/s.txt", "s");
    writeFile(t.base + "/own/o.txt", "o");
    trinst::Folder top;
    ASSERT_TRUE(top.openFolder(t.base.c_str()));
    trinst::FoldersBelow below(top.fd, t.base);
    struct Case {
        std::string rel;
        std::string file;  // what the folder and leaf reach, "" for a refusal
        trinst::WalkStatus status;
        std::string at;
    } cases[] = {
        {"own/sub/s.txt", t.base + "/own/sub/s.txt", trinst::WalkStatus::Ok, ""},
        {"own/o.txt", t.base + "/own/o.txt", trinst::WalkStatus::Ok, ""},
        {"./own//sub/s.txt", t.base + "/own/sub/s.txt", trinst::WalkStatus::Ok, ""},
        {"file", t.base + "/file", trinst::WalkStatus::Ok, ""},
        {"byroot/f.txt", t.outside + "/f.txt", trinst::WalkStatus::Ok, ""},
        {"own/byother/f.txt", "", trinst::WalkStatus::Refused, t.base + "/own/byother"},
        {"byroot/planted/x", "", trinst::WalkStatus::Refused, t.base + "/byroot/planted"},
        {"file/x", "", trinst::WalkStatus::NotAFolder, t.base + "/file"},
        {"own/../file", "", trinst::WalkStatus::NotAFolder, t.base + "/own/.."},
        {"missing/x", "", trinst::WalkStatus::Failed, t.base + "/missing"},
        {"missing/y/z", "", trinst::WalkStatus::Failed, t.base + "/missing"},
        {"own/byother/g", "", trinst::WalkStatus::Refused, t.base + "/own/byother"},
        {"own/sub/s.txt", t.base + "/own/sub/s.txt", trinst::WalkStatus::Ok, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rel);
        std::string leaf;
        int fd = below.openParent(c.rel, &leaf);
        EXPECT_EQ(c.status, below.status);
        EXPECT_EQ(c.at, below.at);
        if (c.file.empty()) {
            EXPECT_EQ(-1, fd);
            continue;
        }
        struct stat reached, real;
        ASSERT_EQ(0, fstatat(fd, leaf.c_str(), &reached, AT_SYMLINK_NOFOLLOW));
        ASSERT_EQ(0, lstat(c.file.c_str(), &real));
        EXPECT_EQ(real.st_ino, reached.st_ino);
    }
    // own/sub gone and made anew once the walk has left it: it is the new
    // one that is reached.
    std::string leaf;
    ASSERT_GE(below.openParent("file", &leaf), 0);
    ASSERT_EQ(0, system(("rm -r '" + t.base + "/own/sub' && mkdir '" + t.base + "/own/sub' && "
                         "echo new > '" + t.base + "/own/sub/s.txt'").c_str()));
    int fd = below.openParent("own/sub/s.txt", &leaf);
    ASSERT_GE(fd, 0);
    struct stat reached, real;
    ASSERT_EQ(0, fstatat(fd, leaf.c_str(), &reached, 0));
    ASSERT_EQ(0, stat((t.base + "/own/sub/s.txt").c_str(), &real));
    EXPECT_EQ(real.st_ino, reached.st_ino);
}

// Paths of any depth keep a few folders open: a path 100 folders deep, then
// ones that turn off it near the top and in the middle, each reach their
// own folder, however many of those above were closed and entered again.
TEST(FolderWalk, FoldersBelowStayFewWhateverTheDepth)
{
    Scratch s;
    std::string deep;
    for (int i = 0; i < 100; i++) deep += (i > 0 ? "/d" : "d") + std::to_string(i);
    auto prefix = [&](int levels) {
        size_t at = 0;
        for (int i = 0; i < levels; i++) at = deep.find('/', at + 1);
        return deep.substr(0, at);
    };
    ASSERT_EQ(0, system(("cd '" + s.path() + "' && mkdir -p " + deep + " " + prefix(3) + "/x " +
                         prefix(60) + "/y && echo f > " + deep + "/f && echo x > " + prefix(3) +
                         "/x/f && echo y > " + prefix(60) + "/y/f").c_str()));
    trinst::Folder top;
    ASSERT_TRUE(top.openFolder(s.path().c_str()));
    trinst::FoldersBelow below(top.fd, s.path());
    for (const std::string &rel :
         {deep + "/f", prefix(60) + "/y/f", deep + "/f", prefix(3) + "/x/f", prefix(60) + "/y/f"}) {
        SCOPED_TRACE(rel.substr(rel.size() > 40 ? rel.size() - 40 : 0));
        std::string leaf;
        int fd = below.openParent(rel, &leaf);
        ASSERT_GE(fd, 0) << below.error;
        struct stat reached, real;
        ASSERT_EQ(0, fstatat(fd, leaf.c_str(), &reached, 0));
        ASSERT_EQ(0, stat((s.path() + "/" + rel).c_str(), &real));
        EXPECT_EQ(real.st_ino, reached.st_ino);
        int open = 0;
        for (int d = 0; d < 1024; d++) open += fcntl(d, F_GETFD) >= 0;
        EXPECT_LT(open, 40);
    }
}

// A folder that the walk closed on the way down (20 deep: more than stay
// open) is reached again on the way up through the ".." of the one below
// it, or by name where that ".." leads elsewhere, and counts only while it
// is the folder that was entered: wherever it was moved, never one put at
// its name. One whose next folder was reached through a link of root's
// stays open meanwhile.
TEST(FolderWalk, AFolderReachedAgainIsTheOneEntered)
{
    struct Case {
        const char *name;
        const char *change;  // shell commands run in the top folder at depth 13
        int lost;            // the level that is no longer the one entered, 0 for none
        int link;            // the level that is a link of root's, 0 for none
    } cases[] = {
        {"nothing changes", "true", 0, 0},
        {"the folder below moves elsewhere", "mv $p13 away", 0, 0},
        {"the folder above moves with it", "mv $p12 away", 0, 0},
        {"the folder above is put elsewhere and another one at its name",
         "mv $p13 away && mv $p12 old && mkdir $p12", 12, 0},
        {"the folder above a link moves", "mv $p9 moved", 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const std::string base = s / "base";
        std::string folders, paths = "cd '" + base + "'";
        for (int i = 1; i <= 20; i++) {
            folders += (i > 1 ? "/d" : "d") + std::to_string(i);
            paths += " && p" + std::to_string(i) + "=" + folders;
        }
        run("mkdir -p '" + base + "/" + folders + "'");
        if (c.link > 0)
            run(paths + " && mv $p" + std::to_string(c.link) +
                " elsewhere && ln -s \"$PWD/elsewhere\" $p" + std::to_string(c.link));
        trinst::GuardBelow({base});
        trinst::Folder top;
        ASSERT_TRUE(top.openFolder(base.c_str()));
        trinst::FoldersBelow walk(top.fd, base);
        std::vector<ino_t> entered = {0};
        for (int i = 1; i <= 20; i++) {
            ASSERT_TRUE(walk.enter("d" + std::to_string(i))) << i;
            struct stat st;
            ASSERT_EQ(0, fstat(walk.folder(), &st));
            entered.push_back(st.st_ino);
        }
        while (walk.depth() > 13) ASSERT_TRUE(walk.leave());
        run(paths + " && " + c.change);
        for (int level = 12; level >= 1; level--) {
            SCOPED_TRACE(level);
            EXPECT_EQ(level != c.lost, walk.leave());
            ASSERT_EQ((size_t)level, walk.depth());
            if (level == c.lost) {
                EXPECT_EQ(-1, walk.folder());
                continue;
            }
            struct stat st;
            ASSERT_EQ(0, fstat(walk.folder(), &st));
            EXPECT_EQ(entered[level], st.st_ino);
        }
        // A path of the folders as they stand now goes into the new one.
        if (c.lost > 0) {
            std::string leaf;
            std::string rel = folders.substr(0, folders.find("/d" + std::to_string(c.lost + 1)));
            ASSERT_GE(walk.openParent(rel + "/x", &leaf), 0);
            struct stat st, now;
            ASSERT_EQ(0, fstat(walk.folder(), &st));
            ASSERT_EQ(0, stat((base + "/" + rel).c_str(), &now));
            EXPECT_EQ(now.st_ino, st.st_ino);
            EXPECT_NE(entered[c.lost], st.st_ino);
        }
        trinst::GuardBelow({});
    }
}

// Every way the installer writes, changes or removes a file below the
// destination stops at a folder that is a link of another user: nothing
// outside is touched, an error line names the link and the operation fails.
// A link of root in the same place is followed.
TEST(FolderWalk, NoOperationReachesPastAPlantedLink)
{
    SKIP_UNLESS_ROOT();
    Tree t;
    writeFile(t.scratch / "src.txt", "source");
    struct Op {
        const char *name;
        std::function<int(const std::string &dir, FILE *up)> run;
    } ops[] = {
        {"copy", [&](const std::string &d, FILE *up) {
             return TR_instCopyFile("src.txt", (d + "/f.txt").c_str(), 0644, 6, up,
                                    TR_INST_INSTALL_MODE);
         }},
        {"copy removal", [&](const std::string &d, FILE *up) {
             return TR_instCopyFile("src.txt", (d + "/f.txt").c_str(), 0644, 6, up,
                                    TR_INST_DELETE_MODE);
         }},
        {"mkdir", [&](const std::string &d, FILE *up) {
             return TR_instMkdir((d + "/made").c_str(), 0755, up) == 0 ? 0 : 1;
         }},
        {"soft link", [&](const std::string &d, FILE *up) {
             return TR_instSoftlink(d.c_str(), "f.txt", "ln", 1, up, TR_INST_INSTALL_MODE);
         }},
        {"soft link name", [&](const std::string &d, FILE *up) {
             std::string name = d.substr(t.base.size() + 1) + "/ln";
             return TR_instSoftlink(t.base.c_str(), "f.txt", name.c_str(), 1, up,
                                    TR_INST_INSTALL_MODE);
         }},
        {"archive", [&](const std::string &d, FILE *up) {
             // An archive of the one entry, without its folder.
             std::string entry = d.substr(t.base.size() + 1) + "/f.txt";
             std::string stage = t.scratch / "stage";
             EXPECT_EQ(0, system(("rm -rf '" + stage + "' && mkdir -p '" + stage + "/" +
                                  d.substr(t.base.size() + 1) + "' && cp '" + t.scratch /
                                  "src.txt' '" + stage + "/" + entry + "' && tar -C '" + stage +
                                  "' -cf '" + t.scratch / "entry.tar' '" + entry + "'")
                                     .c_str()));
             char *files[] = {&entry[0]};
             int sizes[] = {7};
             char archive[] = "entry.tar";
             TR_InstTar tar = {archive, 1, sizes, files};
             return TR_instUntar(&tar, t.scratch.path().c_str(), t.base.c_str(), 7, 0, up,
                                 TR_INST_INSTALL_MODE);
         }},
        {"archive removal", [&](const std::string &d, FILE *up) {
             std::string entry = d.substr(t.base.size() + 1) + "/f.txt";
             char *files[] = {&entry[0]};
             int sizes[] = {7};
             TR_InstTar tar = {nullptr, 1, sizes, files};
             return DeleteUntar(&tar, t.base.c_str(), up);
         }},
        {"mode", [&](const std::string &d, FILE *) {
             return TR_instChmodNoFollow((d + "/f.txt").c_str(), 07777, 0600) == 0 ? 0 : 1;
         }},
        {"open for writing", [&](const std::string &d, FILE *) {
             int fd = TR_instOpenForWrite((d + "/f.txt").c_str(), O_WRONLY | O_APPEND, 0644, 1);
             if (fd < 0) return 1;
             int n = write(fd, "!", 1) == 1 ? 0 : 1;
             close(fd);
             return n;
         }},
        {"hard link target", [&](const std::string &d, FILE *up) {
             std::string target = d.substr(t.base.size() + 1) + "/f.txt";
             return TR_instHardlink(t.base.c_str(), target.c_str(), "hl", 1, up,
                                    TR_INST_INSTALL_MODE);
         }},
    };
    // The link of another user, and a link of root whose target passes it.
    const struct {
        std::string folder, link;
    } places[] = {{t.base + "/byother", t.base + "/byother"},
                  {t.base + "/rel", t.base + "/own/byother"}};
    for (const auto &place : places) {
        for (const Op &op : ops) {
            SCOPED_TRACE(place.folder + ": " + op.name);
            Updates up;
            errno = 0;
            EXPECT_EQ(1, op.run(place.folder, up.fp()));
            // The two that write no lines say why through errno.
            if (std::string(op.name) == "mode" || std::string(op.name) == "open for writing")
                EXPECT_EQ(ELOOP, errno);
            else
                EXPECT_NE(std::string::npos,
                          up.text().find("-1 Not following " + place.link +
                                         ": a link that another user made\n"))
                    << up.text();
            EXPECT_EQ("outside", readFile(t.outside + "/f.txt"));
            EXPECT_EQ(0644u, modeOf(t.outside + "/f.txt"));
            EXPECT_FALSE(exists(t.outside + "/made"));
            EXPECT_FALSE(exists(t.outside + "/ln"));
            EXPECT_FALSE(exists(t.base + "/hl"));
        }
    }
    // Through the link of root every one of them acts.
    Updates up;
    EXPECT_EQ(0, ops[0].run(t.base + "/byroot", up.fp()));
    EXPECT_EQ("source", readFile(t.outside + "/f.txt"));
    EXPECT_EQ(0, ops[2].run(t.base + "/byroot", up.fp()));
    EXPECT_TRUE(exists(t.outside + "/made"));
    EXPECT_EQ(0, ops[8].run(t.base + "/byroot", up.fp()));
    EXPECT_EQ("source!", readFile(t.outside + "/f.txt"));
    EXPECT_EQ(0, ops[9].run(t.base + "/byroot", up.fp()));
    EXPECT_EQ("source!", readFile(t.base + "/hl"));
    EXPECT_EQ(0, ops[6].run(t.base + "/byroot", up.fp()));
    EXPECT_FALSE(exists(t.outside + "/f.txt"));
}

}  // namespace
