// Extraction of tar archives (Untar, UntarZ, Untar2, UntarZ2 lines) by
// feeding them to the system's tar, and the removal of what they put down.
// tar works in a staging folder of the installer's own; its entries are then
// moved into place through the folder walk (TRinstStaging.h).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TRinst.h"
#include "TRinstFileOper.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"
#include "TRinstProcess.h"
#include "TRinstStaging.h"
#include "TRinstTarFolders.h"

namespace {

const char *unzip_cmd = TR_UNZIP_CMD;

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= (size_t)n;
    }
    return true;
}

// A command run through the shell in the folder dir, its standard input in
// and output out (-1: this process's own), holding hold (which closes on
// exec elsewhere) for as long as it runs. The pipes' other ends close on
// exec; the command gets SIGPIPE's default action, whatever this process has.
pid_t spawn(const char *command, int in, int out, int dir, int hold)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    signal(SIGPIPE, SIG_DFL);
    if (dup2(in, 0) < 0 || (out >= 0 && dup2(out, 1) < 0) || fchdir(dir) != 0 ||
        fcntl(hold, F_SETFD, 0) != 0)
        _exit(127);
    execl("/bin/sh", "sh", "-c", command, (char *)nullptr);
    _exit(127);
}

// Whether a command ended well: exit status 0. A decompressor that tar left
// early (tar stopped reading at the archive's end) meets a closed pipe: that
// is no failure (the shell gives 128 + the signal when it did not exec).
bool endedWell(int status, bool closedPipeIsFine)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (!closedPipeIsFine) return false;
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
           (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGPIPE);
}

// The command that extracts an archive: tar in the staging folder, and for a
// compressed archive the decompressor before it. The decompressed archive
// passes a reader of its own on the way to tar, which notes the folders it
// holds; for a plain one the feeding notes them.
class Extraction {
public:
    ~Extraction()
    {
        bool waitFailed = false;
        if (input_ >= 0 || tar_ > 0) (void)finish(&waitFailed);
    }
    Extraction() = default;
    Extraction(const Extraction &) = delete;
    Extraction &operator=(const Extraction &) = delete;

    // Starts the commands in the folder dir; each holds hold while it runs.
    bool start(bool compressed, int dir, int hold);
    int input() const { return input_; }
    trinst::TarFolders &folders() { return folders_; }
    // Ends the input and waits for every process: true when each ended well
    // (waitFailed: one could not be waited for).
    bool finish(bool *waitFailed);

private:
    static int relay(int in, int out, int names);

    int input_ = -1;
    pid_t tar_ = -1, unzip_ = -1, reader_ = -1;
    int names_ = -1;  // where the reader leaves the folders
    trinst::TarFolders folders_;
};

// A pipe whose ends close on exec, as large as the system lets it be: tar
// and what feeds it take turns less often (a refusal only costs speed).
bool bigPipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    (void)fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    return true;
}

bool Extraction::start(bool compressed, int dir, int hold)
{
    int toTar[2];
    if (!bigPipe(toTar)) return false;
    tar_ = spawn(TAR_OPTION, toTar[0], -1, dir, hold);
    close(toTar[0]);
    if (tar_ < 0) {
        close(toTar[1]);
        return false;
    }
    if (!compressed) {
        input_ = toTar[1];
        return true;
    }
    int feed[2] = {-1, -1}, out[2] = {-1, -1};
    names_ = memfd_create("untar-folders", MFD_CLOEXEC);
    bool made = names_ >= 0 && bigPipe(feed) && bigPipe(out);
    if (made) unzip_ = spawn(unzip_cmd, feed[0], out[1], dir, hold);
    if (made && unzip_ > 0) reader_ = fork();
    if (reader_ == 0) {
        close(feed[0]);
        close(feed[1]);
        close(out[1]);
        _exit(relay(out[0], toTar[1], names_));
    }
    for (int fd : {feed[0], out[0], out[1], toTar[1]})
        if (fd >= 0) close(fd);
    input_ = feed[1];
    // On a failure the input closes: what did start ends.
    return reader_ > 0;
}

