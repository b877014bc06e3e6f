// Waiting for children and holding signal actions.
#include "TRinstProcess.h"

#include <errno.h>
#include <string.h>
#include <sys/wait.h>

namespace trinst {

bool WaitForChild(pid_t pid, int *status)
{
    int ignored;
    while (waitpid(pid, status != nullptr ? status : &ignored, 0) < 0)
        if (errno != EINTR)
            return false;
    return true;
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
