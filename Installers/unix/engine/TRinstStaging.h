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

#include <map>
#include <string>
#include <vector>

#include "TRinstTarFolders.h"

namespace trinst {

// A folder of mode 0700 under a name nothing else takes, in the folder an
// archive is extracted into (so on its file system). tar works in a folder
// inside it: whatever mode the archive gives that folder (an entry "./"),
// nobody else can reach what it holds. Both are reached only through the
// descriptors of the folders made, never by name again.
//
// A small process of its own, the watcher, makes it and removes it when the
// child is done with it, or dead however it ended (killed with its group by
// a reader, on the parent's end, crashed), once the archive's commands are
// gone too; the parent that breaks a run off waits for that.
class Staging {
public:
    Staging() = default;
    // Removes it and all it still holds, never following a link.
    ~Staging();
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    // Makes it in the folder into (which stays open meanwhile), and its
    // watcher; false with errno. Processes started until it is removed hold
    // the watcher's link: start only the archive's commands meanwhile.
    bool make(int into);
    // The folder tar works in (open for reading).
    int work() const { return work_; }

    // Moves what tar left in the folder it worked in into the extraction
    // folder (destPath for the lines), as MoveStaged does, and removes the
    // staging folder; an entry "./" gives the extraction folder its mode and
    // times. false when an error line said something was left out.
    bool moveInto(const TarFolders &folders, const std::string &destPath, FILE *update);

private:
    void remove();

    int into_ = -1;
    int work_ = -1;
    int link_ = -1;  // to the watcher
    pid_t watcher_ = -1;
};

// In the parent, before the installer child is forked: the run's lock that
// every watcher holds shared for its life.
void PrepareCleanupWait();
// In the parent once the child is gone: returns when every watcher of the
// run has removed its folder.
void AwaitCleanups();
// The process that watches the run's private folders, which whatever ends
// the processes a broken-off run left must spare; -1 when the run has none
// of its own.
pid_t WatcherPid();

}  // namespace trinst

#endif
