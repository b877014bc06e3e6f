// Copying a package file from the source directory into the destination
// (Copy and CopyZ lines), and the removal of a CopyZ file.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TRinst.h"
#include "TRinstFileOper.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"

namespace {

int progressCount(off_t bytes)
{
    return bytes > INT_MAX ? INT_MAX : (int)bytes;
}

}  // namespace

extern "C" {

int TR_instCopyFile(const char *source, const char *destination, int permissions, int size,
                    FILE *update, TR_InstMode mode)
{
    if (source == nullptr || *source == '\0' || destination == nullptr || *destination == '\0') {
        TR_instSendUpdate(update, "-1 Copyfile invalid parameters\n");
        return 1;
    }
    if (mode == TR_INST_DELETE_MODE)
        return trinst::GuardedDelete(destination, update, size) == trinst::Removal::Failed ? 1 : 0;

    std::string fullSource;
    bool notAFile = false;
    trinst::FileCloser src{trinst::openFromSource(nullptr, source, "Copyfile can't open file", update,
                                          &fullSource, &notAFile)};
    if (src.fp == nullptr) {
        if (notAFile) TR_instSendUpdate(update, "-1 Copyfile failed reading file %s\n", fullSource.c_str());
        return 1;
    }

    // The folders of the target, made where missing, never entered through
    // a link of another user.
    trinst::Folder folder;
    if (!folder.openParent(destination, trinst::Walk::Creating(0755))) {
        if (folder.status == trinst::WalkStatus::Refused)
            trinst::SendRefusal(update, folder.at);
        else
            TR_instSendUpdate(update, "-1 Copyfile can't create destination directory for:\n%s\n",
                              destination);
        return 1;
    }
    // A medium that lies in the destination itself (the source directory is
    // the destination) names each file as its own target: opening it for
    // writing would truncate the only copy. It is in place already. A link at
    // the target is no such file: it is replaced below.
    struct stat from, to;
    const bool there = fstatat(folder.fd, folder.leaf.c_str(), &to, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && fstat(fileno(src.fp), &from) == 0 && from.st_dev == to.st_dev &&
        from.st_ino == to.st_ino) {
        TR_instSendUpdate(update, "+%d %s %s\n", progressCount(from.st_size), fullSource.c_str(),
                          destination);
        if (trinst::ChmodAt(folder.fd, folder.leaf.c_str(), 07777, (mode_t)permissions) != 0) {
            TR_instSendUpdate(update, "-1 Changing mode of %s\n", destination);
            return 1;
        }
        return 0;
    }
    // Where nothing stands, the file is made at once. A link planted at the
    // target, or a file there of another owner or with a second name, is
    // replaced by a new file, never followed or written into; a FIFO, device
    // or directory there is refused without waiting on it.
    int fd = there ? -1 : trinst::OpenForWriteAt(folder.fd, folder.leaf.c_str(),
                                                 O_WRONLY | O_CREAT | O_EXCL, 0666, 1);
    if (fd < 0)
        fd = trinst::OpenForWriteAt(folder.fd, folder.leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                    0666, 1);
    trinst::FileCloser dst{fd >= 0 ? fdopen(fd, "w") : nullptr};
    if (fd >= 0 && dst.fp == nullptr) close(fd);
    if (dst.fp == nullptr) {
        TR_instSendUpdate(update, "-1 Copyfile can't create file %s\n", destination);
        return 1;
    }

    // Whole chunks go straight between the descriptors: one read and one
    // write per chunk, and a failed write shows at once.
    setvbuf(src.fp, nullptr, _IONBF, 0);
    setvbuf(dst.fp, nullptr, _IONBF, 0);
    // The error lines wait until a failed copy's file is gone: the parent
    // may end this process as soon as it reads one.
    std::string errors;
    char buf[TR_COPY_CHUNK];
    // The read that meets end of file may give 0 bytes; its line is sent too,
    // so that a copy always reports at least once.
    while (!feof(src.fp)) {
        size_t n = fread(buf, 1, sizeof buf, src.fp);
        if (ferror(src.fp)) {
            errors += "-1 Copyfile failed reading file " + fullSource + "\n";
            break;
        }
        if (n > 0 && fwrite(buf, 1, n, dst.fp) != n) {
            errors += std::string("-1 Copyfile writing file ") + destination + "\n";
            break;
        }
        TR_instSendUpdate(update, "+%d %s %s\n", (int)n, fullSource.c_str(), destination);
    }

    if (src.close() != 0) errors += "-1 Copyfile closing src file " + fullSource + "\n";
    // The descriptor holds the file that was written, whatever lies at the
    // path by now.
    bool modeSet = errors.empty() && fchmod(fileno(dst.fp), (mode_t)permissions) == 0;
    if (dst.close() != 0) errors += std::string("-1 Copyfile closing dst file ") + destination + "\n";
    if (errors.empty() && !modeSet) errors = std::string("-1 Changing mode of ") + destination + "\n";
    if (errors.empty()) return 0;
    // No partial or half-made file stays to pass for an installed one.
    (void)unlinkat(folder.fd, folder.leaf.c_str(), 0);
    TR_instSendUpdate(update, "%s", errors.c_str());
    return 1;
}

int TR_instUncompress(const char *source, const char *destination, int permissions, int size,
                      FILE *update, TR_InstMode mode)
{
    (void)permissions;
    (void)mode;
    if (source == nullptr || *source == '\0' || destination == nullptr || *destination == '\0') {
        TR_instSendUpdate(update, "-1 Uncompress invalid parameters\n");
        return 1;
    }
    return trinst::GuardedDelete(destination, update, size) == trinst::Removal::Failed ? 1 : 0;
}

}  // extern "C"
