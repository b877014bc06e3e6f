// The general pieces of the file operations: directory paths, the guarded
// delete, the question about a missing source and two exported helpers.
// Copying, archive extraction and links live in their own files.
#include "TRinstFileOper.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "TRinst.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"
#include "TRinstLasting.h"
#include "TRinstModule.h"
#include "TRinstUIUtils.h"
#include "uiut.h"

namespace {

// The destination's setup program, fixed on first use for the rest of the
// process: the destination a removal pass works in does not change.
trinst::Lasting<std::string> szSetupNameStore;
std::string &szSetupName = *szSetupNameStore;
int iSetupBuilt = 0;

// Missing sources answered Continue, until TR_instTakeSkippedSources, and
// in the whole process.
int skippedSources = 0;
int skippedInProcess = 0;

// Whether the folder leaf in dir holds anything.
bool folderHoldsFiles(int dir, const char *leaf)
{
    int fd = openat(dir, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR *folder = fdopendir(fd);
    if (folder == nullptr) {
        close(fd);
        return false;
    }
    bool holds = false;
    while (struct dirent *entry = readdir(folder)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            holds = true;
            break;
        }
    }
    closedir(folder);
    return holds;
}

}  // namespace

namespace trinst {

int skippedSourcesSoFar()
{
    return skippedInProcess;
}

FILE *openFromSource(const char *firstDirectory, const char *name, const char *question,
                     FILE *update, std::string *fullPath, bool *notAFile)
{
    *notAFile = false;
    const char *directory = firstDirectory;
    for (;;) {
        if (directory == nullptr) directory = TR_instGetSourceDirectory();
        fullPath->assign(directory ? directory : ".");
        fullPath->append("/");
        fullPath->append(name);
        // Opened without waiting and checked on the descriptor: a FIFO would
        // hold the open, a device the reading, for ever. Something that is
        // there but no regular file is not missing: nothing to ask about.
        FILE *fp = TR_instFopenForRead(fullPath->c_str(), 1);
        if (fp != nullptr) return fp;
        if (errno == EISDIR || errno == ENXIO) {
            *notAFile = true;
            return nullptr;
        }
        if (!TR_instQueryForSource(update, question, name)) return nullptr;
        directory = nullptr;  // a new source directory was set: look there
    }
}

RemovalOutcome RemovePath(const char *path, const char *base, bool folderOnly)
{
    Folder folder;
    if (!folder.openParent(path, Walk::Under(base)))
        return Unreached(folder.status, folder.error, folder.at);
    return RemoveAt(folder.fd, folder.leaf.c_str(), folderOnly);
}

RemovalOutcome Unreached(WalkStatus status, int error, const std::string &at)
{
    RemovalOutcome out;
    if (status == WalkStatus::Refused) {
        out.removal = Removal::Failed;
        out.link = at;
    } else if (status == WalkStatus::NotAFolder || error == ENOENT) {
        out.removal = Removal::Gone;  // a folder of the path is gone
    } else {
        out.removal = Removal::Failed;
        out.error = error;
    }
    return out;
}

RemovalOutcome RemoveAt(int dir, const char *leaf, bool folderOnly)
{
    RemovalOutcome out;
    struct stat st;
    if (fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        out.error = errno;
        out.removal = out.error == ENOENT ? Removal::Gone : Removal::Failed;
        return out;
    }
    const bool isFolder = S_ISDIR(st.st_mode);
    // What stands in place of a folder is not the folder that was made.
    if (folderOnly && !isFolder) {
        out.removal = Removal::Kept;
        return out;
    }
    if (unlinkat(dir, leaf, isFolder ? AT_REMOVEDIR : 0) == 0) {
        out.removal = Removal::Removed;
        return out;
    }
    out.error = errno;
    if (isFolder && (out.error == ENOTEMPTY || out.error == EEXIST ||
                     folderHoldsFiles(dir, leaf)))
        out.removal = Removal::Kept;  // it still holds files, and would stay for that alone
    else if (fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        out.removal = Removal::Gone;
    else
        out.removal = Removal::Failed;
    return out;
}

void ReportRemoval(FILE *update, const char *path, const RemovalOutcome &outcome)
{
    if (outcome.removal != Removal::Failed) return;
    if (!outcome.link.empty())
        SendRefusal(update, outcome.link);
    else
        TR_instSendUpdate(update, "-1 Can't remove %s: %s\n", path, strerror(outcome.error));
}

Removal GuardedDelete(const char *path, FILE *update, int size)
{
    if (path == nullptr) return Removal::Failed;
    // A module this process loaded, or the setup program that may be running
    // the removal, must survive it.
    if (InModuleList(path) || IsSetupExe(path)) return Removal::Protected;
    TR_instSendUpdate(update, "+%d %s\n", size, path);
    RemovalOutcome outcome = RemovePath(path, nullptr, false);
    ReportRemoval(update, path, outcome);
    return outcome.removal;
}

}  // namespace trinst

extern "C" {

int TR_instMkdir(const char *path, int permissions, FILE *update)
{
    if (path == nullptr || *path == '\0' || strlen(path) > TR_PATH_MAX) {
        TR_instSendUpdate(update, "-1 Mkdir invalid parameter\n");
        return -1;
    }
    // Every prefix of the path, one folder at a time: each one that exists
    // is entered, each one that is missing is made (the path itself with
    // the permission bits).
    trinst::Folder folder;
    if (folder.openFolder(path, trinst::Walk::Creating((mode_t)permissions, update))) return 0;
    switch (folder.status) {
    case trinst::WalkStatus::Refused:
        trinst::SendRefusal(update, folder.at);
        break;
    case trinst::WalkStatus::NotAFolder:
        TR_instSendUpdate(update, "-1 Mkdir file already exists %s\n", folder.at.c_str());
        break;
    case trinst::WalkStatus::CantExamine:
        TR_instSendUpdate(update, "-1 Mkdir stating %s\n", folder.at.c_str());
        break;
    default:
        TR_instSendUpdate(update, "-1 Mkdir could not create %s\n", folder.at.c_str());
        break;
    }
    return -1;
}

int IsSetupExe(const char *path)
{
    if (path == nullptr) return 0;
    if (!iSetupBuilt) {
        const char *destination = TR_instGetDestinationDirectory();
        if (destination == nullptr) return 0;  // nothing to protect yet
        szSetupName = std::string(destination) + "setup";
        iSetupBuilt = 1;
    }
    return szSetupName == path ? 1 : 0;
}

int TRinstDeleteFile(const char *path, FILE *update, int size)
{
    switch (trinst::GuardedDelete(path, update, size)) {
    case trinst::Removal::Protected:
        return 1;
    case trinst::Removal::Removed:
        return 0;
    default:
        return -1;
    }
}

int TR_instAbortRetryMessageBox(FILE *update, const char *question, const char *file,
                                char **newSource)
{
    if (newSource == nullptr) {
        printf("NULL pSource passed to TR_instAbortRetryMessageBox\n");
        fflush(stdout);
        return 0;
    }
    char text[TR_PATH_MAX + 1];
    snprintf(text, sizeof text, "%s: %s", question ? question : "", file ? file : "");
    // What the run has written reaches the parent first: a phase line that
    // waits in the stream for the next flushed line may be the one that
    // shows the progress dialog, which the question stands over.
    if (update != nullptr)
        fflush(update);
    int answer = TR_instOkCancelMessageBox(TR_instGetMainTopLevelShell(), text, "Continue",
                                           "Browse...", "Abort");
    if (answer == 1) TR_instBrowseForSource(file ? file : "", newSource, TR_instGetSourceDirectory());
    return answer;
}

int TR_instQueryForSource(FILE *update, const char *question, const char *file)
{
    for (;;) {
        char *newSource = nullptr;
        int answer = TR_instAbortRetryMessageBox(update, question, file, &newSource);
        if (answer == 1) {
            if (newSource == nullptr) continue;  // browser cancelled: ask again
            TR_instSetSourceDirectory(newSource);
            free(newSource);
            return 1;
        }
        free(newSource);
        // Going on without the file is an error of the run, which only the
        // parent, seeing every line, can tell. A user who answered in the
        // child's own window is not asked about it again: the log keeps it,
        // and the failed operation fails the run through the child's status.
        const char *q = question ? question : "", *f = file ? file : "";
        if (answer != 2) {
            skippedSources++;
            skippedInProcess++;
        }
        if (answer == 2)
            TR_instSendUpdate(update, "-1 abort\n");
        else if (TR_instGetMainTopLevelShell() != nullptr)
            TR_instSendUpdate(update, "#Log:%s: %s\n", q, f);
        else
            TR_instSendUpdate(update, "-1 %s: %s\n", q, f);
        return 0;
    }
}

int TR_instTakeSkippedSources(void)
{
    int count = skippedSources;
    skippedSources = 0;
    return count;
}

long long TRinstGetFileSize(const char *path)
{
    struct stat st;
    if (path == nullptr || lstat(path, &st) != 0) return 0;
    return (long long)st.st_size;
}

char *TR_instGetTRLocation(void)
{
    char *location = getenv("TR_LOCATION");
    if (location == nullptr) {
        printf("Unable to get %s environment variable\n", "TR_LOCATION");
        fflush(stdout);
        return nullptr;
    }
    // An existing directory keeps its mode; any other failure shows when the
    // caller uses the directory.
    trinst::Folder parent;
    bool made;
    if (parent.openParent(location)) {
        const int folder = trinst::MakeFolderAt(parent.fd, parent.leaf.c_str(), 0700, &made);
        if (folder >= 0) close(folder);
    }
    return location;
}

}  // extern "C"
