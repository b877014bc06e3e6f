// Random names from the kernel's source.
#include "TRinstRandom.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace trinst {

// Asks getrandom, without blocking, until bytes bytes are in, retrying after an interruption and
// going on after a short read. Should it stop early, the whole word is rebuilt from a clock and
// process-id mix. Each byte then becomes two lowercase hex digits after prefix (a null prefix
// counts as none), so bytes 4 gives the prefix plus 8 digits.
std::string RandomName(const char *prefix, size_t bytes)
{
    std::vector<unsigned char> word(bytes);
    size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(word.data() + got, bytes - got, GRND_NONBLOCK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < bytes) {
        struct timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        const uint64_t mix[2] = {static_cast<uint64_t>(now.tv_nsec) ^
                                     static_cast<uint64_t>(getpid()) << 32,
                                 static_cast<uint64_t>(now.tv_sec)};
        // Past 16 bytes the mix repeats, and random bytes already read are overwritten too.
        for (size_t i = 0; i < bytes; i++)
            word[i] = reinterpret_cast<const unsigned char *>(mix)[i % sizeof mix];
    }
    std::string name(prefix != nullptr ? prefix : "");
    for (unsigned char byte : word) {
        char hex[3];
        snprintf(hex, sizeof hex, "%02x", byte);
        name += hex;
    }
    return name;
}

}  // namespace trinst
