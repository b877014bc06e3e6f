// The check both update-line targets make of the line cutting the readers
// share: the input is fed through it in reads of sizes drawn from a seed, as
// a pipe hands them over, and every line handed must be what a reader of
// the whole text expects, whatever the reads' sizes.
#ifndef UPDATE_LINES_CHECK_H
#define UPDATE_LINES_CHECK_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TRinstUpdateLines.h"

namespace fuzzcheck {

// The lines of text a reader with a buffer of capacity bytes hands on:
// each complete line cut to capacity - 2 characters, and an unfinished tail
// only when it fills the buffer. Handed lines are C strings, so each ends at
// its first NUL.
inline std::vector<std::string> ExpectedLines(const std::string &text, size_t capacity)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (text.size() - start >= capacity - 1)
        lines.push_back(text.substr(start));
    for (std::string &line : lines) {
        if (line.size() > capacity - 2)
            line.resize(capacity - 2);
        line = line.c_str();
    }
    return lines;
}

// Feeds text through the cutting in reads of 1 to room() bytes drawn from
// seed; aborts when the lines handed differ from ExpectedLines.
inline void CheckCutting(const std::string &text, size_t capacity, uint32_t seed)
{
    // Its own heap block of exactly capacity bytes, so that a write past
    // the buffer is caught.
    std::unique_ptr<char[]> buf(new char[capacity]);
    trinst::UpdateLines lines{buf.get(), capacity};
    std::vector<std::string> got;
    size_t at = 0;
    while (at < text.size()) {
        seed = seed * 1103515245u + 12345u;
        size_t room = lines.room();
        if (room == 0) {
            std::fprintf(stderr, "the cutting left no room for the next read\n");
            std::abort();
        }
        // Mostly whole reads, as a busy pipe gives; otherwise any size.
        size_t want = (seed >> 16) % 4 == 0 ? 1 + (seed >> 8) % room : room;
        size_t n = std::min(want, text.size() - at);
        std::memcpy(buf.get() + lines.used, text.data() + at, n);
        at += n;
        lines.used += n;
        lines.take([&got](const char *line) { got.emplace_back(line); });
    }
    if (got != ExpectedLines(text, capacity)) {
        std::fprintf(stderr, "the cutting handed other lines than expected (%zu, %zu expected)\n", got.size(),
                     ExpectedLines(text, capacity).size());
        std::abort();
    }
}

}  // namespace fuzzcheck

#endif
