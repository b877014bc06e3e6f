// Reaching files below the guarded folders one folder at a time, so that no
// link of another user in a folder of the path is followed.
#include "TRinstFolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "TRinstFileUtils.h"
#include "TRinstLasting.h"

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

trinst::Lasting<std::vector<Guard>> guardsStore;
std::vector<Guard> &guards = *guardsStore;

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

// How many leading components of path the folder taken as given takes: the
// outermost guarded folder (or base) that holds the path; -1 when none does.
long TrustedParts(const std::string &path, const std::vector<Component> &parts, const char *base)
{
    long trusted = -1;
    auto consider = [&](const Guard &guard) {
        const long size = static_cast<long>(guard.parts.size());
        if (Below(guard, path, parts) && (trusted < 0 || size < trusted))
            trusted = size;
    };
    for (const Guard &guard : guards)
        consider(guard);
    if (base != nullptr)
        consider(GuardOf(base));
    return trusted;
}


// The kernel's own bound on the links one resolution follows.
const int kMaxLinks = 40;
// Names made by another process just before the walk could make them,
// after which a walk gives up (another user removing and making one again
// and again).
const int kMaxMadeMeanwhile = 8;

// What stands at a name of a folder of a checked path.
enum class Found { Folder, Link, Refused, Other };

// Opens what stands at name in dir without following it and decides on what
// was opened: a folder (its descriptor in *folder), a link of the running
// user or root (its target in *target), a link of another user, or anything
// else (errno says what). Owner and target are read from the link opened,
// so a link swapped in meanwhile is not followed on the word of the one
// that was there.
Found OpenAt(int dir, const char *name, int *folder, std::string *target)
{
    int fd = openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Found::Other;
    struct stat st;
    Found found = Found::Other;
    if (fstat(fd, &st) != 0) {
        // errno stands
    } else if (S_ISDIR(st.st_mode)) {
        *folder = fd;
        return Found::Folder;
    } else if (!S_ISLNK(st.st_mode)) {
        errno = ENOTDIR;
    } else if (!trinst::TrustedOwner(st.st_uid)) {
        found = Found::Refused;
    } else {
        char text[PATH_MAX + 1];
        ssize_t n = readlinkat(fd, "", text, sizeof text - 1);
        if (n > 0) {
            target->assign(text, static_cast<size_t>(n));
            found = Found::Link;
        } else if (n == 0) {
            errno = ENOENT;
        }
    }
    int saved = errno;
    close(fd);
    errno = saved;
    return found;
}

// A name of the path (or of a link's target) still to enter: own names come
// from the path itself and may be made when missing; checked names are
// entered without following a link of another user.
struct Step {
    std::string name;
    size_t end;  // own names: where the name ends in the path
    bool own, checked;
};

