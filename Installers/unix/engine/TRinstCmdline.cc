// The command-line installation: read the setup description with a turning
// mark, install configuration 3 with its whole subtree into the root
// destination given on the command line, and end the process.
#include "TRinstCmdline.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TRcfunc.h"
#include "TRinst.h"
#include "TRinstText.h"
#include "TRinstCommandLine.h"
#include "TRinstHistory.h"
#include "TRinstParse.h"
#include "TRinstSize.h"

namespace {

using trinst::CText;
using trinst::OrEmpty;

int cpt = 0;

// Ends the command-line run: the record keeps the root destination it was
// given, so that text goes only when nothing took it over.
[[noreturn]] void finish(int status, char *setupPath, char *rootDestination, bool handedOver)
{
    std::free(setupPath);
    if (!handedOver)
        std::free(rootDestination);
    std::exit(status);
}

}  // namespace

extern "C" {

void parseUpdate(void)
{
    static const char marks[] = {'|', '/', '-', '\\'};
    std::printf("Parsing config file [%c]\r", marks[cpt % 4]);
    ++cpt;
    std::fflush(stdout);
}

void TR_instRunCmdline(char *setupPath, char *rootDestination)
{
    CDInstPtr = TR_instReadCDinst(setupPath, parseUpdate);
    if (!CDInstPtr) {
        std::fprintf(stderr, "Error: reading %s\n", setupPath);
        finish(1, setupPath, rootDestination, false);
    }
    std::putchar('\n');
    // In this mode the command line always wins over InstallDirectory.
    std::free(CDInstPtr->pInstallDirectory);
    CDInstPtr->pInstallDirectory = rootDestination;

    TR_InstConfigList *config = TR_instGetConfigFromId(CDInstPtr, 3);
    TR_instMarkAllConfig(config, 1);

    if (TR_instSetSizes(CDInstPtr) == -1) {
        std::fputs("Error: during setting installation size\n", stderr);
        finish(1, setupPath, rootDestination, true);
    }

    // A valid history file resets the selection to what is installed, so a
    // run over an existing installation installs and removes nothing.
    std::string destination = OrEmpty(TR_instGetDestinationDirectory());
    TR_UpdateSuiteHistory(CDInstPtr, config, CDInstPtr->pSuiteList, destination.c_str(),
                          CDInstPtr->pProductName, CDInstPtr->pProductVersion);

    if (TR_instCommandLineInstall(CDInstPtr, config, 0) != 0) {
        std::fputs("Error: during installation\n", stderr);
        finish(1, setupPath, rootDestination, true);
    }
    TR_instFreeCDinst(CDInstPtr);
    CDInstPtr = nullptr;
    finish(0, setupPath, rootDestination, true);
}

}  // extern "C"
