// Fuzz target of the terminal's reader of the update pipe: any bytes as
// what the installer child writes. No crash, no leak, no hang. The first 4
// bytes are the run's total and the next 4 a seed for the sizes of reads;
// the rest is the text of the pipe.
//
// The text is read twice: by the reader itself, from a scratch file (a
// regular file is always readable and ends, as a pipe whose writer is done),
// and by the line cutting the reader shares, in reads of any size, where the
// lines handed are checked, and what the reader made of them: a line that
// begins with '-' marks the run failed, and no line marks the run finished
// (only the child's own end line does, which is drawn for a run and none
// runs here; the completion line alone never does). The reader only prints a status and error
// lines; it acts on no line (no file is written, nothing is run), so an
// input can't reach the system. Its status goes to /dev/null; error lines
// stay on standard error, where a crash report must show (fuzz with
// -close_fd_mask=2 to silence them).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TRinstCommandLine.h"
#include "TRinstUpdateReader.h"
#include "update_lines_check.h"

namespace {

std::string scratchFile;

void removeScratch()
{
    unlink(scratchFile.c_str());
    rmdir(scratchFile.substr(0, scratchFile.rfind('/')).c_str());
}

const std::string &scratch()
{
    if (scratchFile.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trinst-fuzz.XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        scratchFile = pattern + "/pipe";
        std::atexit(removeScratch);
    }
    return scratchFile;
}

uint32_t word(const uint8_t *data)
{
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

void readAll(const std::string &text, unsigned int total)
{
    FILE *fp = std::fopen(scratch().c_str(), "wb");
    if (!fp || (!text.empty() && std::fwrite(text.data(), 1, text.size(), fp) != text.size()))
        std::abort();
    std::fclose(fp);
    int fd = open(scratch().c_str(), O_RDONLY);
    int devNull = open("/dev/null", O_WRONLY);
    if (fd < 0 || devNull < 0)
        std::abort();
    std::fflush(stdout);
    int savedOut = dup(1);
    dup2(devNull, 1);
    TR_instProcessUpdate(nullptr, 0);  // each input is a run of its own
    installError = 0;
    int result = TR_instReadUpdatePipe(fd, total, 0, -1);
    std::fflush(stdout);
    dup2(savedOut, 1);
    close(savedOut);
    close(devNull);
    close(fd);
    // A readable file that ends is a pipe at its end, never a failure.
    if (result != 0)
        std::abort();
    bool dash = false;
    for (const std::string &line : fuzzcheck::ExpectedLines(text, TR_UPDATE_LINE_MAX))
        dash = dash || line[0] == '-';
    if ((dash && installError == 0) || TR_instUpdateCompleted() != 0) {
        std::fprintf(stderr, "the reader missed an error line or took a line for the run's end\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 8, size - 8);
    readAll(text, word(data));
    fuzzcheck::CheckCutting(text, TR_UPDATE_LINE_MAX, word(data + 4));
    return 0;
}
