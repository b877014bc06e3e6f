// The terminal's reader of the update pipe.
#include "TRinstUpdateReader.h"

#include <sys/select.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TRinstCommandLine.h"
#include "TRinstUpdateLines.h"

namespace {

// Sum of the counts received in this run, wide enough for any run.
int64_t val = 0;
// Whether the child's own end closed the run: the account of its end line
// (TR_instIsRunEndLine), 0 before it. The run is over, and nothing that
// comes after that line counts.
int completed = 0;

const int kPipeReadable = 1;
const int kInterrupted = 2;

// Waits at most a second until fd, or interrupt (when not -1), is
// readable: which of them are (kPipeReadable, kInterrupted), 0 when the
// second passed, -1 on failure; an interrupted wait is repeated.
int WaitReadable(int fd, int interrupt)
{
    for (;;) {
        fd_set readSet;
        FD_ZERO(&readSet);
        FD_SET(fd, &readSet);
        if (interrupt >= 0)
            FD_SET(interrupt, &readSet);
        struct timeval timeout = {1, 0};
        int ready = select((fd > interrupt ? fd : interrupt) + 1, &readSet, nullptr, nullptr,
                           &timeout);
        if (ready >= 0)
            return (FD_ISSET(fd, &readSet) ? kPipeReadable : 0) |
                   (interrupt >= 0 && FD_ISSET(interrupt, &readSet) ? kInterrupted : 0);
        if (errno != EINTR)
            return -1;
    }
}

}  // namespace

extern "C" {

void TR_instProcessUpdate(const char *line, unsigned int total)
{
    if (line == nullptr) {
        val = 0;
        completed = 0;
        return;
    }
    if (*line == '\0' || completed)
        return;
    if (int end = TR_instIsRunEndLine(line)) {
        completed = end;
        if (end != TR_RUN_CLEAN)
            installError = 1;
        return;
    }
    char *rest = nullptr;
    long number = std::strtol(line, &rest, 10);
    if (rest == line) {
        number = 0;
        // "-x ...", "- ...": an error line without a number; its text
        // follows the '-'.
        if (*line == '-')
            rest = const_cast<char *>(line) + 1;
    }
    // "-0 ..." is an error line too: the kind is the first character.
    if (number < 0 || *line == '-') {
        while (std::isspace(static_cast<unsigned char>(*rest)))
            rest++;
        std::fprintf(stderr, "Error: %s\n", rest);
        installError = 1;
        return;
    }
    // 64-bit sums against an unsigned total, so runs of 2 GiB and more never
    // show a negative figure; a wrap (never met) stays defined.
    val = static_cast<int64_t>(static_cast<uint64_t>(val) + static_cast<uint64_t>(number));
    double percent = total == 0 ? 100.0 : static_cast<double>(val) / total * 100.0;
    std::printf("Status:%6.2f%%\r", percent);
    std::fflush(stdout);
}

int TR_instUpdateCompleted(void)
{
    return completed;
}

int TR_instReadUpdatePipe(int fd, unsigned int total, pid_t child, int interrupt)
{
    using Clock = std::chrono::steady_clock;
    char buf[TR_UPDATE_LINE_MAX];
    trinst::UpdateLines lines{buf, sizeof buf};
    auto handle = [total](const char *line) { TR_instProcessUpdate(line, total); };
    auto finished = [] { return completed != 0; };
    Clock::time_point looked = Clock::now();
    for (;;) {
        int ready = WaitReadable(fd, interrupt);
        if (ready < 0)
            return -1;
        // The end line may wait in the pipe already: then the run is whole.
        if (ready & kInterrupted) {
            if (!lines.takeWhatIsThere(fd, handle, finished))
                return -1;
            return completed != 0 ? 0 : 1;
        }
        // A command the child left running may hold the pipe, silent or
        // not, after the child has gone without its end line: once a
        // second, the reader looks whether the child is there still.
        if (child > 0 && (ready == 0 || Clock::now() - looked >= std::chrono::seconds(1))) {
            looked = Clock::now();
            // Gone: what the pipe holds now is all it wrote.
            if (TR_instChildEnded(child))
                return lines.takeWhatIsThere(fd, handle, finished) ? 0 : -1;
        }
        if (ready == 0)
            continue;
        ssize_t got = read(fd, buf + lines.used, lines.room());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            return 0;
        lines.used += static_cast<size_t>(got);
        lines.take(handle);
        // The run is over at the child's own end, whatever else still holds
        // the pipe (a command a module left running).
        if (completed != 0)
            return 0;
    }
}

}  // extern "C"
