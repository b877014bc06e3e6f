// The installer's entry point: prepares the environment and hands the
// command line over; with -cmdline the engine installs and ends the process.
#include <cstdio>
#include <cstdlib>

#include "TRcfunc.h"
#include "TRinst.h"
#include "TRinstGlobals.h"

int main(int argc, char **argv)
{
    // Children started through the shell (tar, bunzip2, ...) must find the
    // system's tools and libraries, not whatever the caller's environment
    // points at.
    setenv("LD_LIBRARY_PATH", "", 1);
    setenv("PATH",
           "/usr/local/sbin:/usr/sbin:/sbin:/bin:/sbin:/usr/bin:/usr/sbin:/usr/local/bin:"
           "/usr/local/sbin:/usr/bin/X11:/usr/X11R6/bin:/root/bin",
           1);
    if (std::getenv("TRINST_DEBUG_MODE"))
        TR_instDebug = 1;
    if (const char *redirect = std::getenv("TRINST_REDIRECT"))
        TR_instRedirect = redirect;

    char *setupPath = nullptr;
    char *destination = nullptr;
    TR_instProcessArgs(argc, argv, &setupPath, &destination);

    std::free(setupPath);
    std::free(destination);
    std::fputs("Error: the graphical setup is not built yet; run it with -cmdline\n", stderr);
    return 1;
}
