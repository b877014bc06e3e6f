// Pieces shared by the files of the file operations; not part of the
// exported interface.
#ifndef TRINSTFILEOPERINTERNAL_H
#define TRINSTFILEOPERINTERNAL_H

#include <stdio.h>

#include <string>

#include "TRcfunc.h"
#include "TRinstFolderWalk.h"

namespace trinst {

// Opens name below a source directory for reading, asking the question about
// a missing source until it opens or the user gives up (Continue, Abort: NULL,
// the Abort line already written). The first attempt uses firstDirectory
// (NULL: the current source directory); after Browse... the new source
// directory. fullPath receives the path that was opened. Only a regular file
// is opened, never waiting on what lies there: anything else (a FIFO, a
// device, a directory) gives NULL at once, without a question, and sets
// notAFile, so that the caller reports it as a file it can't read.
FILE *openFromSource(const char *firstDirectory, const char *name, const char *question,
                     FILE *update, std::string *fullPath, bool *notAFile);

// Missing sources answered Continue in this process so far (a count that
// TR_instTakeSkippedSources does not reset).
int skippedSourcesSoFar();

// Index of the last of count archive entries whose bytes are all handed to
// tar after fed of size bytes: the entries are taken to fill equal parts of
// the archive in list order, so all of them are fed with the last byte.
int lastEntryFed(int count, long long fed, long long size);

// Whether every listed entry of tar stands below the folder top, which
// directory names in the lines: the first one missing is named, with how
// many more there are ("no such file" or "not a folder"); any other error
// of the look (a walk refused, too many open files, no permission) is no
// answer either, and fails with a line naming the first entry it met and
// the error.
bool ListedEntriesInPlace(const TR_InstTar *tar, int top, const char *directory,
                          const std::string &archive, FILE *update);

// What became of a path whose removal was tried.
enum class Removal {
    Removed,
    Gone,       // it was not there (also: a folder of its path is missing)
    Kept,       // a folder that still holds files, or no folder where one was removed
    Protected,  // the guarded delete spares it (a loaded module, the setup program)
    Failed,     // it is still there
};

struct RemovalOutcome {
    Removal removal = Removal::Failed;
    int error = 0;     // why it is still there
    std::string link;  // a link of another user in the way, not followed
};

// Removes path (a folder with rmdir, anything else with unlink, never
// following a link at its end) whose folders are reached as trinst::Folder
// reaches them, below base when given. With folderOnly, anything but a
// folder is left. Writes nothing.
RemovalOutcome RemovePath(const char *path, const char *base, bool folderOnly);

// The outcome for a path whose folder a walk could not reach (the walk's
// status, errno and where it stopped).
RemovalOutcome Unreached(WalkStatus status, int error, const std::string &at);

// RemovePath of leaf in the folder dir, already reached.
RemovalOutcome RemoveAt(int dir, const char *leaf, bool folderOnly);

// The error line of a failed removal: the link not followed, or the path
// and the reason it is still there. Nothing for any other outcome.
void ReportRemoval(FILE *update, const char *path, const RemovalOutcome &outcome);

// The guarded delete (TRinstDeleteFile) with its outcome: a failed removal
// has written its error line.
Removal GuardedDelete(const char *path, FILE *update, int size);

// Closes a stream on every path out of a function.
struct FileCloser {
    FILE *fp;
    ~FileCloser()
    {
        if (fp) fclose(fp);
    }
    FileCloser(const FileCloser &) = delete;
    FileCloser &operator=(const FileCloser &) = delete;
    // Closes now and hands back fclose's result.
    int close()
    {
        FILE *open = fp;
        fp = nullptr;
        return fclose(open);
    }
};

}  // namespace trinst

#endif