// The reader between the decompressor and tar. When tar has stopped reading
// (the archive's end) it stops too, and the decompressor meets a closed pipe.
int Extraction::relay(int in, int out, int names)
{
    signal(SIGPIPE, SIG_IGN);
    trinst::TarFolders folders;
    static char buf[1 << 16];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        folders.feed(buf, (size_t)n);
        if (!writeAll(out, buf, (size_t)n)) break;
    }
    close(out);
    close(in);
    const std::string text = folders.text();
    return writeAll(names, text.data(), text.size()) ? 0 : 1;
}

bool Extraction::finish(bool *waitFailed)
{
    if (input_ >= 0) close(input_);
    input_ = -1;
    int tarStatus = 0, unzipStatus = 0, readerStatus = 0;
    bool waited = tar_ <= 0 || trinst::WaitForChild(tar_, &tarStatus);
    waited = (unzip_ <= 0 || trinst::WaitForChild(unzip_, &unzipStatus)) && waited;
    waited = (reader_ <= 0 || trinst::WaitForChild(reader_, &readerStatus)) && waited;
    *waitFailed = !waited;
    bool ok = waited && tar_ > 0 && endedWell(tarStatus, false);
    if (unzip_ > 0) {
        ok = ok && endedWell(unzipStatus, true) && endedWell(readerStatus, false);
        std::string text;
        char buf[4096];
        ssize_t n;
        if (ok) {
            off_t at = 0;
            while ((n = pread(names_, buf, sizeof buf, at)) > 0) {
                text.append(buf, (size_t)n);
                at += n;
            }
            folders_.take(text);
        }
    }
    if (names_ >= 0) close(names_);
    names_ = -1;
    tar_ = unzip_ = reader_ = -1;
    return ok;
}

// Visits the listed entries of tar below the folder top (topPath names it)
// in path order, reversed for a removal (a folder after what it holds), so
// that one walk enters and leaves each folder once whatever the order of
// the list: visit(i, entry, dir, leaf, walk) with entry i (NULL where the
// list has none: walked as the top), the folder that holds it, or -1 (walk
// says why), and its last name (empty for the top itself).
template <typename Visit>
void eachListedEntry(const TR_InstTar *tar, int top, const char *topPath, bool reversed,
                     Visit visit)
{
    const size_t count = tar->iCount > 0 ? (size_t)tar->iCount : 0;
    trinst::FoldersBelow walk(top, topPath);
    for (size_t i : trinst::PathOrder(tar->ppFiles, count, reversed)) {
        const char *entry = tar->ppFiles ? tar->ppFiles[i] : nullptr;
        std::string leaf;
        const int dir = walk.openParent(entry != nullptr ? entry : "", &leaf);
        visit((int)i, entry, dir, leaf, walk);
    }
}

// Listed entries that stand read-only are made owner-writable, as they
// always were before an extraction. A link, FIFO or device at an entry is
// not followed or touched; nothing is reached through another user's link.
void makeEntriesWritable(const TR_InstTar *tar, int dest, const char *directory,
                         const std::string &archive, FILE *update)
{
    std::vector<int> failed;
    auto makeWritable = [&](int i, const char *entry, int dir, const std::string &leaf,
                            const trinst::FoldersBelow &) {
        struct stat st;
        if (entry == nullptr || dir < 0 || leaf.empty() ||
            fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || (st.st_mode & S_IWUSR))
            return;
        if (trinst::ChmodAt(dir, leaf.c_str(), 0, S_IWUSR) != 0) failed.push_back(i);
    };
    eachListedEntry(tar, dest, directory, false, makeWritable);
    std::sort(failed.begin(), failed.end());
    for (int i : failed)
        TR_instSendUpdate(update,
                          "-1 Untar could not make \"%s\" writable before\n"
                          "extracting it from \"%s\"\n",
                          tar->ppFiles[i], archive.c_str());
}

}  // namespace

