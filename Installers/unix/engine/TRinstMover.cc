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

// How many folder levels of the move keep their two descriptors open; a
// level deeper than that is entered again when the move comes back to it,
// so an archive of any depth needs no more.
const size_t kOpenLevels = 16;

// The move of what tar left in a staged folder into the folder it was
// extracted for, folder by folder, one level of the tree after another.
class Mover {
public:
    Mover(int from, int to, const std::string &destPath, const trinst::TarFolders &folders,
          FILE *update)
        : destPath_(destPath), checked_(trinst::Guarded(destPath.c_str())), folders_(folders),
          update_(update)
    {
        Level top;
        top.from = from;
        top.to = to;
        levels_.push_back(std::move(top));
    }
    ~Mover()
    {
        while (levels_.size() > 1)
            pop();
    }
    Mover(const Mover &) = delete;
    Mover &operator=(const Mover &) = delete;

    // Moves all that the staged folder holds; false when an error line
    // said something was left out.
    bool run();

private:
    // A folder of the move: the staged one and its place in the destination,
    // the names the staged one held and how far the move got through them.
    struct Level {
        std::string name, rel;
        struct stat st = {};      // the staged folder's
        bool made = false;        // made anew by the move, on another file system
        bool stopped = false;     // the rest of it is left out; the line was written
        std::vector<std::string> names;
        size_t next = 0;
        int from = -1, to = -1;   // -1 while closed (the top's are not ours)
    };
    enum class Outcome { Placed, Enter, Failed };
    // A file copied to another file system that has more names: where its
    // first copy went (relative to the top) and which file that copy is.
    struct Copy {
        std::string rel;
        dev_t dev;
        ino_t ino;
    };

    bool open(size_t depth);
    void close(Level &level);
    void pop();
    void place(const std::string &name);
    Outcome placeFolder(const Level &at, const std::string &rel, const char *name,
                        const struct stat &st, int *entered, bool *made, int *err);
    void enter(const std::string &rel, const char *name, const struct stat &st, int to,
               bool made);
    int placeFile(const Level &at, const std::string &rel, const char *name);
    int copyFile(int from, int to, const std::string &rel, const char *name,
                 const struct stat &st);
    bool linkCopy(const Copy &copy, int to, const char *temp);
    int reach(const std::string &rel, int *err);
    bool renameOver(int from, const char *name, int to, const char *target, int *err);
    void stop(Level &level, const std::string &rel, int err);
    std::string pathOf(const std::string &rel) const { return trinst::JoinPath(destPath_, rel); }
    void fail(const std::string &rel, int err);

    std::string destPath_;
    bool checked_;  // below a guarded folder
    const trinst::TarFolders &folders_;
    FILE *update_;
    bool ok_ = true;
    std::vector<Level> levels_;  // the top first, then each folder entered
    std::map<std::pair<dev_t, ino_t>, Copy> copied_;  // by the staged file
};

bool Mover::run()
{
    // A user other than root moves nothing out of a folder it can't write.
    Level &top = levels_.front();
    if (geteuid() != 0 && fstat(top.from, &top.st) == 0 &&
        (top.st.st_mode & S_IRWXU) != S_IRWXU)
        (void)fchmod(top.from, top.st.st_mode | S_IRWXU);
    if (!trinst::FolderNames(top.from, &top.names)) {
        fail("", errno);
        return false;
    }
    while (!levels_.empty()) {
        Level &level = levels_.back();
        if (level.stopped || !open(levels_.size() - 1)) {
            pop();
        } else if (level.next < level.names.size()) {
            place(level.names[level.next++]);
        } else {
            // tar gives a folder of the archive its mode and times, and leaves
            // one it only passed through as it was.
            if (levels_.size() > 1 && (level.made || folders_.holds(level.rel)) &&
                !trinst::SetStatOf(level.to, level.st))
                fail(level.rel, errno);
            pop();
        }
    }
    return ok_;
}

// The level depth open: where the move came back to a level it closed on
// the way down, that level is entered again, from the deepest one still
// open (the top, as they close from it on), the ones between as well and
// those too far above closing again. false (the line written, the levels
// below stopped) when one can't be entered again.
bool Mover::open(size_t depth)
{
    if (depth == 0 || levels_[depth].to >= 0)
        return true;
    size_t i = depth;
    while (i > 1 && levels_[i - 1].to < 0)
        i--;
    for (; i <= depth; i++) {
        Level &level = levels_[i];
        const Level &above = levels_[i - 1];
        trinst::WalkStatus status = trinst::WalkStatus::Failed;
        std::string at;
        level.from = openat(above.from, level.name.c_str(), kReadFolder);
        int err = errno;
        if (level.from >= 0) {
            level.to = trinst::EnterFolderAt(above.to, pathOf(above.rel), level.name.c_str(),
                                             &status, &at, checked_);
            err = errno;
        }
        if (level.to < 0) {
            close(level);
            if (status == trinst::WalkStatus::Refused) {
                trinst::SendRefusal(update_, at);
                ok_ = false;
            } else {
                fail(level.rel, err);
            }
            for (size_t j = i; j <= depth; j++)
                levels_[j].stopped = true;
            return false;
        }
        if (i > kOpenLevels)
            close(levels_[i - kOpenLevels]);
    }
    return true;
}

