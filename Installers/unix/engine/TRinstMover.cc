// The move of an archive's entries out of its private folder.
#include "TRinstMover.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"
#include "TRinstRandom.h"

namespace trinst {

// The mode and times of a staged entry given to the folder reached as dir.
// A folder its owner may not read (a user other than root) opens only as a
// path, whose name below /proc reaches the same folder.
bool SetStatOf(int dir, const struct stat &st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool done = false;
    if (fd >= 0) {
        done = fchmod(fd, st.st_mode & 07777) == 0 && futimens(fd, times) == 0;
    } else if (errno == EACCES && (fd = openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)) >= 0) {
        char name[64];
        snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
        done = chmod(name, st.st_mode & 07777) == 0 && utimensat(AT_FDCWD, name, times, 0) == 0;
    }
    int err = errno;
    if (fd >= 0)
        close(fd);
    errno = err;
    return done;
}

}  // namespace trinst

namespace {

// How often a place that keeps changing under the move is looked at again.
const int kTries = 4;

const int kReadFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Renames the staged folder name into to unless something stands there
// (without the flag, a folder still replaces no file, nor a folder that
// holds files). A user other than root moves a folder only while it may
// write it: its ".." changes.
int RenameFolder(int from, const char *name, int to, const struct stat &st)
{
    auto rename = [&] {
        int moved = renameat2(from, name, to, name, RENAME_NOREPLACE);
        return moved != 0 && errno == EINVAL ? renameat(from, name, to, name) : moved;
    };
    int moved = rename();
    if (moved == 0 || errno != EACCES || geteuid() == 0 || (st.st_mode & S_IWUSR))
        return moved;
    int folder = openat(from, name, kReadFolder);
    if (folder < 0 || fchmod(folder, (st.st_mode & 07777) | S_IWUSR) != 0) {
        if (folder >= 0)
            close(folder);
        errno = EACCES;
        return -1;
    }
    moved = rename();
    int err = errno;
    (void)fchmod(folder, st.st_mode & 07777);
    close(folder);
    errno = err;
    return moved;
}

// Errors of the folder an entry goes into rather than of the entry itself:
// every other entry of that folder would fail alike.
bool FolderWide(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ENOSPC || err == EDQUOT;
}

// Whether the folder to takes no new entry at all, for the error err of one
// entry (an entry alone may be kept out: an immutable file, another user's
// in a sticky folder). A full disk keeps them all out.
bool Refuses(int to, int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return true;
    return faccessat(to, ".", W_OK | X_OK, AT_EACCESS) != 0 && FolderWide(errno);
}

// The move of what tar left in a staged folder into the folder it was
// extracted for, folder by folder, one level of the tree after another:
// the staged tree and the destination are walked side by side, each as one
// walk of a bounded number of open folders.
class Mover {
public:
    Mover(int staged, int dest, const std::string &destPath, const trinst::TarFolders &folders,
          FILE *update)
        : destPath_(destPath), checked_(trinst::Guarded(destPath.c_str())), folders_(folders),
          update_(update), destTop_(dest),
          staged_(staged, destPath, trinst::FoldersBelow::Links::AsEntries), dest_(dest, destPath)
    {
    }
    Mover(const Mover &) = delete;
    Mover &operator=(const Mover &) = delete;

    // Moves all that the staged folder holds; false when an error line
    // said something was left out.
    bool run();

private:
    // A folder of the move: the staged one (its place in the destination at
    // rel), the names it held and how far the move got through them.
    struct Level {
        std::string rel;
        struct stat st = {};      // the staged folder's
        bool made = false;        // made anew by the move, on another file system
        bool stopped = false;     // the rest of it is left out; the line was written
        std::vector<std::string> names;
        size_t next = 0;
    };
    // A folder of the destination the move goes into: opened (O_PATH), made
    // by the move, reached through a link.
    struct Entered {
        int fd = -1;
        bool made = false, throughLink = false;
    };
    enum class Outcome { Placed, Enter, Failed };
    // A file copied to another file system that has more names: where its
    // first copy went (relative to the top) and which file that copy is.
    struct Copy {
        std::string rel;
        dev_t dev;
        ino_t ino;
    };

