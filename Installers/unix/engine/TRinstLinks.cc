// Hard and symbolic links (HardLink and SoftLink lines): one algorithm, two
// kinds, each with its own message texts.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "TRinstFileOper.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"

namespace {

struct LinkKind {
    bool hard;
    const char *invalid;
    const char *noDirectory;
    const char *linking;
    const char *done;
};

const LinkKind kHardlink = {true,
                            "-1 Hardlink invalid parameters\n",
                            "-1 Hardlink can't change directory to: %s:%s->%s\n",
                            "-1 Hardlink linking file %s to %s\n",
                            "+1 Hardlink %s\n"};

const LinkKind kSoftlink = {false,
                            "-1 Softlink invalid parameters\n",
                            "-1 Softlink can't change directory to: %s:%s->%s\n",
                            "-1 Softlink linking file %s to %s\n",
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
        const std::string path = std::string(directory) + "/" + name;
        return trinst::GuardedDelete(path.c_str(), update, size) == trinst::Removal::Failed ? 1 : 0;
    }
    // The name inside the link's directory (as given, when it is absolute).
    const std::string path = *name == '/' ? std::string(name) : std::string(directory) + "/" + name;

    // The link's directory must be there; the folders of the name inside it
    // are made. Both are reached through descriptors, so the working
    // directory never changes, and never through a link of another user.
    trinst::Folder linkDirectory, parent;
    if (!linkDirectory.openFolder(directory)) {
        if (linkDirectory.status == trinst::WalkStatus::Refused)
            trinst::SendRefusal(update, linkDirectory.at);
        else
            TR_instSendUpdate(update, kind.noDirectory, directory, target, name);
        return 1;
    }
    if (!parent.openParent(path.c_str(), trinst::Walk::Creating(0755))) {
        if (parent.status == trinst::WalkStatus::Refused)
            trinst::SendRefusal(update, parent.at);
        else
            TR_instSendUpdate(update,
                              "-1 Uncompress can't create destination directory for:\n%s\n", name);
        return 1;
    }

    // A hard link's target is found from the link's directory, walked as a
    // link's target is (a target that is itself a symbolic link is linked
    // as it stands); a symbolic link keeps its target text as it is.
    trinst::Folder targetFolder;
    bool targetReached = true;
    if (kind.hard) {
        targetReached =
            targetFolder.openParent(target, trinst::Walk::Target(linkDirectory.fd, directory));
        if (targetFolder.status == trinst::WalkStatus::Refused) {
            trinst::SendRefusal(update, targetFolder.at);
            return 1;
        }
    }

    int failed = 0;
    const char *leaf = parent.leaf.c_str();
    // A name that can't be removed is reported by the link call it blocks.
    (void)unlinkat(parent.fd, leaf, 0);
    int rc = -1;
    if (!kind.hard)
        rc = symlinkat(target, parent.fd, leaf);
    else if (targetReached)
        rc = linkat(targetFolder.fd, targetFolder.leaf.c_str(), parent.fd, leaf, 0);
    if (rc != 0) {
        TR_instSendUpdate(update, kind.linking, target, name);
        failed = 1;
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