void Mover::close(Level &level)
{
    if (level.from >= 0)
        ::close(level.from);
    if (level.to >= 0)
        ::close(level.to);
    level.from = level.to = -1;
}

void Mover::pop()
{
    if (levels_.size() > 1)
        close(levels_.back());
    levels_.pop_back();
}

void Mover::place(const std::string &name)
{
    Level &at = levels_.back();
    const std::string rel = trinst::JoinPath(at.rel, name);
    struct stat st;
    int err = 0;
    if (fstatat(at.from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        err = errno;
    } else if (!S_ISDIR(st.st_mode)) {
        err = placeFile(at, rel, name.c_str());
    } else {
        int entered = -1;
        bool made = false;
        const Outcome outcome = placeFolder(at, rel, name.c_str(), st, &entered, &made, &err);
        if (outcome == Outcome::Enter)
            enter(rel, name.c_str(), st, entered, made);  // at is no more
        if (outcome != Outcome::Failed)
            return;
    }
    if (err != 0)
        stop(levels_.back(), rel, err);
}

// What a folder of the archive does to what stands at its place in the
// folder at, as tar -x does: where nothing stands, the staged folder goes in
// whole (on another file system a new one is made, to be filled); a folder
// there is entered; a link of root or the running user there gives way to
// the folder when the archive holds the folder itself, and is followed by
// the walk's rule when the archive only passes through it (a link that
// leads to no folder gives way); another user's link is refused by the walk
// as anywhere; anything else gives way. Enter leaves the folder reached in
// entered.
Mover::Outcome Mover::placeFolder(const Level &at, const std::string &rel, const char *name,
                                  const struct stat &st, int *entered, bool *made, int *err)
{
    // What gives way goes (a folder put there meanwhile stays, to be looked
    // at again); a name that changes under the move is looked at again, a
    // few times.
    auto giveWay = [&] {
        *err = unlinkat(at.to, name, 0) != 0 && errno != ENOENT && errno != EISDIR ? errno : 0;
        return *err == 0;
    };
    for (int tries = 0; tries < kTries; tries++) {
        struct stat there;
        const bool stands = fstatat(at.to, name, &there, AT_SYMLINK_NOFOLLOW) == 0;
        if (!stands && errno != ENOENT) {
            *err = errno;
            return Outcome::Failed;
        }
        const bool link = stands && S_ISLNK(there.st_mode);
        const bool ours = !checked_ || trinst::TrustedOwner(there.st_uid);
        if (stands && (link ? ours && folders_.holds(rel) : !S_ISDIR(there.st_mode))) {
            if (!giveWay())
                return Outcome::Failed;
            continue;
        }
        if (!stands) {
            if (RenameFolder(at.from, name, at.to, st) == 0)
                return Outcome::Placed;
            *err = errno;
            if (*err == EEXIST || *err == ENOTEMPTY || *err == ENOTDIR)
                continue;  // something came meanwhile
            if (*err != EXDEV)
                return Outcome::Failed;
            if (mkdirat(at.to, name, 0700) != 0) {
                *err = errno;
                if (*err == EEXIST)
                    continue;
                return Outcome::Failed;
            }
            *made = true;
        }
        // A folder, one just made, or a link the archive passes through.
        trinst::WalkStatus status;
        std::string stoppedAt;
        *entered = trinst::EnterFolderAt(at.to, pathOf(at.rel), name, &status, &stoppedAt, checked_);
        if (*entered >= 0)
            return Outcome::Enter;
        *err = errno;
        if (status == trinst::WalkStatus::Refused) {
            trinst::SendRefusal(update_, stoppedAt);
            ok_ = false;
            *err = 0;
            return Outcome::Failed;
        }
        if (*err != ENOENT && *err != ENOTDIR)
            return Outcome::Failed;
        if (link && !giveWay())  // a link that leads to no folder
            return Outcome::Failed;
        *made = false;
    }
    *err = EAGAIN;  // it kept changing
    return Outcome::Failed;
}

// Goes down into the folder entered (at rel) to fill it with what the
// staged folder name holds.
void Mover::enter(const std::string &rel, const char *name, const struct stat &st, int to,
                  bool made)
{
    Level level;
    level.name = name;
    level.rel = rel;
    level.st = st;
    level.made = made;
    level.to = to;
    const Level &at = levels_.back();
    // A user other than root reads and empties only a folder it may read
    // and write: tar gave it the archive's mode.
    if (geteuid() != 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        (void)fchmodat(at.from, name, (st.st_mode & 07777) | S_IRWXU, 0);
    level.from = openat(at.from, name, kReadFolder);
    if (level.from < 0 || !trinst::FolderNames(level.from, &level.names)) {
        const int err = errno;
        close(level);
        fail(rel, err);
        return;
    }
    levels_.push_back(std::move(level));
    if (levels_.size() > kOpenLevels + 1)
        close(levels_[levels_.size() - 1 - kOpenLevels]);
}

// Puts the staged file, link or device name in its place in at; 0, or the
// error that kept it out.
int Mover::placeFile(const Level &at, const std::string &rel, const char *name)
{
    int err = 0;
    if (renameOver(at.from, name, at.to, name, &err))
        return 0;
    if (err != EXDEV)
        return err;
    struct stat st;
    if (fstatat(at.from, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return copyFile(at.from, at.to, rel, name, st);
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

// A copy of the staged entry (no folder) on the file system of to, made
// under a name of its own and renamed into place; a second name of a file
// copied already is a link to that copy. 0, or the error.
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
    } else if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX + 1];
        ssize_t n = readlinkat(from, name, target, sizeof target - 1);
        made = n >= 0;
        if (made) {
            target[n] = '\0';
            made = symlinkat(target, to, temp.c_str()) == 0;
            if (made)
                (void)utimensat(to, temp.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        err = errno;
    } else {
        made = mknodat(to, temp.c_str(), st.st_mode, st.st_rdev) == 0 &&
               fchmodat(to, temp.c_str(), st.st_mode & 07777, 0) == 0 &&
               utimensat(to, temp.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
        err = errno;
    }
    if (made && renameOver(to, temp.c_str(), to, name, &err)) {
        if (copy.st_ino != 0 && st.st_nlink > 1 && first == copied_.end())
            copied_[key] = {rel, copy.st_dev, copy.st_ino};
        return 0;
    }
    (void)unlinkat(to, temp.c_str(), 0);
    return err != 0 ? err : EIO;
}

// The copy, reached again through the walk from the top, linked at temp in
// to: true only when what was linked is that copy still.
bool Mover::linkCopy(const Copy &copy, int to, const char *temp)
{
    const size_t slash = copy.rel.rfind('/');
    const std::string folderRel = slash == std::string::npos ? "" : copy.rel.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? copy.rel : copy.rel.substr(slash + 1);
    int err = 0;
    int folder = reach(folderRel, &err);
    if (folder < 0)
        return false;
    struct stat st;
    bool linked = linkat(folder, leaf.c_str(), to, temp, 0) == 0;
    ::close(folder);
    if (linked && (fstatat(to, temp, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != copy.dev ||
                   st.st_ino != copy.ino)) {
        (void)unlinkat(to, temp, 0);
        linked = false;
    }
    return linked;
}

// The destination folder rel (relative to the top), entered by the walk's
// rule from the deepest open level that holds it; a descriptor of the
// caller's, or -1 with err.
int Mover::reach(const std::string &rel, int *err)
{
    size_t from = 0;
    for (size_t i = levels_.size(); i-- > 1;) {
        const std::string &r = levels_[i].rel;
        if (levels_[i].to >= 0 &&
            (rel == r || (rel.size() > r.size() && rel.compare(0, r.size(), r) == 0 &&
                          rel[r.size()] == '/'))) {
            from = i;
            break;
        }
    }
    const std::string &base = levels_[from].rel;
    int folder = fcntl(levels_[from].to, F_DUPFD_CLOEXEC, 0);
    std::string at = base;
    size_t i = base.empty() ? 0 : base.size() + 1;
    while (folder >= 0 && i < rel.size()) {
        size_t end = rel.find('/', i);
        if (end == std::string::npos)
            end = rel.size();
        const std::string name = rel.substr(i, end - i);
        trinst::WalkStatus status;
        std::string stoppedAt;
        int next = trinst::EnterFolderAt(folder, pathOf(at), name.c_str(), &status, &stoppedAt,
                                         checked_);
        *err = errno;
        ::close(folder);
        folder = next;
        at = trinst::JoinPath(at, name);
        i = end + 1;
    }
    if (folder < 0 && *err == 0)
        *err = errno;
    return folder;
}

// An entry of level that did not go in: its own line, or, where the folder
// itself keeps its entries out, one line for the folder and the rest of it
// left out.
void Mover::stop(Level &level, const std::string &rel, int err)
{
    if (!FolderWide(err) || !Refuses(level.to, err)) {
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
