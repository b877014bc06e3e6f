// Small pieces of process handling that several parts of the installer
// share: waiting for a child, and holding a signal's action for a while.
#ifndef TRINSTPROCESS_H
#define TRINSTPROCESS_H

#include <signal.h>
#include <sys/types.h>

namespace trinst {

// Waits for the child pid to end, again after an interruption by a signal;
// its status in status (when given). false when it can't be waited for (no
// such child, or already collected).
bool WaitForChild(pid_t pid, int *status = nullptr);

// The action of a signal as it was when this was made, put back when it
// goes: code that may change it (a module's) or that needs another one for
// a while (ignoring SIGPIPE while an archive is fed) leaves it as it found
// it.
class SavedSignal {
public:
    // Saves the action of signal, and keeps it.
    explicit SavedSignal(int signal);
    // Saves the action of signal and sets handler (SIG_IGN, SIG_DFL or a
    // function) for as long as this lives.
    SavedSignal(int signal, void (*handler)(int));
    ~SavedSignal();
    SavedSignal(const SavedSignal &) = delete;
    SavedSignal &operator=(const SavedSignal &) = delete;

private:
    int signal_;
    struct sigaction old_;
    bool saved_;
};

}  // namespace trinst

#endif
