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
#include "TRinstHistoryInternal.h"
#include "TRinstParse.h"
#include "TRinstSize.h"
#include "TRinstUIUtils.h"

namespace {

using trinst::CText;
using trinst::OrEmpty;

int cpt = 0;

bool holdsFailed(const TR_InstSuiteList *suite)
{
    const std::unordered_set<std::string> &failed = trinst::FailedInLastRun();
    for (TR_InstPackageNode *node = suite->pPackageList; node != nullptr; node = node->pNext)
        if (node->pPackage != nullptr && node->pPackage->pName != nullptr &&
            failed.count(node->pPackage->pName) != 0)
            return true;
    return false;
}

// The suites below config that hold a package whose install failed in the
// run that wrote the history are selected again: this run installs what that
// one left out (its other packages are installed and skipped).
void selectFailedSuites(TR_InstConfigList *config)
{
    if (config == nullptr || config->iType != TR_CONFIG_SUITE) {
        trinst::ForEachEntry(config, selectFailedSuites);
        return;
    }
    TR_InstSuiteData *data = config->pKindData.pSuiteData;
    if (data != nullptr && data->pSuite != nullptr && data->pSuite->iInstalled == 0 &&
        holdsFailed(data->pSuite))
        config->trSelected = 1;
}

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
    if (TR_UpdateSuiteHistory(CDInstPtr, config, CDInstPtr->pSuiteList, destination.c_str(),
                              CDInstPtr->pProductName, CDInstPtr->pProductVersion) == 1)
        selectFailedSuites(config);
    if (!trinst::HistoryRefusal().empty()) {
        std::fprintf(stderr, "Error: %s\n", trinst::HistoryRefusal().c_str());
        finish(1, setupPath, rootDestination, true);
    }
    if (trinst::HistorySourceHeldNewline()) {
        std::fputs("Error: the source directory holds a newline\n", stderr);
        finish(1, setupPath, rootDestination, true);
    }

    if (TR_instCommandLineInstall(CDInstPtr, config, 0) != 0) {
        std::fputs("Error: during installation\n", stderr);
        finish(1, setupPath, rootDestination, true);
    }
    // The record stays whole to the process's end, reachable through
    // CDInstPtr: the modules' unload code runs as the process ends and may
    // read it.
    finish(0, setupPath, rootDestination, true);
}

}  // extern "C"
