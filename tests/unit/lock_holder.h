// The lock of a destination held by another process, as another installer
// holds it.
#ifndef LOCK_HOLDER_H
#define LOCK_HOLDER_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "TRinstHistory.h"

namespace opstest {

class LockHolder {
public:
    // Takes the lock of destination in a process of its own; with daemon,
    // that process forks one more, which outlives it (as a module's daemon
    // outlives setup) until release().
    explicit LockHolder(const std::string &destination, bool daemon = false)
    {
        int toHolder[2], fromHolder[2];
        if (pipe(toHolder) != 0 || pipe(fromHolder) != 0) return;
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(toHolder[1]);
            close(fromHolder[0]);
            char said = TR_instLockDestination(destination.c_str()) >= 0 ? 'y' : 'n';
            if (daemon && fork() == 0) {
                // Holds every descriptor the holder had, the lock's with them.
                // It says what the holder got once it runs (until then it
                // holds what the fork gave it).
                if (write(fromHolder[1], &said, 1) != 1) _exit(1);
                char c;
                while (read(toHolder[0], &c, 1) > 0) {
                }
                _exit(0);
            }
            if (!daemon && write(fromHolder[1], &said, 1) != 1) _exit(1);
            char c;
            if (!daemon)
                while (read(toHolder[0], &c, 1) > 0) {
                }
            _exit(0);
        }
        close(toHolder[0]);
        close(fromHolder[1]);
        release_ = toHolder[1];
        char said = 'n';
        held_ = pid_ > 0 && read(fromHolder[0], &said, 1) == 1 && said == 'y';
        close(fromHolder[0]);
        // A daemon's holder has ended once it said so.
        if (daemon && pid_ > 0) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    bool held() const { return held_; }

    // Ends the holder (and its daemon): the lock is free.
    void release()
    {
        if (release_ >= 0) close(release_);
        release_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

}  // namespace opstest

#endif
