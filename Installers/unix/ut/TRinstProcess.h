// Small pieces of process handling that several parts of the installer
// share: waiting for a child, closing what a child must not hold, holding
// a signal's action for a while, ending what a broken-off piece of work
// left running, and the signals that ask a program to end.
#ifndef TRINSTPROCESS_H
#define TRINSTPROCESS_H

#include <signal.h>
#include <sys/types.h>

#include <initializer_list>
#include <optional>

namespace trinst {

// Waits for the child pid to end, again after an interruption by a signal
// (safe in a signal handler);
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

    // Whether the signal was ignored when this was made.
    bool wasIgnored() const { return saved_ && old_.sa_handler == SIG_IGN; }

private:
    int signal_;
    struct sigaction old_;
    bool saved_;
};

// Makes this process the one that inherits the children of its
// descendants that end before them (a child subreaper), so that whatever a
// piece of work started stays within reach of EndChildrenBut, however it
// detached itself (a double fork, setsid). false where the system can't.
bool AdoptOrphans();

// The process ids of this process's children (those of each of its
// threads), at most max of them; -1 when they can't be listed (no /proc
// mounted, no descriptor left). Only calls that are safe in a signal
// handler.
int ListChildren(pid_t *ids, int max);

// Ends every child of this process but the count ids in spare: each one
// is killed (SIGKILL, which nothing can stop, a stopped process included)
// and collected, and so are those that came to it meanwhile, until none is
// left. With AdoptOrphans that is everything its descendants started. Only
// calls that are safe in a signal handler. false when the children can't
// be listed: then none was ended.
bool EndChildrenBut(const pid_t *spare, int count);

// For a process forked for a piece of work: when its parent ends first,
// it ends, and before it everything it started that is still there (it
// adopts the orphans of its descendants, so that is all they started); a
// parent gone already ends it at once. lifeline is the read end of a pipe
// whose write end only the parent holds (close-on-exec, made before the
// fork): its end, at the parent's end, is told by a signal that neither a
// terminal nor a shell sends, so that what the administrator does to the
// job (Ctrl-Z, fg) reaches no handler here and cuts nothing short (a
// module's own sleep). A process stopped then (for a question, or by hand)
// is continued, as the parent's death signal, without a handler of its
// own. false when that can't be arranged.
bool EndWithParent(pid_t parent, int lifeline);
// From now on the parent's end ends nothing here; a parent gone already
// ends this process as EndWithParent would have. lifeline is closed.
void OutliveParent(pid_t parent, int lifeline);

// The signals by which a terminal or another process asks a program to
// end: SIGINT, SIGQUIT, SIGTERM and SIGHUP. While this lives, each one that
// was not ignored when it was made is only noted, and descriptor() becomes
// readable, so that the work under way is broken off cleanly first; the
// holder then ends by that signal (EndByCaughtSignal), as it would have at
// once. One that was ignored (nohup, a script's background job) stays
// ignored. One holder at a time.
class EndingSignals {
public:
    EndingSignals();
    // Puts the actions back as they were.
    ~EndingSignals();
    EndingSignals(const EndingSignals &) = delete;
    EndingSignals &operator=(const EndingSignals &) = delete;

    // Readable once a signal came; -1 when none could be made, and then
    // the signals act as they did.
    int descriptor() const { return notes_[0]; }
    // The first signal that came, 0 before one did.
    static int caught();

private:
    std::optional<SavedSignal> saved_[4];
    int notes_[2] = {-1, -1};
};

// Ends this process by the signal that an EndingSignals holder noted,
// with that signal's default action; returns when none came.
void EndByCaughtSignal();

}  // namespace trinst

#endif
