// Fuzz target of the graphical reader's cutting of the update pipe into
// lines: any bytes as what the installer child writes, in reads of sizes
// drawn from the first 4 bytes (the rest is the text). No crash, no leak,
// no hang, and every line handed is the one expected.
//
// Only the cutting, at the graphical reader's buffer size: the reader
// itself reads the descriptor that the progress dialog's creation gives it,
// and what it does with a line opens dialogs, so it can't run without a
// display; its error lines and the last line of a run also stop the child
// and end the process. The terminal reader's own target covers the same
// cutting at the terminal's size.
#include <cstdint>
#include <string>

#include "TRinstGraphicalRun.h"
#include "update_lines_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t seed = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                    static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    fuzzcheck::CheckCutting(std::string(reinterpret_cast<const char *>(data) + 4, size - 4),
                            TR_GRAPHICAL_LINE_MAX, seed);
    return 0;
}
