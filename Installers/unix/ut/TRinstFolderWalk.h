/*
 * Reaching a file below the installer's root destination the way it means
 * to reach it: the installer runs as root, and a symbolic link that another
 * user planted in a folder below the root would make it write, change or
 * remove a file elsewhere. The root is the one folder taken as the user
 * gave it; every folder below it (the product folder and the common
 * destination included) is entered without following a link that belongs
 * neither to the running user nor to root. Links of the running user or
 * root (an administrator who moved a folder elsewhere) are followed by
 * walking their targets by the same rule, at most 40 of them in one path,
 * as the kernel counts. Paths below no guarded folder are reached as the
 * kernel reaches them.
 */
#ifndef TRINSTFOLDERWALK_H
#define TRINSTFOLDERWALK_H

#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace trinst {

// The folders below which links of other users are not followed, for the
// rest of the process (the installer child inherits them); of those that
// hold a path, the outermost is taken as given. Replaces the earlier set;
// an empty text is ignored.
void GuardBelow(const std::vector<std::string> &folders);

enum class WalkStatus {
    Ok,
    Refused,     // a folder of the path is a link of another user
    NotAFolder,  // a folder of the path is something else
    CantCreate,  // a missing folder could not be made
    CantExamine, // a folder just made could not be opened
    Failed,      // any other failure; error holds errno (ENOENT: a folder is missing)
};

// How a walk treats the folders it passes: with create, missing ones are
// made as trinst::MakeFolderAt makes them (TRinstFileUtils.h), the folder
// that openFolder's path names with mode and those on the way with
// kFolderOnTheWay, each reported on update as "+1 mkdir <prefix>" (update
// may be NULL); base, when given, is a folder the path lies below (the path
// begins with it) that is taken as given where no guarded folder holds the
// path. With from, the path is a link's target: it is walked from the open
// folder from (from "/" when it is absolute), every folder of it checked,
// and shownAs names that folder where the walk says where it stopped.
struct Walk {
    bool create = false;
    mode_t mode = 0755;
    FILE *update = nullptr;
    const char *base = nullptr;
    int from = -1;
    const char *shownAs = nullptr;

    // A walk that makes the missing folders.
    static Walk Creating(mode_t mode, FILE *update = nullptr)
    {
        Walk walk;
        walk.create = true;
        walk.mode = mode;
        walk.update = update;
        return walk;
    }
    // A walk below base, which is taken as given where no guarded folder
    // holds the path.
    static Walk Under(const char *base)
    {
        Walk walk;
        walk.base = base;
        return walk;
    }
    // A walk of a link's target, from the folder from that held the link.
    static Walk Target(int from, const char *shownAs)
    {
        Walk walk;
        walk.from = from;
        walk.shownAs = shownAs;
        return walk;
    }
};

// A folder reached by a walk, open for the *at calls (a descriptor that
// reaches the folder itself, not a name).
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // The folder that holds path's last component, which is left in leaf.
    bool openParent(const char *path, const Walk &walk = Walk());
    // The folder that path itself names (leaf stays empty).
    bool openFolder(const char *path, const Walk &walk = Walk());

    WalkStatus status = WalkStatus::Failed;
    // errno of a walk that stopped: ELOOP for a refused link or one link
    // too many, ENOTDIR, or the step's own error (ENOENT: a folder is
    // missing).
    int error = 0;
    int fd = -1;
    // The links the walk followed on its way.
    int links = 0;
    std::string leaf;
    // Where the walk stopped: the path up to the link refused, or to the
    // folder that is missing, can't be made or is no folder; in a link's
    // target, the path through the target.
    std::string at;

private:
    bool open(const char *path, bool whole, const Walk &walk);
};

// name below folder, as the installer's lines name it (TR_instBuildPath):
// one '/' between them and runs of '/' taken as one; an empty folder gives
// the name as it is.
std::string JoinPath(const std::string &folder, const std::string &name);

// Whether a link of owner is followed (and may be replaced) below a guarded
// folder: the running user's and root's are.
bool TrustedOwner(uid_t owner);

// Whether path is a guarded folder or lies below one.
bool Guarded(const char *path);

// One step of a walk: the folder name in the folder dir, entered without
// following a link of another user (one of the running user or root is
// followed by walking its target by the same rule); with checked false
// (below no guarded folder), as the kernel enters it. What stands at name
// is opened first and decided on as it was opened. An O_PATH descriptor,
// or -1 with status and errno set and at naming where the step stopped (in
// a link's target, the path through it; dirPath names dir).
int EnterFolderAt(int dir, const std::string &dirPath, const char *name, WalkStatus *status,
                  std::string *at, bool checked = true);

// The step through a link that the caller opened (O_PATH | O_NOFOLLOW) as
// link at name in dir, decided on by that descriptor alone: its owner and
// target are read from it, never from the name again. Refused for a link
// of another user when checked; otherwise its target is walked as
// EnterFolderAt walks it.
int FollowLinkAt(int dir, const std::string &dirPath, const char *name, int link,
                 WalkStatus *status, std::string *at, bool checked = true);

