// Hard and symbolic links (HardLink and SoftLink lines): one algorithm, two
// kinds, each with its own message texts.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "TRinstFileOper.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileUtils.h"

namespace {

struct LinkKind {
    bool hard;
    const char *invalid;
    const char *noCwd;
    const char *noChdir;
    const char *linking;
    const char *noChdirBack;
    const char *done;
};

const LinkKind kHardlink = {true,
                            "-1 Hardlink invalid parameters\n",
                            "-1 Hardlink can't get current working directory\n",
                            "-1 Hardlink can't change directory to: %s:%s->%s\n",
                            "-1 Hardlink linking file %s to %s\n",
                            "-1 Hardlink can't change directory back to: %s\n",
                            "+1 Hardlink %s\n"};

const LinkKind kSoftlink = {false,
                            "-1 Softlink invalid parameters\n",
                            "-1 Softlink can't get current working directory\n",
                            "-1 Softlink can't change directory to: %s:%s->%s\n",
                            "-1 Softlink linking file %s to %s\n",
                            "-1 Softlink can't change directory back to: %s\n",
                            "+1 Softlink %s\n"};

// The formats are the fixed texts above, never outside input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
int makeLink(const LinkKind &kind, const char *directory, const char *target, const char *name,
             int size, FILE *update, TR_InstMode mode)
{
    if (directory == nullptr || *directory == '\0' || target == nullptr || *target == '\0' ||
        name == nullptr || *name == '\0') {
        TR_instSendUpdate(update, kind.invalid);
        return 1;
    }
    if (mode == TR_INST_DELETE_MODE) {
        std::string path = std::string(directory) + "/" + name;
        TRinstDeleteFile(path.c_str(), update, size);
        return 0;
    }

    trinst::WorkingDirectory cwd;
    if (!cwd.valid()) {
        TR_instSendUpdate(update, kind.noCwd);
        return 1;
    }
    if (!cwd.enter(directory)) {
        TR_instSendUpdate(update, kind.noChdir, directory, target, name);
        return 1;
    }
    char *parent = TR_instDirname(name);
    int made = parent ? TR_instMkdir(parent, 0755, nullptr) : -1;
    free(parent);
    if (made != 0) {
        TR_instSendUpdate(update, "-1 Uncompress can't create destination directory for:\n%s\n",
                          name);
        return 1;  // the guard changes back
    }

    int failed = 0;
    // A name that can't be removed is reported by the link call it blocks.
    (void)unlink(name);
    int rc = kind.hard ? link(target, name) : symlink(target, name);
    if (rc != 0) {
        TR_instSendUpdate(update, kind.linking, target, name);
        failed = 1;
    }
    if (!cwd.restore()) {
        TR_instSendUpdate(update, kind.noChdirBack, cwd.path());
        return 1;
    }
    TR_instSendUpdate(update, kind.done, name);
    return failed;
}
#pragma GCC diagnostic pop

}  // namespace

extern "C" {

int TR_instHardlink(const char *directory, const char *target, const char *name, int size,
                    FILE *update, TR_InstMode mode)
{
    return makeLink(kHardlink, directory, target, name, size, update, mode);
}

int TR_instSoftlink(const char *directory, const char *target, const char *name, int size,
                    FILE *update, TR_InstMode mode)
{
    return makeLink(kSoftlink, directory, target, name, size, update, mode);
}

}  // extern "C"