namespace trinst {

bool ListedEntriesInPlace(const TR_InstTar *tar, int top, const char *directory,
                          const std::string &archive, FILE *update)
{
    int firstMissing = -1, missing = 0, firstError = -1;
    std::string error;
    auto look = [&](int i, const char *entry, int dir, const std::string &leaf,
                    const FoldersBelow &walk) {
        if (entry == nullptr) return;
        struct stat st;
        int err = 0;
        std::string text;
        if (dir < 0) {
            err = walk.status == WalkStatus::NotAFolder ? ENOTDIR : walk.error != 0 ? walk.error : EIO;
            if (walk.status == WalkStatus::Refused) text = RefusalText(walk.at);
        } else if (!leaf.empty() && fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            err = errno;
        }
        if (err == 0) return;
        if (text.empty() && (err == ENOENT || err == ENOTDIR)) {
            missing++;
            if (firstMissing < 0 || i < firstMissing) firstMissing = i;
        } else if (firstError < 0 || i < firstError) {
            firstError = i;
            error = text.empty() ? strerror(err) : text;
        }
    };
    eachListedEntry(tar, top, directory, false, look);
    if (missing > 0) {
        const std::string first = JoinPath(directory, tar->ppFiles[firstMissing]);
        if (missing == 1)
            TR_instSendUpdate(update, "-1 Untar couldn't find %s in %s\n", first.c_str(),
                              archive.c_str());
        else
            TR_instSendUpdate(update, "-1 Untar couldn't find %s in %s, nor %d more of its entries\n",
                              first.c_str(), archive.c_str(), missing - 1);
    }
    if (firstError >= 0)
        TR_instSendUpdate(update, "-1 Untar couldn't look for %s in %s: %s\n",
                          JoinPath(directory, tar->ppFiles[firstError]).c_str(), archive.c_str(),
                          error.c_str());
    return missing == 0 && firstError < 0;
}

}  // namespace trinst

