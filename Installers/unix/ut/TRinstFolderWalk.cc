// Reaching files below the guarded folders one folder at a time, so that no
// link of another user in a folder of the path is followed.
#include "TRinstFolderWalk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "TRinstFileUtils.h"

namespace {

// One component of a path: where it begins and ends in the text.
struct Component {
    size_t begin, end;
};

std::vector<Component> Components(const std::string &path)
{
    std::vector<Component> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            i++;
        size_t start = i;
        while (i < path.size() && path[i] != '/')
            i++;
        if (i > start)
            parts.push_back({start, i});
    }
    return parts;
}

// A guarded folder as the components of its path.
struct Guard {
    bool absolute;
    std::vector<std::string> parts;
};

std::vector<Guard> guards;

Guard GuardOf(const std::string &folder)
{
    Guard guard{!folder.empty() && folder[0] == '/', {}};
    for (const Component &c : Components(folder))
        guard.parts.push_back(folder.substr(c.begin, c.end - c.begin));
    return guard;
}

bool Below(const Guard &guard, const std::string &path, const std::vector<Component> &parts)
{
    if (guard.absolute != (!path.empty() && path[0] == '/') || guard.parts.size() > parts.size())
        return false;
    for (size_t i = 0; i < guard.parts.size(); i++)
        if (path.compare(parts[i].begin, parts[i].end - parts[i].begin, guard.parts[i]) != 0)
            return false;
    return true;
}

// How many leading components of path the guarded folder it lies below
// takes (the deepest such folder); -1 when it lies below none.
long TrustedParts(const std::string &path, const std::vector<Component> &parts, const char *base)
{
    if (base != nullptr) {
        Guard guard = GuardOf(base);
        return Below(guard, path, parts) ? static_cast<long>(guard.parts.size()) : -1;
    }
    long trusted = -1;
    for (const Guard &guard : guards)
        if (Below(guard, path, parts) && static_cast<long>(guard.parts.size()) > trusted)
            trusted = static_cast<long>(guard.parts.size());
    return trusted;
}

