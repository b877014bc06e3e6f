// Extraction of tar archives (Untar, UntarZ, Untar2, UntarZ2 lines) by
// feeding them to the system's tar, and the removal of what they put down.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "TRinst.h"
#include "TRinstFileOper.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"

namespace {

const char *unzip_cmd = TR_UNZIP_CMD;

// Ignores SIGPIPE while the archive is fed: a tar that ends early (a damaged
// archive) must turn the next write into an error, not end the installer
// child. Set only after the command was started, so that tar and bunzip2
// keep the default action.
class IgnoreSigpipe {
public:
    IgnoreSigpipe()
    {
        struct sigaction ignore;
        memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved_ = sigaction(SIGPIPE, &ignore, &old_) == 0;
    }
    ~IgnoreSigpipe()
    {
        if (saved_) sigaction(SIGPIPE, &old_, nullptr);
    }
    IgnoreSigpipe(const IgnoreSigpipe &) = delete;
    IgnoreSigpipe &operator=(const IgnoreSigpipe &) = delete;

private:
    struct sigaction old_;
    bool saved_;
};

// The entry below the directory, with single slashes (as its lines name it).
std::string entryPath(const char *directory, const char *entry)
{
    char *path = TR_instBuildPath(directory, entry, nullptr);
    std::string joined = path != nullptr ? path : std::string(directory) + "/" + entry;
    free(path);
    return joined;
}

// The listed entries are reached below the extraction directory, which is
// taken as given; a link of another user in a folder of one of them would
// make tar write outside it: the archive is then not extracted at all.
bool entriesReachable(const TR_InstTar *tar, const char *directory, FILE *update)
{
    for (int i = 0; i < tar->iCount; i++) {
        const char *entry = tar->ppFiles ? tar->ppFiles[i] : nullptr;
        if (entry == nullptr) continue;
        trinst::Folder folder;
        if (!folder.openParent(entryPath(directory, entry).c_str(), trinst::Walk::Under(directory)) &&
            folder.status == trinst::WalkStatus::Refused) {
            trinst::SendRefusal(update, folder.at);
            return false;
        }
    }
    return true;
}

// Listed entries that stand read-only are made owner-writable, as they
// always were before an extraction. A link, FIFO or device at an entry is
// not followed or touched; nothing is reached through another user's link.
void makeEntriesWritable(const TR_InstTar *tar, trinst::FoldersBelow &below,
                         const std::string &archive, FILE *update)
{
    for (int i = 0; i < tar->iCount; i++) {
        const char *entry = tar->ppFiles ? tar->ppFiles[i] : nullptr;
        if (entry == nullptr) continue;
        std::string leaf;
        int dir = below.openParent(entry, &leaf);
        struct stat st;
        if (dir < 0 || leaf.empty() || fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || (st.st_mode & S_IWUSR))
            continue;
        if (trinst::ChmodAt(dir, leaf.c_str(), 0, S_IWUSR) != 0)
            TR_instSendUpdate(update,
                              "-1 Untar could not make \"%s\" writable before\n"
                              "extracting it from \"%s\"\n",
                              entry, archive.c_str());
    }
}

}  // namespace

namespace trinst {

int lastEntryFed(int count, long long fed, long long size)
{
    long long d = size > 0 ? (long long)count * fed / size : count - 1;
    if (d >= count) d = count - 1;
    if (d < 0) d = 0;
    return (int)d;
}

}  // namespace trinst