namespace {

// The progress lines of the entries from to to, handed over together: the
// parent reads them in one go rather than one wake-up a line (thousands of
// small entries come in a few chunks).
void reportEntries(const TR_InstTar *tar, int from, int to, const std::string &archive,
                   const char *directory, FILE *update)
{
    std::string lines;
    for (int i = from; i <= to; i++) {
        char size[16];
        snprintf(size, sizeof size, "+%d ", tar->piSizes ? tar->piSizes[i] : 0);
        lines += size + archive + " " + directory +
                 (tar->ppFiles && tar->ppFiles[i] ? tar->ppFiles[i] : "") + "\n";
    }
    if (!lines.empty()) TR_instSendUpdate(update, "%s", lines.c_str());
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
    const bool zipped = (compressed & 1) != 0;
    const std::string command = zipped ? std::string(unzip_cmd) + " | " + TAR_OPTION : TAR_OPTION;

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

    // The extraction directory is reached as any folder below the
    // destinations is; the extraction happens in a folder of our own in it.
    trinst::Folder dest;
    if (extractDirectory == nullptr || !dest.openFolder(extractDirectory)) {
        if (dest.status == trinst::WalkStatus::Refused)
            trinst::SendRefusal(update, dest.at);
        else
            TR_instSendUpdate(update, "-1 Can't change directory to: %s\n",
                              extractDirectory ? extractDirectory : "(null)");
        return 1;
    }
    trinst::Staging staging;
    std::string why;
    if (!staging.make(dest.fd, extractDirectory, update, &why)) {
        TR_instSendUpdate(update, "-1 Untar couldn't make a private folder in %s for %s: %s\n",
                          extractDirectory, archive.c_str(), why.c_str());
        return 1;
    }
    Extraction extraction;
    if (!extraction.start(zipped, staging.work(), staging.hold())) {
        TR_instSendUpdate(update, "-1 Untar can't run '%s' on file: %s\n", command.c_str(),
                          archive.c_str());
        return 1;
    }
    makeEntriesWritable(tar, dest.fd, extractDirectory, archive, update);

    // One read and one write into the pipe per chunk.
    setvbuf(in.fp, nullptr, _IONBF, 0);
    int failed = 0;
    // A tar that ends early (a damaged archive, or one that ends before its
    // file does) turns the next write into an error rather than end the
    // installer child. Set only after the commands were started.
    trinst::SavedSignal noSigpipe(SIGPIPE, SIG_IGN);
    const int n = tar->iCount;
    long long fed = 0;
    int reported = -1;
    bool writeFailed = false;
    char buf[TR_COPY_CHUNK];
    while (!feof(in.fp)) {
        size_t got = fread(buf, 1, sizeof buf, in.fp);
        if (ferror(in.fp)) {
            TR_instSendUpdate(update, "-1 Untar couldn't read file %s\n", archive.c_str());
            failed = 1;
            break;
        }
        if (got == 0) continue;
        if (!zipped) extraction.folders().feed(buf, got);
        // A write that fails has met the end of tar: whether that is a
        // failure, tar's status says.
        if (!writeAll(extraction.input(), buf, got)) {
            writeFailed = true;
            break;
        }
        fed += (long long)got;
        if (n <= 0) continue;
        // Each entry is reported once its part has been handed over.
        int d = trinst::lastEntryFed(n, fed, archiveSize);
        reportEntries(tar, reported + 1, d, archive, extractDirectory, update);
        if (d > reported) reported = d;
    }
    if (in.close() != 0) {
        TR_instSendUpdate(update, "-1 Untar couldn't close tarfile %s\n", archive.c_str());
        failed = 1;
    }
    bool waitFailed = false;
    const bool extracted = extraction.finish(&waitFailed);
    if (waitFailed) {
        TR_instSendUpdate(update, "-1 Untar couldn't close pipe for file '%s'\n", archive.c_str());
        return 1;
    }
    if (!extracted) {
        if (writeFailed) TR_instSendUpdate(update, "-1 Untar couldn't write to pipe\n");
        TR_instSendUpdate(update, "-1 Untar failed extracting %s\n", archive.c_str());
        return 1;
    }
    // tar stopped reading at the archive's end, before its file's end.
    if (n > 0) reportEntries(tar, reported + 1, n - 1, archive, extractDirectory, update);
    if (failed) return 1;
    // tar is content with an archive that ends before entries it lists (cut
    // at an entry's end, or nothing but its end): such an archive puts
    // nothing in place, as a damaged one does.
    if (!trinst::ListedEntriesInPlace(tar, staging.work(), extractDirectory, archive, update))
        return 1;
    return staging.moveInto(extraction.folders(), extractDirectory) ? 0 : 1;
}

int DeleteUntar(TR_InstTar *tar, const char *directory, FILE *update)
{
    if (tar == nullptr || directory == nullptr) return 0;
    // The directory is reached once, and the folders of its entries each
    // once, never through a link of another user: the entries go in path
    // order reversed, so that a folder comes after what it holds. Their
    // lines name them from the last listed to the first.
    trinst::Folder top;
    const bool reached = top.openFolder(directory);
    const int count = tar->iCount > 0 ? tar->iCount : 0;
    std::vector<trinst::RemovalOutcome> outcomes(count);
    if (!reached) {
        for (trinst::RemovalOutcome &outcome : outcomes)
            outcome = trinst::Unreached(top.status, top.error, top.at);
    } else {
        auto remove = [&](int i, const char *, int dir, const std::string &leaf,
                          const trinst::FoldersBelow &walk) {
            if (dir < 0)
                outcomes[i] = trinst::Unreached(walk.status, walk.error, walk.at);
            else if (leaf.empty())
                outcomes[i].removal = trinst::Removal::Kept;  // the directory itself stays
            else
                outcomes[i] = trinst::RemoveAt(dir, leaf.c_str(), false);
        };
        eachListedEntry(tar, top.fd, directory, true, remove);
    }
    int failed = 0;
    for (int i = count - 1; i >= 0; i--) {
        const char *entry = tar->ppFiles && tar->ppFiles[i] ? tar->ppFiles[i] : "";
        int entrySize = tar->piSizes ? tar->piSizes[i] : 0;
        const std::string path = trinst::JoinPath(directory, entry);
        TR_instSendUpdate(update, "+%d %s\n", entrySize, path.c_str());
        trinst::ReportRemoval(update, path.c_str(), outcomes[i]);
        if (outcomes[i].removal == trinst::Removal::Failed) failed = 1;
        if (TR_instDebug > 0) fprintf(stderr, "%lld\n", (long long)entrySize);
    }
    return failed;
}

}  // extern "C"
