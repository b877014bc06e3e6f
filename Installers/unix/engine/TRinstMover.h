// The move of what tar left in the private folder of an extraction into
// the folder it was extracted for (see TRinstStaging.h).
#ifndef TRINSTMOVER_H
#define TRINSTMOVER_H

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "TRinstTarFolders.h"

namespace trinst {

// Moves what the staged folder from holds into the folder to (destPath for
// the lines), as tar would have left it there. A file, link or device takes
// the place of what stands at its name (an empty folder included); a folder
// goes in whole where nothing stands, or is entered as the folder walk
// enters one (another user's link refused below a guarded folder) and
// filled entry by entry; a folder the archive holds (folders) then takes
// its mode and times. What stands at a name is opened before it is decided
// on, and a folder is entered through what was opened. Across file systems
// (a link of root to another one) entries are copied, hard links kept where
// they can be, each set through what was made and put in place only as
// that. Writes an error line for each entry left out; false when there was
// one.
bool MoveStaged(int from, int to, const std::string &destPath, const TarFolders &folders,
                FILE *update);

// The mode and times of st given to the folder reached as dir.
bool SetStatOf(int dir, const struct stat &st);

}  // namespace trinst

#endif