extern "C" {

int TR_instUntar(TR_InstTar *tar, const char *sourceDirectory, const char *extractDirectory,
                 int size, int compressed, FILE *update, TR_InstMode mode)
{
    (void)size;
    (void)mode;
    if (tar == nullptr || tar->pTarFile == nullptr || *tar->pTarFile == '\0') {
        TR_instSendUpdate(update, "-1 Untar invalid parameters\n");
        return 1;
    }
    std::string command;
    if (compressed & 1) {
        command = std::string(unzip_cmd) + " | " + TAR_OPTION;
    } else {
        command = TAR_OPTION;
    }

    std::string archive;
    bool notAFile = false;
    trinst::FileCloser in{trinst::openFromSource(sourceDirectory, tar->pTarFile,
                                                 "Can't open tarfile", update, &archive,
                                                 &notAFile)};
    if (in.fp == nullptr) {
        if (notAFile) TR_instSendUpdate(update, "-1 Untar couldn't read file %s\n", archive.c_str());
        return 1;
    }

    struct stat st;
    if (fstat(fileno(in.fp), &st) != 0) {
        TR_instSendUpdate(update, "-1 Could not get the size of %s\n", tar->pTarFile);
        return 1;
    }
    const long long archiveSize = (long long)st.st_size;

    if (extractDirectory != nullptr && !entriesReachable(tar, extractDirectory, update)) return 1;

    // The folder is reached once, before the working directory changes:
    // the listed entries are found from it, whatever the directory's text.
    trinst::Folder dest;
    const bool reached = extractDirectory != nullptr && dest.openFolder(extractDirectory);

    trinst::WorkingDirectory cwd;
    if (!cwd.valid()) {
        TR_instSendUpdate(update, "-1 Can't get current working\n");
        return 1;
    }
    if (extractDirectory == nullptr || !cwd.enter(extractDirectory)) {
        TR_instSendUpdate(update, "-1 Can't change directory to: %s\n",
                          extractDirectory ? extractDirectory : "(null)");
        return 1;
    }
    // tar runs in the extraction directory: the shell inherits it.
    FILE *pipe = popen(command.c_str(), "w");
    if (pipe != nullptr && reached) {
        trinst::FoldersBelow below(dest.fd, extractDirectory);
        makeEntriesWritable(tar, below, archive, update);
    }
    bool back = cwd.restore();
    if (pipe == nullptr || !back) {
        if (pipe != nullptr) pclose(pipe);
        TR_instSendUpdate(update, "-1 Untar can't run '%s' on file: %s\n", command.c_str(),
                          archive.c_str());
        return 1;
    }

    // One read and one write into the pipe per chunk; a larger pipe lets tar
    // and the feeding take turns less often (a refusal only costs speed).
    setvbuf(in.fp, nullptr, _IONBF, 0);
    setvbuf(pipe, nullptr, _IONBF, 0);
    (void)fcntl(fileno(pipe), F_SETPIPE_SZ, 1 << 20);
    int failed = 0;
    {
        IgnoreSigpipe noSigpipe;
        const int n = tar->iCount;
        long long fed = 0;
        int reported = -1;
        char buf[TR_COPY_CHUNK];
        while (!feof(in.fp)) {
            size_t got = fread(buf, 1, sizeof buf, in.fp);
            if (ferror(in.fp)) {
                TR_instSendUpdate(update, "-1 Untar couldn't read file %s\n", archive.c_str());
                failed = 1;
                break;
            }
            if (got == 0) continue;
            if (fwrite(buf, 1, got, pipe) != got || fflush(pipe) != 0) {
                TR_instSendUpdate(update, "-1 Untar couldn't write to pipe\n");
                failed = 1;
                break;
            }
            fed += (long long)got;
            if (n <= 0) continue;
            // Each entry is reported once its part has been handed over.
            int d = trinst::lastEntryFed(n, fed, archiveSize);
            for (int i = reported + 1; i <= d; i++)
                TR_instSendUpdate(update, "+%d %s %s%s\n", tar->piSizes ? tar->piSizes[i] : 0,
                                  archive.c_str(), extractDirectory,
                                  tar->ppFiles && tar->ppFiles[i] ? tar->ppFiles[i] : "");
            if (d > reported) reported = d;
        }
        if (in.close() != 0) {
            TR_instSendUpdate(update, "-1 Untar couldn't close tarfile %s\n", archive.c_str());
            failed = 1;
        }
        // pclose flushes (which may meet the broken pipe too) and waits.
        int status = pclose(pipe);
        if (status == -1) {
            TR_instSendUpdate(update, "-1 Untar couldn't close pipe for file '%s'\n",
                              archive.c_str());
            return 1;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            TR_instSendUpdate(update, "-1 Untar failed extracting %s\n", archive.c_str());
            failed = 1;
        }
    }
    return failed;
}

int DeleteUntar(TR_InstTar *tar, const char *directory, FILE *update)
{
    if (tar == nullptr || directory == nullptr) return 0;
    int failed = 0;
    // The directory is reached once, and the folders of its entries each
    // once while the entries that lie in them follow one another; never
    // through a link of another user.
    trinst::Folder top;
    const bool reached = top.openFolder(directory);
    trinst::FoldersBelow below(top.fd, directory);
    // Last first, so that a directory listed before its files is empty when
    // its turn comes.
    for (int i = tar->iCount - 1; i >= 0; i--) {
        const char *entry = tar->ppFiles && tar->ppFiles[i] ? tar->ppFiles[i] : "";
        int entrySize = tar->piSizes ? tar->piSizes[i] : 0;
        const std::string path = entryPath(directory, entry);
        trinst::RemovalOutcome outcome;
        std::string leaf;
        int dir = reached ? below.openParent(entry, &leaf) : -1;
        if (!reached) {
            outcome = trinst::Unreached(top.status, top.error, top.at);
        } else if (dir < 0) {
            outcome = trinst::Unreached(below.status, below.error, below.at);
        } else if (leaf.empty()) {
            outcome.removal = trinst::Removal::Kept;  // the directory itself stays
        } else {
            outcome = trinst::RemoveAt(dir, leaf.c_str(), false);
            if (outcome.removal == trinst::Removal::Removed) below.forget(entry);
        }
        TR_instSendUpdate(update, "+%d %s\n", entrySize, path.c_str());
        trinst::ReportRemoval(update, path.c_str(), outcome);
        if (outcome.removal == trinst::Removal::Failed) failed = 1;
        if (TR_instDebug > 0) fprintf(stderr, "%lld\n", (long long)entrySize);
    }
    return failed;
}

}  // extern "C"