// Links of the running user and of root are followed.
bool TrustedOwner(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

// Opens the folder that the link name in dir leads to, when the link
// belongs to the running user or root: -1 with *refused set otherwise. The
// owner is read from the link that is read, so a link swapped meanwhile is
// not followed on the word of the one that was there.
int FollowLink(int dir, const char *name, bool *refused)
{
    *refused = false;
    int link = openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0)
        return -1;
    struct stat st;
    int result = -1;
    if (fstat(link, &st) != 0) {
        // errno stands
    } else if (S_ISDIR(st.st_mode)) {
        // A folder again (it was replaced meanwhile): enter it as one.
        result = openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } else if (!S_ISLNK(st.st_mode)) {
        errno = ENOTDIR;
    } else if (!TrustedOwner(st.st_uid)) {
        *refused = true;
        errno = ELOOP;
    } else {
        char target[PATH_MAX + 1];
        ssize_t n = readlinkat(link, "", target, sizeof target - 1);
        if (n >= 0) {
            target[n] = '\0';
            // The link's own target is resolved as the kernel resolves it.
            result = openat(dir, target, O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
    }
    int saved = errno;
    close(link);
    errno = saved;
    return result;
}

}  // namespace

namespace trinst {

void GuardBelow(const std::vector<std::string> &folders)
{
    guards.clear();
    for (const std::string &folder : folders)
        if (!folder.empty())
            guards.push_back(GuardOf(folder));
}

Folder::~Folder()
{
    if (fd >= 0)
        close(fd);
}

bool Folder::openParent(const char *path, const Walk &walk)
{
    return open(path, false, walk);
}

bool Folder::openFolder(const char *path, const Walk &walk)
{
    return open(path, true, walk);
}

bool Folder::open(const char *path, bool whole, const Walk &walk)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    status = WalkStatus::Failed;
    error = EINVAL;
    leaf.clear();
    at.clear();
    if (path == nullptr || *path == '\0')
        return false;
    const std::string text(path);
    const std::vector<Component> parts = Components(text);
    size_t reach = parts.size();
    if (!whole && reach > 0) {
        reach--;
        leaf = text.substr(parts[reach].begin, parts[reach].end - parts[reach].begin);
    }
    const long trusted = TrustedParts(text, parts, walk.base);

    // The folders taken as given (all of them below no guarded folder) in
    // one step when they are all there; one at a time otherwise, to make
    // the missing ones and say where a walk stopped.
    size_t first = 0;
    const size_t given = trusted < 0 ? reach : std::min(static_cast<size_t>(trusted), reach);
    if (given > 0) {
        fd = ::open(text.substr(0, parts[given - 1].end).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            first = given;
    }
    if (fd < 0)
        fd = ::open(text[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    for (size_t i = first; i < reach; i++) {
        const bool checked = trusted >= 0 && static_cast<long>(i) >= trusted;
        const std::string name = text.substr(parts[i].begin, parts[i].end - parts[i].begin);
        at = text.substr(0, parts[i].end);
        int next = openat(fd, name.c_str(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC | (checked ? O_NOFOLLOW : 0));
        int err = errno;
        if (next < 0 && checked && (err == ENOTDIR || err == ELOOP)) {
            bool refused = false;
            next = FollowLink(fd, name.c_str(), &refused);
            err = errno;
            if (refused) {
                status = WalkStatus::Refused;
                error = ELOOP;
                return false;
            }
        }
        if (next < 0 && err == ENOENT && walk.create) {
            if (mkdirat(fd, name.c_str(), walk.mode) != 0) {
                status = WalkStatus::CantCreate;
                error = errno;
                return false;
            }
            next = openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                status = WalkStatus::CantExamine;
                error = errno;
                return false;
            }
            TR_instSendUpdate(walk.update, "+1 mkdir %s\n", at.c_str());
        }
        if (next < 0) {
            status = err == ENOTDIR ? WalkStatus::NotAFolder : WalkStatus::Failed;
            error = err;
            return false;
        }
        close(fd);
        fd = next;
    }
    at.clear();
    status = WalkStatus::Ok;
    error = 0;
    return true;
}

bool Guarded(const char *path)
{
    const std::string text(path != nullptr ? path : "");
    return TrustedParts(text, Components(text), nullptr) >= 0;
}

int EnterFolderAt(int dir, const char *name, WalkStatus *status, bool checked)
{
    int next = openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (checked ? O_NOFOLLOW : 0));
    int err = errno;
    if (next < 0 && checked && (err == ENOTDIR || err == ELOOP)) {
        bool refused = false;
        next = FollowLink(dir, name, &refused);
        err = refused ? ELOOP : errno;
        if (refused) {
            *status = WalkStatus::Refused;
            errno = err;
            return -1;
        }
    }
    if (next < 0) {
        *status = err == ENOTDIR ? WalkStatus::NotAFolder : WalkStatus::Failed;
        errno = err;
        return -1;
    }
    *status = WalkStatus::Ok;
    return next;
}

FoldersBelow::FoldersBelow(int top, std::string topPath)
    : top_(top), topPath_(std::move(topPath)), checked_(Guarded(topPath_.c_str()))
{
}

FoldersBelow::~FoldersBelow()
{
    Close(0);
}

int FoldersBelow::openParent(const std::string &rel, std::string *leaf)
{
    std::vector<std::string> names = Names(rel);
    leaf->clear();
    at.clear();
    if (!names.empty()) {
        *leaf = names.back();
        names.pop_back();
    }
    // The folders this path shares with the last one stay open; the others
    // close, and the rest of the path is entered from the deepest kept.
    // Below the folder where the last walk stopped it stops again.
    if (!stopped_.empty() && stopped_.size() <= names.size() &&
        std::equal(stopped_.begin(), stopped_.end(), names.begin())) {
        status = stoppedStatus_;
        error = stoppedError_;
        at = stoppedAt_;
        errno = error;
        return -1;
    }
    size_t kept = 0;
    while (kept < names.size() && kept < open_.size() && open_[kept].name == names[kept])
        kept++;
    Close(kept);
    for (size_t i = kept; i < names.size(); i++) {
        int fd = -1;
        if (names[i] == "..") {
            status = WalkStatus::NotAFolder;
            errno = ENOTDIR;
        } else {
            fd = EnterFolderAt(open_.empty() ? top_ : open_.back().fd, names[i].c_str(), &status,
                               checked_);
        }
        if (fd < 0) {
            error = errno;
            std::string prefix;
            for (size_t j = 0; j <= i; j++)
                prefix += (j > 0 ? "/" : "") + names[j];
            char *path = TR_instBuildPath(topPath_.c_str(), prefix.c_str(), nullptr);
            at = path != nullptr ? path : topPath_ + "/" + prefix;
            std::free(path);
            stopped_.assign(names.begin(), names.begin() + static_cast<long>(i) + 1);
            stoppedStatus_ = status;
            stoppedError_ = error;
            stoppedAt_ = at;
            return -1;
        }
        open_.push_back({names[i], fd});
    }
    status = WalkStatus::Ok;
    error = 0;
    return open_.empty() ? top_ : open_.back().fd;
}

void FoldersBelow::forget(const std::string &rel)
{
    stopped_.clear();
    const std::vector<std::string> names = Names(rel);
    size_t depth = 0;
    while (depth < names.size() && depth < open_.size() && open_[depth].name == names[depth])
        depth++;
    if (depth == names.size())
        Close(depth > 0 ? depth - 1 : 0);  // rel is open: it goes, and every folder below it
}

void FoldersBelow::Close(size_t keep)
{
    while (open_.size() > keep) {
        close(open_.back().fd);
        open_.pop_back();
    }
}

std::vector<std::string> FoldersBelow::Names(const std::string &rel)
{
    std::vector<std::string> names;
    for (const Component &c : Components(rel)) {
        std::string name = rel.substr(c.begin, c.end - c.begin);
        if (name != ".")
            names.push_back(std::move(name));
    }
    return names;
}

void SendRefusal(FILE *update, const std::string &link)
{
    TR_instSendUpdate(update, "-1 Not following %s: a link that another user made\n", link.c_str());
}

int LstatBelow(const char *path, struct stat *st)
{
    Folder folder;
    if (!folder.openParent(path)) {
        errno = folder.error;
        return -1;
    }
    return fstatat(folder.fd, folder.leaf.c_str(), st, AT_SYMLINK_NOFOLLOW);
}

int UnlinkBelow(const char *path, int flags)
{
    Folder folder;
    if (!folder.openParent(path)) {
        errno = folder.error;
        return -1;
    }
    return unlinkat(folder.fd, folder.leaf.c_str(), flags);
}

int RenameBelow(const char *from, const char *to)
{
    Folder source, target;
    if (!source.openParent(from)) {
        errno = source.error;
        return -1;
    }
    if (!target.openParent(to)) {
        errno = target.error;
        return -1;
    }
    return renameat(source.fd, source.leaf.c_str(), target.fd, target.leaf.c_str());
}

int OpenForWriteAt(int dir, const char *leaf, int flags, mode_t mode, int replaceLink)
{
    // Truncation waits until the file is known to be a regular one; O_NONBLOCK
    // keeps a FIFO without a reader from holding the open.
    const int open_flags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dir, leaf, open_flags, mode);
    if (fd < 0 && errno == ELOOP && replaceLink && (flags & O_CREAT)) {
        struct stat st;
        if (fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
            unlinkat(dir, leaf, 0) == 0)
            fd = openat(dir, leaf, open_flags | O_EXCL, mode);  // a new link planted meanwhile fails
        else
            errno = ELOOP;
    }
    if (fd < 0)
        return -1;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    else {
        int fl = fcntl(fd, F_GETFL);
        if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0 ||
            ((flags & O_TRUNC) && ftruncate(fd, 0) != 0))
            err = errno;
    }
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int ChmodAt(int dir, const char *leaf, mode_t clear, mode_t set)
{
    // O_PATH reaches the inode without opening the file and needs no
    // permission on it; with O_NOFOLLOW a link gives a descriptor of its own.
    int fd = openat(dir, leaf, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
    } else if (S_ISLNK(st.st_mode)) {
        err = ELOOP;
    } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        err = ENXIO;
    } else {
        const mode_t now = st.st_mode & 07777;
        const mode_t wanted = (now & ~clear) | (set & 07777);
        // An O_PATH descriptor takes no fchmod; its name below /proc reaches
        // the same inode, whatever lies at the path by now.
        char name[64];
        std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
        if (wanted != now && chmod(name, wanted) != 0)
            err = errno;
    }
    close(fd);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}

}  // namespace trinst
