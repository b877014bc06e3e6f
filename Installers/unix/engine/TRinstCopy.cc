// Copying a package file from the source directory into the destination
// (Copy and CopyZ lines), and the removal of a CopyZ file.
#include <errno.h>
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
    if (mode == TR_INST_DELETE_MODE) {
        TRinstDeleteFile(destination, update, size);
        return 0;
    }

    std::string fullSource;
    trinst::FileCloser src{trinst::openFromSource(nullptr, source, "Copyfile can't open file", update,
                                          &fullSource)};
    if (src.fp == nullptr) return 1;

    char *directory = TR_instDirname(destination);
    int made = directory ? TR_instMkdir(directory, 0755, nullptr) : -1;
    free(directory);
    if (made != 0) {
        TR_instSendUpdate(update, "-1 Copyfile can't create destination directory for:\n%s\n",
                          destination);
        return 1;
    }
    // A medium that lies in the destination itself (the source directory is
    // the destination) names each file as its own target: opening it for
    // writing would truncate the only copy. It is in place already.
    struct stat from, to;
    if (fstat(fileno(src.fp), &from) == 0 && stat(destination, &to) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino) {
        TR_instSendUpdate(update, "+%d %s %s\n", progressCount(from.st_size), fullSource.c_str(),
                          destination);
        if (chmod(destination, (mode_t)permissions) != 0) {
            TR_instSendUpdate(update, "-1 Changing mode of %s\n", destination);
            return 1;
        }
        return 0;
    }
    trinst::FileCloser dst{fopen(destination, "wb")};
    if (dst.fp == nullptr) {
        TR_instSendUpdate(update, "-1 Copyfile can't create file %s\n", destination);
        return 1;
    }

    // Whole chunks go straight between the descriptors: one read and one
    // write per chunk, and a failed write shows at once.
    setvbuf(src.fp, nullptr, _IONBF, 0);
    setvbuf(dst.fp, nullptr, _IONBF, 0);
    int failed = 0;
    char buf[TR_COPY_CHUNK];
    // The read that meets end of file may give 0 bytes; its line is sent too,
    // so that a copy always reports at least once.
    while (!feof(src.fp)) {
        size_t n = fread(buf, 1, sizeof buf, src.fp);
        if (ferror(src.fp)) {
            TR_instSendUpdate(update, "-1 Copyfile failed reading file %s\n", fullSource.c_str());
            failed = 1;
            break;
        }
        if (n > 0 && fwrite(buf, 1, n, dst.fp) != n) {
            TR_instSendUpdate(update, "-1 Copyfile writing file %s\n", destination);
            failed = 1;
            break;
        }
        TR_instSendUpdate(update, "+%d %s %s\n", (int)n, fullSource.c_str(), destination);
    }

    if (src.close() != 0) {
        TR_instSendUpdate(update, "-1 Copyfile closing src file %s\n", fullSource.c_str());
        failed = 1;
    }
    if (dst.close() != 0) {
        TR_instSendUpdate(update, "-1 Copyfile closing dst file %s\n", destination);
        failed = 1;
    }
    if (chmod(destination, (mode_t)permissions) != 0) {
        TR_instSendUpdate(update, "-1 Changing mode of %s\n", destination);
        return 1;
    }
    return failed;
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
    TRinstDeleteFile(destination, update, size);
    return 0;
}

}  // extern "C"
