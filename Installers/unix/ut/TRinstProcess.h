// Small pieces of process handling that several parts of the installer
// share: waiting for a child, closing what a child must not hold, and
// holding a signal's action for a while.
#ifndef TRINSTPROCESS_H
#define TRINSTPROCESS_H

#include <signal.h>
#include <sys/types.h>

#include <initializer_list>

namespace trinst {

// Waits for the child pid to end, again after an interruption by a signal;
// its status in status (when given). false when it can't be waited for (no
// such child, or already collected).
bool WaitForChild(pid_t pid, int *status = nullptr);

// Closes every descriptor of the process but those that keep points to,
// and puts /dev/null on 0, 1 and 2: a process that outlives its parent's
// work holds nothing of it (a lock, a pipe, a terminal). A kept descriptor
// among 0, 1 and 2 moves above them, and the variable that held it says
// where; a negative one is no descriptor.
void CloseAllBut(std::initializer_list<int *> keep);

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
