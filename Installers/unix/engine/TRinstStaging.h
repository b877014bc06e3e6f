// Where tar extracts an archive before its entries go into place: tar
// resolves every name of an entry itself and would follow a link that
// another user put in a folder of its path at any moment; in a folder of the
// installer's own nobody else can put one. Each entry is then moved into
// place through folders entered one at a time, never through such a link.
#ifndef TRINSTSTAGING_H
#define TRINSTSTAGING_H

#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "TRinstTarFolders.h"

namespace trinst {

// A folder of mode 0700 under a name nothing else takes, in the folder an
// archive is extracted into (so on its file system). tar works in a folder
// inside it: whatever mode the archive gives that folder (an entry "./"),
// nobody else can reach what it holds. Both are reached only through the
// descriptors of the folders made, never by name again.
//
// A small process of its own, the watcher, makes it and removes it once
// nothing can write in it any more: the process that asked for it is done
// with it, or dead however it ended, and the archive's commands, which
// hold its hold() while they run, are gone too. The installer child has
// one watcher for its whole life, started by setup (StartWatcher); any
// other process starts one for each folder.
class Staging {
public:
    Staging() = default;
    // Removes it, as remove() does.
    ~Staging();
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    // Makes it in the folder into (which stays open meanwhile; intoPath
    // names it), lines about it going to update; false with why saying
    // what kept it from being made.
    bool make(int into, const std::string &intoPath, FILE *update, std::string *why);
    // The folder tar works in (open for reading).
    int work() const { return work_; }
    // What the archive's commands hold while they may write in the folder
    // (it closes on exec here: give it to them alone).
    int hold() const { return hold_; }

    // Moves what tar left in the folder it worked in into the extraction
    // folder (destPath for the lines), as MoveStaged does, and removes the
    // private folder; an entry "./" gives the extraction folder its mode
    // and times. false when an error line said something was left out.
    bool moveInto(const TarFolders &folders, const std::string &destPath);

    // Lets go of the folder and returns once it is gone: removed by the
    // watcher, or, where the watcher is gone, by this process (the
    // archive's commands have ended by then). false, with an error line,
    // when it may still be there.
    bool remove();

private:
    bool clearItself();

    FILE *update_ = nullptr;
    std::string intoPath_;
    int into_ = -1;
    int work_ = -1;
    int hold_ = -1;
    int socket_ = -1;      // to the watcher
    pid_t ownWatcher_ = -1;  // a watcher of this folder alone
    unsigned id_ = 0;      // the watcher's number for it
    std::string name_;     // in into
    dev_t topDev_ = 0;
    ino_t topIno_ = 0;
};

// The watcher of the installer child, around its fork, in setup: started
// just before it (its socket closes on exec), handed the child's process
// (child, or -1 when the fork failed) in setup after it, and taken as its
// own by the child first thing after it (a child whose watcher could not
// be started makes no private folder, and says why). It is in no process
// group of the run's and holds nothing of setup's; it ends by itself once
// the child is gone and the child's folders with it.
void StartWatcher();
void WatchChild(pid_t child);
void ServedByWatcher();
// In setup once the child and what it left running are gone: returns when
// the watcher has removed every private folder of the run and ended.
void AwaitCleanups();
// The run's watcher, which whatever ends the processes a broken-off run
// left must spare; -1 when the run has none.
pid_t WatcherPid();

// The folder reached as top emptied of all it holds, each folder listed
// once and entered through its descriptor, never following a link; a user
// other than root first makes each folder its own to empty (tar gave them
// the archive's mode). false when something stayed.
bool EmptyFolder(int top);

}  // namespace trinst

#endif
