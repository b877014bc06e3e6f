// The general pieces of the file operations: directory paths, the guarded
// delete, the question about a missing source and two exported helpers.
// Copying, archive extraction and links live in their own files.
#include "TRinstFileOper.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "TRinst.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileUtils.h"
#include "TRinstModule.h"
#include "TRinstUIUtils.h"
#include "uiut.h"

namespace {

// The destination's setup program, fixed on first use for the rest of the
// process: the destination a removal pass works in does not change.
std::string szSetupName;
int iSetupBuilt = 0;

// Missing sources answered Continue, until TR_instTakeSkippedSources, and
// in the whole process.
int skippedSources = 0;
int skippedInProcess = 0;

// One prefix of TR_instMkdir: exists as a directory, or is created now.
int makeOneDirectory(const char *prefix, int permissions, FILE *update)
{
    struct stat st;
    if (stat(prefix, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return 0;
        TR_instSendUpdate(update, "-1 Mkdir file already exists %s\n", prefix);
        return -1;
    }
    if (mkdir(prefix, (mode_t)permissions) != 0) {
        TR_instSendUpdate(update, "-1 Mkdir could not create %s\n", prefix);
        return -1;
    }
    if (stat(prefix, &st) != 0) {
        TR_instSendUpdate(update, "-1 Mkdir stating %s\n", prefix);
        return -1;
    }
    TR_instSendUpdate(update, "+1 mkdir %s\n", prefix);
    return 0;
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

WorkingDirectory::WorkingDirectory()
{
    char buf[TR_PATH_MAX + 1];
    if (getcwd(buf, sizeof buf) != nullptr) {
        path_ = buf;
        valid_ = true;
    }
}

WorkingDirectory::~WorkingDirectory()
{
    if (pending_) (void)restore();
}

bool WorkingDirectory::enter(const char *directory)
{
    if (chdir(directory) != 0) return false;
    pending_ = true;
    return true;
}

bool WorkingDirectory::restore()
{
    pending_ = false;
    return chdir(path_.c_str()) == 0;
}

}  // namespace trinst

extern "C" {

int TR_instMkdir(const char *path, int permissions, FILE *update)
{
    if (path == nullptr || *path == '\0' || strlen(path) > TR_PATH_MAX) {
        TR_instSendUpdate(update, "-1 Mkdir invalid parameter\n");
        return -1;
    }
    std::string work(path);
    // Every prefix that ends before a '/' past the first character, so that a
    // leading '/' yields no empty prefix; then the whole path.
    for (size_t i = 1; i < work.size(); i++) {
        if (work[i] != '/') continue;
        if (makeOneDirectory(work.substr(0, i).c_str(), permissions, update) != 0) return -1;
    }
    return makeOneDirectory(work.c_str(), permissions, update) == 0 ? 0 : -1;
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
    if (path == nullptr) return -1;
    // A module this process loaded, or the setup program that may be running
    // the removal, must survive it.
    if (InModuleList(path)) return 1;
    if (IsSetupExe(path)) return 1;
    TR_instSendUpdate(update, "+%d %s\n", size, path);
    return remove(path) == 0 ? 0 : -1;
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
    (void)mkdir(location, 0700);
    return location;
}

}  // extern "C"