// The order in which to take count paths below one folder so that a walk
// (FoldersBelow) enters each folder once and leaves it once: by the folder
// that holds them, component by component, then by name, so that a folder
// comes before what it holds, or with reversed after it (a removal). A null
// path counts as empty.
std::vector<size_t> PathOrder(const char *const *paths, size_t count, bool reversed);

// A walk through the folders below one folder: the folders of the current
// path as a stack, each entered as the walk enters a folder, of which only
// the deepest few stay open whatever the depth. A folder closed on the way
// down is reached again on the way up through the ".." of the one below
// it, or by name from the nearest open one where that ".." leads elsewhere,
// and is used only while it is the folder (device and inode) entered the
// first time. Paths in PathOrder enter and leave each folder once: a few
// opens for each, whatever their depth.
class FoldersBelow {
public:
    // How folders are entered: by the walk's rule, or following no link at
    // all (a tree of the installer's own, where a link is an entry like a
    // file).
    enum class Links { Walk, AsEntries };

    // top is the folder reached (not owned) at topPath, whose folders are
    // entered as a walk from topPath would enter them.
    FoldersBelow(int top, std::string topPath, Links links = Links::Walk);
    ~FoldersBelow();
    FoldersBelow(const FoldersBelow &) = delete;
    FoldersBelow &operator=(const FoldersBelow &) = delete;

    // The folder that holds the last component of rel (a path relative to
    // top), which is left in leaf; -1 with status, error and at set as
    // Folder sets them. A component ".." is refused as NotAFolder: nothing
    // below the top lies there. Paths below where the last failing path
    // stopped fail alike without looking again. A folder of the path that
    // is no longer the one entered is entered anew.
    int openParent(const std::string &rel, std::string *leaf);

    // The folder the walk stands in (the top at first): -1 when it could not
    // be reached again as the folder entered (status, error and at say why).
    int folder() const { return levels_.back().fd; }
    size_t depth() const { return levels_.size() - 1; }
    // Goes down into the folder name of the one it stands in; false with
    // status, error and at set.
    bool enter(const std::string &name);
    // Goes down into the folder name that the caller opened as fd (an
    // O_PATH descriptor will do; owned from now on), through a link when
    // throughLink; false (fd closed) past the links one path may follow.
    bool enterOpened(const std::string &name, int fd, bool throughLink);
    // Goes up to the folder above; false when that one is not the folder
    // entered any more.
    bool leave();

    WalkStatus status = WalkStatus::Failed;
    int error = 0;
    std::string at;

private:
    struct Level {
        std::string name, path;  // path: as the lines name the folder
        dev_t dev;
        ino_t ino;
        int fd;            // -1 while closed, or once lost
        bool throughLink;  // its ".." leads elsewhere: the one above stays open
        bool lost;         // not the folder entered any more
    };
    bool push(const std::string &name, int fd, bool throughLink);
    bool reach(size_t i, int below, bool belowThroughLink);
    int step(const Level &from, const std::string &name, bool *throughLink);
    void closeAbove();
    void fail(WalkStatus why, int err, const std::string &where);
    static std::vector<std::string> Names(const std::string &rel);

    Links links_;
    bool checked_;
    size_t linked_ = 0;  // levels of the path reached through a link
    std::vector<Level> levels_;  // the top first (its descriptor not ours)
    // Where the last walk that failed stopped (the names up to the folder it
    // could not enter), and why.
    std::vector<std::string> stopped_;
    WalkStatus stoppedStatus_ = WalkStatus::Failed;
    int stoppedError_ = 0;
    std::string stoppedAt_;
};

// The names in the folder reached as folder (open for reading; "." and
// ".." left out), all read before the caller changes any: a folder changed
// while it is read may give a name twice or not at all. false with errno.
bool FolderNames(int folder, std::vector<std::string> *names);

// What the installer says of a link of another user that it did not
// follow, and the error line that says it.
std::string RefusalText(const std::string &link);
void SendRefusal(FILE *update, const std::string &link);

// lstat, unlink (flags as unlinkat takes them) and rename of paths below
// the guarded folders, reached as Folder reaches them; -1 with the walk's
// errno when a folder can't be reached.
int LstatBelow(const char *path, struct stat *st);
int UnlinkBelow(const char *path, int flags);
int RenameBelow(const char *from, const char *to);

// TR_instOpenForWrite of the file leaf in the folder dir.
int OpenForWriteAt(int dir, const char *leaf, int flags, mode_t mode, int replace);

// TR_instChmodNoFollow of the file leaf in the folder dir: its permission
// bits less clear, plus set, for a regular file or a folder only, never
// through a link at leaf.
int ChmodAt(int dir, const char *leaf, mode_t clear, mode_t set);

}  // namespace trinst

#endif
