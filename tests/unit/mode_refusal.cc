// The refusal of mode changes (mode_refusal.h): the wrapper that the link
// puts in front of fchmod.
#include "mode_refusal.h"

#include <sys/stat.h>

#include <cerrno>

extern "C" int __real_fchmod(int fd, mode_t mode);

namespace trinst_test {

namespace {

int refusing = 0;

}  // namespace

RefusedModeChanges::RefusedModeChanges()
{
    ++refusing;
}

RefusedModeChanges::~RefusedModeChanges()
{
    --refusing;
}

}  // namespace trinst_test

extern "C" int __wrap_fchmod(int fd, mode_t mode)
{
    if (trinst_test::refusing > 0) {
        errno = EPERM;
        return -1;
    }
    return __real_fchmod(fd, mode);
}