    void pop();
    void place(const std::string &name);
    Outcome placeFolder(const std::string &rel, const char *name, const struct stat &st,
                        Entered *entered, int *err);
    void enter(const std::string &rel, const char *name, const struct stat &st,
               const Entered &entered);
    int placeFile(const std::string &rel, const char *name);
    int copyFile(int from, int to, const std::string &rel, const char *name,
                 const struct stat &st);
    bool linkCopy(const Copy &copy, int to, const char *temp);
    bool renameOver(int from, const char *name, int to, const char *target, int *err);
    void stop(Level &level, const std::string &rel, int err);
    std::string pathOf(const std::string &rel) const { return trinst::JoinPath(destPath_, rel); }
    void fail(const std::string &rel, int err);

    std::string destPath_;
    bool checked_;  // below a guarded folder
    const trinst::TarFolders &folders_;
    FILE *update_;
    bool ok_ = true;
    int destTop_;
    trinst::FoldersBelow staged_, dest_;  // where the move stands in each tree
    std::vector<Level> levels_;  // the top first, then each folder entered
    std::map<std::pair<dev_t, ino_t>, Copy> copied_;  // by the staged file
};

bool Mover::run()
{
    // A user other than root moves nothing out of a folder it can't write.
    Level top;
    const int staged = staged_.folder();
    if (geteuid() != 0 && fstat(staged, &top.st) == 0 && (top.st.st_mode & S_IRWXU) != S_IRWXU)
        (void)fchmod(staged, top.st.st_mode | S_IRWXU);
    if (!trinst::FolderNames(staged, &top.names)) {
        fail("", errno);
        return false;
    }
    levels_.push_back(std::move(top));
    while (!levels_.empty()) {
        Level &level = levels_.back();
        // A folder the move came back to that is no longer the one it
        // entered takes nothing more.
        if (!level.stopped && (staged_.folder() < 0 || dest_.folder() < 0)) {
            const bool owed = level.next < level.names.size() || level.made ||
                              folders_.holds(level.rel);
            if (owed) {
                TR_instSendUpdate(update_, "-1 Untar couldn't put entries into %s: %s\n",
                                  pathOf(level.rel).c_str(),
                                  strerror(dest_.folder() < 0 ? dest_.error : staged_.error));
                ok_ = false;
            }
            level.stopped = true;
        }
        if (level.stopped) {
            pop();
        } else if (level.next < level.names.size()) {
            place(level.names[level.next++]);
        } else {
            // tar gives a folder of the archive its mode and times, and leaves
            // one it only passed through as it was.
            if (levels_.size() > 1 && (level.made || folders_.holds(level.rel)) &&
                !trinst::SetStatOf(dest_.folder(), level.st))
                fail(level.rel, errno);
            pop();
        }
    }
    return ok_;
}

void Mover::pop()
{
    levels_.pop_back();
    if (levels_.empty())
        return;
    (void)staged_.leave();
    (void)dest_.leave();
}

void Mover::place(const std::string &name)
{
    const std::string rel = trinst::JoinPath(levels_.back().rel, name);
    struct stat st;
    int err = 0;
    if (fstatat(staged_.folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        err = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        err = placeFile(rel, name.c_str());
    } else {
        Entered entered;
        const Outcome outcome = placeFolder(rel, name.c_str(), st, &entered, &err);
        if (outcome == Outcome::Enter)
            enter(rel, name.c_str(), st, entered);
        if (outcome != Outcome::Failed)
            return;
    }
    if (err != 0)
        stop(levels_.back(), rel, err);
}

// Whether the folder opened as fd is the one the move just made: the
// runner's and empty. Another user who may write the folder can put one of
// their own there, which then counts as one that stood there (tar enters it
// alike), or an empty one of root's from the same folder, which they could
// have removed as well.
bool MadeByUs(int fd)
{
    struct stat st;
    std::vector<std::string> names;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           trinst::FolderNames(fd, &names) && names.empty();
}

// What a folder of the archive does to what stands at its place in the
// destination, as tar -x does: where nothing stands, the staged folder goes
// in whole (on another file system a new one is made, to be filled); a
// folder there is entered; a link of root or the running user there gives
// way to the folder when the archive holds the folder itself, and is
// followed by the walk's rule when the archive only passes through it (a
// link that leads to no folder gives way); another user's link is refused
// as anywhere; anything else gives way. What stands there is opened first,
// without following it, and decided on as opened: a folder is entered
// through that descriptor, a link is read through it, and nothing is looked
// up by the name again. Enter leaves the folder reached in entered.
Mover::Outcome Mover::placeFolder(const std::string &rel, const char *name, const struct stat &st,
                                  Entered *entered, int *err)
{
    const int from = staged_.folder(), to = dest_.folder();
    // What gives way goes (a folder put there meanwhile stays, to be looked
    // at again); a name that changes under the move is looked at again, a
    // few times.
    auto giveWay = [&] {
        *err = unlinkat(to, name, 0) != 0 && errno != ENOENT && errno != EISDIR ? errno : 0;
        return *err == 0;
    };
    for (int tries = 0; tries < kTries; tries++) {
        *entered = Entered();
        int there = openat(to, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (there < 0) {
            if (errno != ENOENT) {
                *err = errno;
                return Outcome::Failed;
            }
            if (RenameFolder(from, name, to, st) == 0)
                return Outcome::Placed;
            *err = errno;
            if (*err == EEXIST || *err == ENOTEMPTY || *err == ENOTDIR)
                continue;  // something came meanwhile
            if (*err != EXDEV)
                return Outcome::Failed;
            if (mkdirat(to, name, 0700) != 0) {
                *err = errno;
                if (*err == EEXIST)
                    continue;
                return Outcome::Failed;
            }
            entered->fd = openat(to, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (entered->fd < 0)
                continue;  // it went again: look again
            entered->made = MadeByUs(entered->fd);
            return Outcome::Enter;
        }
        struct stat seen;
        if (fstat(there, &seen) != 0) {
            *err = errno;
            ::close(there);
            return Outcome::Failed;
        }
        if (S_ISDIR(seen.st_mode)) {
            entered->fd = there;
            return Outcome::Enter;
        }
        if (!S_ISLNK(seen.st_mode) ||
            ((!checked_ || trinst::TrustedOwner(seen.st_uid)) && folders_.holds(rel))) {
            ::close(there);
            if (!giveWay())
                return Outcome::Failed;
            continue;
        }
        // A link the archive passes through: followed by the walk's rule
        // (another user's refused), as read through what was opened.
        trinst::WalkStatus status;
        std::string stoppedAt;
        const std::string &parentRel = levels_.back().rel;
        entered->fd = trinst::FollowLinkAt(to, pathOf(parentRel), name, there, &status,
                                           &stoppedAt, checked_);
        *err = errno;
        ::close(there);
        if (entered->fd >= 0) {
            entered->throughLink = true;
            return Outcome::Enter;
        }
        if (status == trinst::WalkStatus::Refused) {
            trinst::SendRefusal(update_, stoppedAt);
            ok_ = false;
            *err = 0;
            return Outcome::Failed;
        }
        if (*err != ENOENT && *err != ENOTDIR)
            return Outcome::Failed;
        if (!giveWay())  // a link that leads to no folder
            return Outcome::Failed;
    }
    *err = EAGAIN;  // it kept changing
    return Outcome::Failed;
}

// Goes down into the folder entered (at rel) to fill it with what the
// staged folder name holds.
void Mover::enter(const std::string &rel, const char *name, const struct stat &st,
                  const Entered &entered)
{
    // A user other than root reads and empties only a folder it may read
    // and write: tar gave it the archive's mode.
    if (geteuid() != 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        (void)trinst::ChmodAt(staged_.folder(), name, 0, S_IRWXU);
    Level level;
    level.rel = rel;
    level.st = st;
    level.made = entered.made;
    if (!staged_.enter(name) || !trinst::FolderNames(staged_.folder(), &level.names)) {
        const int err = errno;
        if (staged_.depth() == levels_.size())
            (void)staged_.leave();
        ::close(entered.fd);
        fail(rel, err);
        return;
    }
    if (!dest_.enterOpened(name, entered.fd, entered.throughLink)) {
        const int err = dest_.error;
        (void)staged_.leave();
        fail(rel, err);
        return;
    }
    levels_.push_back(std::move(level));
}

// Puts the staged file, link or device name in its place; 0, or the error
// that kept it out.
int Mover::placeFile(const std::string &rel, const char *name)
{
    const int from = staged_.folder(), to = dest_.folder();
    int err = 0;
    if (renameOver(from, name, to, name, &err))
        return 0;
    if (err != EXDEV)
        return err;
    struct stat st;
    if (fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return copyFile(from, to, rel, name, st);
}

// Renames over whatever stands at target but a folder that holds files (an
// empty one goes first, as tar takes it away): a link there is replaced,
// never followed.
bool Mover::renameOver(int from, const char *name, int to, const char *target, int *err)
{
    for (int tries = 0; tries < kTries; tries++) {
        if (renameat(from, name, to, target) == 0)
            return true;
        *err = errno;
        if (*err != EISDIR && *err != ENOTEMPTY && *err != EEXIST)
            return false;
        if (unlinkat(to, target, AT_REMOVEDIR) != 0 && errno != ENOENT) {
            *err = errno;
            return false;
        }
    }
    return false;
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The node or link just made at temp in to, opened without following it
// and checked to be what was made (type, device number, owner, one name;
// a link's target): another user who may write the folder can put
// anything at that name meanwhile. Its descriptor (O_PATH), or -1.
int OpenMade(int to, const char *temp, const struct stat &st, const char *target)
{
    int fd = openat(to, temp, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat made;
    bool same = fd >= 0 && fstat(fd, &made) == 0 && (made.st_mode & S_IFMT) == (st.st_mode & S_IFMT) &&
                made.st_uid == geteuid() && made.st_nlink == 1;
    if (same && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)))
        same = made.st_rdev == st.st_rdev;
    if (same && target != nullptr) {
        char text[PATH_MAX + 1];
        const ssize_t n = readlinkat(fd, "", text, sizeof text);
        same = n >= 0 && static_cast<size_t>(n) == strlen(target) &&
               memcmp(text, target, static_cast<size_t>(n)) == 0;
    }
    if (!same) {
        if (fd >= 0)
            ::close(fd);
        errno = EAGAIN;  // something else stands there
        return -1;
    }
    return fd;
}

// A copy of the staged entry (no folder) on the file system of to, made
// under a name of its own, given its mode and times through what was made
// (never by the name), and renamed into place only while that name still
// holds it; a second name of a file copied already is a link to that copy.
// 0, or the error.
int Mover::copyFile(int from, int to, const std::string &rel, const char *name,
                    const struct stat &st)
{
    const std::string temp = trinst::RandomName(".untar-", 8);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    const auto first = S_ISREG(st.st_mode) ? copied_.find(key) : copied_.end();
    struct stat copy = {};
    bool made = false;
    int err = 0;
    if (first != copied_.end() && linkCopy(first->second, to, temp.c_str())) {
        copy.st_dev = first->second.dev;
        copy.st_ino = first->second.ino;
        made = true;
    } else if (S_ISREG(st.st_mode)) {
        int in = openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        int out = in < 0 ? -1
                         : openat(to, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0600);
        made = out >= 0;
        char buf[65536];
        ssize_t n = 0;
        while (made && (n = read(in, buf, sizeof buf)) != 0) {
            if (n < 0 && errno == EINTR)
                continue;
            made = n > 0 && write(out, buf, static_cast<size_t>(n)) == n;
        }
        made = made && fchmod(out, st.st_mode & 07777) == 0 && futimens(out, times) == 0 &&
               fstat(out, &copy) == 0;
        err = errno;
        if (out >= 0 && ::close(out) != 0 && made) {
            made = false;
            err = errno;
        }
        if (in >= 0)
            ::close(in);
    } else {
        // A link, or a node made 0600 until it is known to be the one made.
        char target[PATH_MAX + 1];
        const bool link = S_ISLNK(st.st_mode);
        ssize_t n = link ? readlinkat(from, name, target, sizeof target - 1) : 0;
        if (n >= 0) {
            target[n] = '\0';
            made = link ? symlinkat(target, to, temp.c_str()) == 0
                        : mknodat(to, temp.c_str(), (st.st_mode & S_IFMT) | 0600, st.st_rdev) == 0;
        }
        int fd = made ? OpenMade(to, temp.c_str(), st, link ? target : nullptr) : -1;
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        made = fd >= 0 && (link || chmod(self, st.st_mode & 07777) == 0) &&
               utimensat(fd, "", times, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0 &&
               fstat(fd, &copy) == 0;
        err = errno;
        if (fd >= 0)
            ::close(fd);
    }
    struct stat there;
    const bool holds = made && fstatat(to, temp.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                       SameFile(there, copy);
    if (made && !holds)
        err = EAGAIN;  // the name holds something else by now
    if (holds && renameOver(to, temp.c_str(), to, name, &err)) {
        // What went into place is not what was made: it stays nowhere a
        // later step of the run could take it for the archive's.
        if (fstatat(to, name, &there, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(there, copy)) {
            (void)unlinkat(to, name, 0);
            return EAGAIN;
        }
        if (S_ISREG(st.st_mode) && st.st_nlink > 1 && first == copied_.end())
            copied_[key] = {rel, copy.st_dev, copy.st_ino};
        return 0;
    }
    (void)unlinkat(to, temp.c_str(), 0);
    return err != 0 ? err : EIO;
}

// The copy, reached again through a walk from the top, linked at temp in
// to: true only when what was linked is that copy still.
bool Mover::linkCopy(const Copy &copy, int to, const char *temp)
{
    trinst::FoldersBelow walk(destTop_, destPath_);
    std::string leaf;
    const int folder = walk.openParent(copy.rel, &leaf);
    if (folder < 0 || linkat(folder, leaf.c_str(), to, temp, 0) != 0)
        return false;
    struct stat st;
    if (fstatat(to, temp, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == copy.dev &&
        st.st_ino == copy.ino)
        return true;
    (void)unlinkat(to, temp, 0);
    return false;
}

// An entry of level that did not go in: its own line, or, where the folder
// itself keeps its entries out, one line for the folder and the rest of it
// left out.
void Mover::stop(Level &level, const std::string &rel, int err)
{
    if (!FolderWide(err) || !Refuses(dest_.folder(), err)) {
        fail(rel, err);
        return;
    }
    TR_instSendUpdate(update_, "-1 Untar couldn't put entries into %s: %s\n",
                      pathOf(level.rel).c_str(), strerror(err));
    level.stopped = true;
    ok_ = false;
}

void Mover::fail(const std::string &rel, int err)
{
    TR_instSendUpdate(update_, "-1 Untar couldn't put %s in place: %s\n", pathOf(rel).c_str(),
                      strerror(err));
    ok_ = false;
}

}  // namespace

namespace trinst {

bool MoveStaged(int from, int to, const std::string &destPath, const TarFolders &folders,
                FILE *update)
{
    return Mover(from, to, destPath, folders, update).run();
}

}  // namespace trinst
