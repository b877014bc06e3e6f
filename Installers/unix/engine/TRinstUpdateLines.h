// The cutting of the update pipe's bytes into lines, shared by the terminal
// and the graphical readers; not part of the exported interface.
#ifndef TRINSTUPDATELINES_H
#define TRINSTUPDATELINES_H

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trinst {

// A reader's unfinished text: what was read and not yet handled.
struct UpdateLines {
    char *buf;        // capacity bytes: at most capacity - 1 of text
    size_t capacity;
    size_t used = 0;
    bool skipping = false;  // dropping the rest of an over-long line

    // Room left for the next read.
    size_t room() const { return capacity - 1 - used; }

    // Hands every complete line of the text (without its newline,
    // terminated in place) to handle, in order, and keeps an unfinished
    // tail for the next read. A text that fills the buffer without a newline
    // is handed over by its first capacity - 2 characters, and the rest of
    // that line up to its newline is dropped, so that a tail never reads as
    // a line of its own.
    template <typename Handle>
    void take(Handle handle)
    {
        size_t start = 0;
        for (;;) {
            char *nl = static_cast<char *>(std::memchr(buf + start, '\n', used - start));
            if (nl == nullptr)
                break;
            *nl = '\0';
            bool dropped = skipping;
            skipping = false;
            size_t next = static_cast<size_t>(nl - buf) + 1;
            if (!dropped)
                handle(buf + start);
            start = next;
        }
        size_t rest = used - start;
        if (skipping) {
            rest = 0;
        } else if (rest == capacity - 1) {
            buf[capacity - 2] = '\0';
            skipping = true;
            used = 0;
            handle(buf + start);
            return;
        }
        std::memmove(buf, buf + start, rest);
        used = rest;
    }

    // Reads what fd holds now, and no more, so that it never waits, and
    // hands its lines to handle as take does, until finished() says so.
    // false when reading fails.
    template <typename Handle, typename Finished>
    bool takeWhatIsThere(int fd, Handle handle, Finished finished)
    {
        int left = 0;
        if (ioctl(fd, FIONREAD, &left) != 0)
            return false;
        while (left > 0 && !finished()) {
            size_t want = room() < static_cast<size_t>(left) ? room() : static_cast<size_t>(left);
            ssize_t got = read(fd, buf + used, want);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                break;
            left -= static_cast<int>(got);
            used += static_cast<size_t>(got);
            take(handle);
        }
        return true;
    }
};

}  // namespace trinst

#endif