// The steps of a link's target, in the order they are taken from the back.
void PushTarget(std::vector<Step> &pending, const std::string &target)
{
    const std::vector<Component> parts = Components(target);
    for (auto c = parts.rbegin(); c != parts.rend(); ++c)
        pending.push_back({target.substr(c->begin, c->end - c->begin), 0, false, true});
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

namespace {

// Where a walk begins: the folder it stands in (open), how that folder is
// named, and the names of the path still to enter.
struct Start {
    int fd = -1;
    std::string shown;
    std::vector<Step> pending;  // taken from the back
};

// The own names of the path from first to reach, checked from the name
// trusted on (none for -1).
void PushPath(Start *start, const std::string &text, const std::vector<Component> &parts,
              size_t first, size_t reach, long trusted)
{
    for (size_t i = reach; i-- > first;)
        start->pending.push_back({text.substr(parts[i].begin, parts[i].end - parts[i].begin),
                                  parts[i].end, true, trusted >= 0 && static_cast<long>(i) >= trusted});
}

// A link's target is checked at every folder, from the folder that held the
// link or from "/" for an absolute one.
Start FromLink(const std::string &text, const std::vector<Component> &parts, size_t reach,
               const Walk &walk)
{
    Start start;
    const bool absolute = text[0] == '/';
    start.fd = absolute ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                        : fcntl(walk.from, F_DUPFD_CLOEXEC, 0);
    start.shown = absolute ? "/" : walk.shownAs != nullptr ? walk.shownAs : "";
    PushPath(&start, text, parts, 0, reach, 0);
    return start;
}

// A path's folders taken as given (all of them below no guarded folder)
// are opened in one step when they are all there; one at a time otherwise,
// to make the missing ones and say where a walk stopped. The rest is
// checked.
Start FromPath(const std::string &text, const std::vector<Component> &parts, size_t reach,
               const Walk &walk)
{
    Start start;
    const bool absolute = text[0] == '/';
    const long trusted = TrustedParts(text, parts, walk.base);
    const size_t given = trusted < 0 ? reach : std::min(static_cast<size_t>(trusted), reach);
    size_t first = 0;
    if (given > 0) {
        start.fd = ::open(text.substr(0, parts[given - 1].end).c_str(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (start.fd >= 0)
            first = given;
    }
    if (start.fd < 0)
        start.fd = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    start.shown = first > 0 ? text.substr(0, parts[first - 1].end) : absolute ? "/" : "";
    PushPath(&start, text, parts, first, reach, trusted);
    return start;
}

// Enters the pending names one after another from the folder f stands in,
// which ends at the last: a folder as it stands, a link of the running user
// or root by its target's names (put in front of the rest), a missing own
// name made when the walk makes folders.
bool Enter(Folder &f, const std::string &text, std::string shown, std::vector<Step> *pending,
           bool named, const Walk &walk)
{
    int made = 0;
    while (!pending->empty()) {
        const Step step = std::move(pending->back());
        pending->pop_back();
        f.at = named && step.own ? text.substr(0, step.end) : JoinPath(shown, step.name);
        const char *name = step.name.c_str();
        int next = -1;
        int err = 0;
        if (!step.checked) {
            next = openat(f.fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
            err = errno;
        } else {
            std::string target;
            const Found found = OpenAt(f.fd, name, &next, &target);
            err = errno;
            if (found == Found::Refused) {
                f.status = WalkStatus::Refused;
                f.error = ELOOP;
                return false;
            }
            if (found == Found::Link) {
                if (++f.links > kMaxLinks) {
                    f.error = ELOOP;
                    return false;
                }
                // The target is walked by the same rule, from the folder that
                // holds the link or from "/".
                if (target[0] == '/') {
                    next = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                    if (next < 0) {
                        f.error = errno;
                        return false;
                    }
                    close(f.fd);
                    f.fd = next;
                    shown = "/";
                }
                PushTarget(*pending, target);
                continue;
            }
        }
        if (next < 0 && err == ENOENT && walk.create && step.own) {
            // The folder the path names takes the walk's mode; those on the
            // way to it are made for every user to pass.
            const bool last = step.end == text.find_last_not_of('/') + 1;
            bool madeHere;
            next = MakeFolderAt(f.fd, name, last ? walk.mode : kFolderOnTheWay, &madeHere);
            // Made meanwhile by another process (two runs making one
            // destination at once): looked at again as any name is.
            if (next < 0 && !madeHere && errno == EEXIST && ++made < kMaxMadeMeanwhile) {
                pending->push_back(step);
                continue;
            }
            if (next < 0) {
                f.status = madeHere ? WalkStatus::CantExamine : WalkStatus::CantCreate;
                f.error = errno;
                return false;
            }
            TR_instSendUpdate(walk.update, "+1 mkdir %s\n", f.at.c_str());
        }
        if (next < 0) {
            f.status = err == ENOTDIR ? WalkStatus::NotAFolder : WalkStatus::Failed;
            f.error = err;
            return false;
        }
        close(f.fd);
        f.fd = next;
        shown = f.at;
    }
    return true;
}

}  // namespace

bool Folder::open(const char *path, bool whole, const Walk &walk)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    status = WalkStatus::Failed;
    error = EINVAL;
    links = 0;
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
    Start start = walk.from >= 0 ? FromLink(text, parts, reach, walk)
                                 : FromPath(text, parts, reach, walk);
    fd = start.fd;
    if (fd < 0) {
        error = errno;
        return false;
    }
    // A folder of the path is named as the path gives it, one of a link's
    // target by the folders that led to it.
    if (!Enter(*this, text, start.shown, &start.pending, walk.from < 0, walk))
        return false;
    at.clear();
    status = WalkStatus::Ok;
    error = 0;
    return true;
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    std::string joined;
    joined.reserve(folder.size() + 1 + name.size());
    for (char c : folder + "/" + name)
        if (c != '/' || joined.empty() || joined.back() != '/')
            joined += c;
    return joined;
}

bool TrustedOwner(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

std::string RefusalText(const std::string &link)
{
    return "Not following " + link + ": a link that another user made";
}

bool Guarded(const char *path)
{
    const std::string text(path != nullptr ? path : "");
    return TrustedParts(text, Components(text), nullptr) >= 0;
}

namespace {

// The status of an open of a folder as the kernel makes it.
WalkStatus KernelStatus(int fd)
{
    return fd >= 0 ? WalkStatus::Ok : errno == ENOTDIR ? WalkStatus::NotAFolder : WalkStatus::Failed;
}

// The walk of text (a name, or a link's target) from the folder dir, every
// folder of it checked: the folder's descriptor, or -1 with status, errno
// and at set; links counts the links it followed.
int WalkFrom(int dir, const std::string &dirPath, const char *text, WalkStatus *status,
             std::string *at, int *links)
{
    Folder folder;
    if (!folder.openFolder(text, Walk::Target(dir, dirPath.c_str()))) {
        *status = folder.status;
        *at = folder.at;
        errno = folder.error;
        return -1;
    }
    *status = WalkStatus::Ok;
    *links = folder.links;
    const int next = folder.fd;
    folder.fd = -1;
    return next;
}

// One step of a walk from dir into name: through a link when one was
// followed on the way.
int EnterOne(int dir, const std::string &dirPath, const char *name, bool checked,
             WalkStatus *status, std::string *at, bool *throughLink)
{
    at->clear();
    *throughLink = false;
    if (!checked) {
        // As the kernel enters it; what stood there tells whether its ".."
        // leads back.
        struct stat st;
        int next = openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0 && fstat(next, &st) != 0) {
            const int err = errno;
            close(next);
            next = -1;
            errno = err;
        } else if (next >= 0 && S_ISLNK(st.st_mode)) {
            close(next);
            next = openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
            *throughLink = true;
        } else if (next >= 0 && !S_ISDIR(st.st_mode)) {
            close(next);
            next = -1;
            errno = ENOTDIR;
        }
        *status = KernelStatus(next);
        return next;
    }
    // A walk of the one name from dir: a trusted link there is followed by
    // walking its target by the same rule.
    int links = 0;
    const int next = WalkFrom(dir, dirPath, name, status, at, &links);
    *throughLink = links > 0;
    return next;
}

bool SameFolder(int fd, dev_t dev, ino_t ino)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

}  // namespace

int EnterFolderAt(int dir, const std::string &dirPath, const char *name, WalkStatus *status,
                  std::string *at, bool checked)
{
    bool throughLink = false;
    return EnterOne(dir, dirPath, name, checked, status, at, &throughLink);
}

int FollowLinkAt(int dir, const std::string &dirPath, const char *name, int link,
                 WalkStatus *status, std::string *at, bool checked)
{
    at->clear();
    *status = WalkStatus::Failed;
    struct stat st;
    if (fstat(link, &st) != 0)
        return -1;
    if (!S_ISLNK(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    if (checked && !TrustedOwner(st.st_uid)) {
        *status = WalkStatus::Refused;
        *at = JoinPath(dirPath, name);
        errno = ELOOP;
        return -1;
    }
    char text[PATH_MAX + 1];
    const ssize_t n = readlinkat(link, "", text, sizeof text - 1);
    if (n <= 0) {
        if (n == 0)
            errno = ENOENT;
        return -1;
    }
    text[n] = '\0';
    if (!checked) {
        const int next = openat(dir, text, O_PATH | O_DIRECTORY | O_CLOEXEC);
        *status = KernelStatus(next);
        return next;
    }
    int links = 0;
    return WalkFrom(dir, dirPath, text, status, at, &links);
}

std::vector<size_t> PathOrder(const char *const *paths, size_t count, bool reversed)
{
    // Each path by the folder that holds it, then by its last name: the
    // folders come in the order of a walk down the tree (each one's own
    // entries before those of the folders below it), and the folder's path
    // as its components with a byte below every other between them sorts
    // component by component.
    std::vector<std::pair<std::string, std::string>> keys(count);
    for (size_t i = 0; i < count; i++) {
        const std::string path = paths != nullptr && paths[i] != nullptr ? paths[i] : "";
        std::string &folder = keys[i].first, &leaf = keys[i].second;
        for (const Component &c : Components(path)) {
            if (path.compare(c.begin, c.end - c.begin, ".") == 0)
                continue;
            if (!leaf.empty())
                folder += (folder.empty() ? "" : std::string(1, '\0')) + leaf;
            leaf.assign(path, c.begin, c.end - c.begin);
        }
    }
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return reversed ? keys[b] < keys[a] : keys[a] < keys[b];
    });
    return order;
}

namespace {

// How many of the folders of the current path stay open, the deepest ones
// (and those whose next one was reached through a link).
const size_t kOpenFolders = 8;

}  // namespace

FoldersBelow::FoldersBelow(int top, std::string topPath, Links links)
    : links_(links), checked_(Guarded(topPath.c_str()))
{
    struct stat st = {};
    (void)fstat(top, &st);
    levels_.push_back({"", std::move(topPath), st.st_dev, st.st_ino, top, false, false});
}

FoldersBelow::~FoldersBelow()
{
    for (size_t i = 1; i < levels_.size(); i++)
        if (levels_[i].fd >= 0)
            close(levels_[i].fd);
}

void FoldersBelow::fail(WalkStatus why, int err, const std::string &where)
{
    status = why;
    error = err;
    if (at.empty())
        at = where;
    errno = err;
}

int FoldersBelow::step(const Level &from, const std::string &name, bool *throughLink)
{
    *throughLink = false;
    if (links_ == Links::AsEntries) {
        at.clear();
        int next = openat(from.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        status = next >= 0 ? WalkStatus::Ok
                 : errno == ENOTDIR || errno == ELOOP ? WalkStatus::NotAFolder : WalkStatus::Failed;
        return next;
    }
    return EnterOne(from.fd, from.path, name.c_str(), checked_, &status, &at, throughLink);
}

bool FoldersBelow::enter(const std::string &name)
{
    at.clear();
    const Level &here = levels_.back();
    const std::string path = JoinPath(here.path, name);
    if (here.fd < 0) {
        fail(WalkStatus::Failed, error != 0 ? error : ENOENT, here.path);
        return false;
    }
    if (name == "..") {
        fail(WalkStatus::NotAFolder, ENOTDIR, path);
        return false;
    }
    bool throughLink = false;
    int fd = step(here, name, &throughLink);
    if (fd < 0) {
        fail(status, errno, path);
        return false;
    }
    return push(name, fd, throughLink);
}

bool FoldersBelow::enterOpened(const std::string &name, int fd, bool throughLink)
{
    at.clear();
    return push(name, fd, throughLink);
}

bool FoldersBelow::push(const std::string &name, int fd, bool throughLink)
{
    struct stat st;
    const Level &here = levels_.back();
    const std::string path = JoinPath(here.path, name);
    if (throughLink && linked_ >= static_cast<size_t>(kMaxLinks)) {
        close(fd);
        fail(WalkStatus::Failed, ELOOP, path);
        return false;
    }
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        fail(WalkStatus::Failed, err, path);
        return false;
    }
    levels_.push_back({name, path, st.st_dev, st.st_ino, fd, throughLink, false});
    linked_ += throughLink ? 1 : 0;
    // The folder that leaves the deepest few closes, unless its ".." would
    // not lead back to it from the next one.
    if (levels_.size() > kOpenFolders + 1) {
        Level &far = levels_[levels_.size() - 1 - kOpenFolders];
        if (far.fd >= 0 && !levels_[levels_.size() - kOpenFolders].throughLink) {
            close(far.fd);
            far.fd = -1;
        }
    }
    status = WalkStatus::Ok;
    error = 0;
    return true;
}

bool FoldersBelow::leave()
{
    if (levels_.size() < 2)
        return false;
    Level below = std::move(levels_.back());
    levels_.pop_back();
    linked_ -= below.throughLink ? 1 : 0;
    const size_t i = levels_.size() - 1;
    bool reached = levels_[i].fd >= 0 || reach(i, below.fd, below.throughLink);
    if (below.fd >= 0)
        close(below.fd);
    return reached;
}

// The folder of level i, closed, reached again from the folder below it
// (below, -1 when that one is lost too): through its "..", or by name from
// the nearest open folder above; only the folder entered counts.
bool FoldersBelow::reach(size_t i, int below, bool belowThroughLink)
{
    Level &level = levels_[i];
    if (below >= 0 && !belowThroughLink) {
        int up = openat(below, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (up >= 0 && SameFolder(up, level.dev, level.ino)) {
            level.fd = up;
            level.lost = false;
            return true;
        }
        if (up >= 0)
            close(up);
    }
    size_t j = i;
    while (j > 1 && levels_[j - 1].fd < 0)
        j--;
    for (; j <= i; j++) {
        Level &next = levels_[j];
        bool throughLink = false;
        at.clear();
        int fd = step(levels_[j - 1], next.name, &throughLink);
        int err = errno;
        if (fd >= 0 && !SameFolder(fd, next.dev, next.ino)) {
            close(fd);
            fd = -1;
            err = ENOENT;  // what stands there now is not the folder entered
        }
        if (fd < 0) {
            fail(WalkStatus::Failed, err, next.path);
            for (size_t k = j; k <= i; k++) {
                if (levels_[k].fd >= 0)
                    close(levels_[k].fd);
                levels_[k].fd = -1;
                levels_[k].lost = true;
            }
            return false;
        }
        next.fd = fd;
        next.lost = false;
    }
    closeAbove();
    return true;
}

// Closes every folder but the deepest few and those whose next one was
// reached through a link.
void FoldersBelow::closeAbove()
{
    for (size_t k = 1; k + kOpenFolders < levels_.size(); k++) {
        if (levels_[k].fd >= 0 && !levels_[k + 1].throughLink) {
            close(levels_[k].fd);
            levels_[k].fd = -1;
        }
    }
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
    // Below the folder where the last walk stopped it stops again.
    if (!stopped_.empty() && stopped_.size() <= names.size() &&
        std::equal(stopped_.begin(), stopped_.end(), names.begin())) {
        status = stoppedStatus_;
        error = stoppedError_;
        at = stoppedAt_;
        errno = error;
        return -1;
    }
    // Up to the last folder this path shares with the one before, then down
    // the rest of it; a folder lost on the way up is entered anew by name.
    size_t shared = 0;
    while (shared < names.size() && shared + 1 < levels_.size() &&
           levels_[shared + 1].name == names[shared] && !levels_[shared + 1].lost)
        shared++;
    while (levels_.size() > shared + 1)
        (void)leave();
    while (levels_.size() > 1 && levels_.back().fd < 0)
        (void)leave();
    for (size_t i = depth(); i < names.size(); i++) {
        if (!enter(names[i])) {
            stopped_.assign(names.begin(), names.begin() + static_cast<long>(i) + 1);
            stoppedStatus_ = status;
            stoppedError_ = error;
            stoppedAt_ = at;
            errno = error;
            return -1;
        }
    }
    status = WalkStatus::Ok;
    error = 0;
    return folder();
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

bool FolderNames(int folder, std::vector<std::string> *names)
{
    int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        int err = errno;
        if (fd >= 0)
            close(fd);
        errno = err;
        return false;
    }
    errno = 0;
    while (struct dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names->push_back(entry->d_name);
    }
    int err = errno;
    closedir(dir);
    errno = err;
    return err == 0;
}

void SendRefusal(FILE *update, const std::string &link)
{
    TR_instSendUpdate(update, "-1 %s\n", RefusalText(link).c_str());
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

namespace {

// A file the installer may write into: the running user's, with no other
// name, so that what it writes reaches nobody else's file; with replace
// TR_INST_REPLACE_SECOND_NAME any file with no other name.
bool MayWriteInto(const struct stat &st, int replace)
{
    return (replace == TR_INST_REPLACE_SECOND_NAME || st.st_uid == geteuid()) &&
           st.st_nlink == 1;
}

// Removes what stands at leaf and makes a new file there; a file or link
// put there meanwhile fails the open rather than be written.
int MakeAnew(int dir, const char *leaf, int flags, mode_t mode)
{
    if (unlinkat(dir, leaf, 0) != 0)
        return -1;
    return openat(dir, leaf, flags | O_CREAT | O_EXCL, mode);
}

}  // namespace

int OpenForWriteAt(int dir, const char *leaf, int flags, mode_t mode, int replace)
{
    // A file that O_EXCL makes is a new regular file of the runner's: no
    // FIFO to wait on, nothing to truncate or replace.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))
        return openat(dir, leaf, (flags & ~O_TRUNC) | O_NOCTTY | O_CLOEXEC, mode);
    // Truncation waits until the file is known to be a regular one; O_NONBLOCK
    // keeps a FIFO without a reader from holding the open.
    const int open_flags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const bool replacing = replace && (flags & O_CREAT);
    int fd = openat(dir, leaf, open_flags, mode);
    if (fd < 0 && errno == ELOOP && replacing) {
        struct stat st;
        if (fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            fd = MakeAnew(dir, leaf, open_flags, mode);
        else
            errno = ELOOP;
    }
    if (fd < 0)
        return -1;
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    // Opened, not yet written: a file of another owner or with a second name
    // gives way to a new one.
    if (known && replacing && S_ISREG(st.st_mode) && !MayWriteInto(st, replace)) {
        close(fd);
        fd = MakeAnew(dir, leaf, open_flags, mode);
        if (fd < 0)
            return -1;
        known = fstat(fd, &st) == 0;
    }
    int err = 0;
    if (!known)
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
