// Waiting for children and holding signal actions.
#include "TRinstProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace trinst {

bool WaitForChild(pid_t pid, int *status)
{
    int ignored;
    while (waitpid(pid, status != nullptr ? status : &ignored, 0) < 0)
        if (errno != EINTR)
            return false;
    return true;
}

void CloseAllBut(std::initializer_list<int *> keep)
{
    std::vector<int> kept;
    for (int *fd : keep) {
        if (*fd >= 0 && *fd <= 2) {
            const int moved = fcntl(*fd, F_DUPFD_CLOEXEC, 3);
            if (moved >= 0)
                close(*fd);
            *fd = moved;
        }
        if (*fd >= 0)
            kept.push_back(*fd);
    }
    std::sort(kept.begin(), kept.end());
    unsigned from = 3;
    for (int fd : kept) {
        if (static_cast<unsigned>(fd) > from)
            (void)close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = std::max(from, static_cast<unsigned>(fd) + 1);
    }
    (void)close_range(from, ~0U, 0);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++)
        if (null >= 0 && null != fd)
            (void)dup2(null, fd);
    if (null > 2)
        close(null);
}

SavedSignal::SavedSignal(int signal) : signal_(signal)
{
    saved_ = sigaction(signal_, nullptr, &old_) == 0;
}

SavedSignal::SavedSignal(int signal, void (*handler)(int)) : signal_(signal)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    saved_ = sigaction(signal_, &action, &old_) == 0;
}

SavedSignal::~SavedSignal()
{
    if (saved_)
        sigaction(signal_, &old_, nullptr);
}

}  // namespace trinst
