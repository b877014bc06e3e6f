// Fuzz target of the setup description parser: any bytes as "cdinst.dat".
// No crash, no leak, no hang; whatever is parsed is freed again. An accepted
// description's configurations are walked as the program walks them at
// start, which must end, and soon, whatever the tree.
//
// The parser reads a file by path, so each input is written to a scratch
// file first. Beside it, "SetupFiles" is a regular file: every module path
// the input composes goes through it and can't be loaded, so an input can
// never make the target load a library of the system.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TRcfunc.h"
#include "TRinstHistory.h"
#include "TRinstParse.h"
#include "TRinstSize.h"

namespace {

std::string scratchDir;

void removeScratch()
{
    unlink((scratchDir + "/cdinst.dat").c_str());
    unlink((scratchDir + "/SetupFiles").c_str());
    rmdir(scratchDir.c_str());
}

std::string scratch()
{
    static std::string dir = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trinst-fuzz.XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        FILE *blocker = std::fopen((pattern + "/SetupFiles").c_str(), "w");
        if (!blocker)
            std::abort();
        std::fclose(blocker);
        scratchDir = pattern;
        std::atexit(removeScratch);
        return pattern;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = scratch() + "/cdinst.dat";
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        std::abort();
    if (size && std::fwrite(data, 1, size, fp) != size)
        std::abort();
    std::fclose(fp);

    // The section flag outlives a parse; each input starts outside one.
    TR_instParsingConfiguration = 0;
    TR_instCDinst *setup = TR_instReadCDinst(path.c_str(), nullptr);
    if (setup) {
        // The history marks against the maintenance root, the command-line
        // root and the list head (the destination page), the selection of
        // the command-line root and the custom dialog's query.
        CDInstPtr = setup;
        TR_InstConfigList *roots[] = {TR_instGetConfigFromId(setup, 2),
                                      TR_instGetConfigFromId(setup, 3), setup->pConfigList};
        for (TR_InstConfigList *root : roots) {
            TR_instResetAllConfig(setup, root, 0);
            TR_instFindAndMarkConfig(setup, root, setup->pSuiteList, 1);
            TR_instMarkAllConfig(root, 1);
            TR_instIsAllConfigSelected(root, 1);
        }
        CDInstPtr = nullptr;
    }
    TR_instFreeCDinst(setup);
    return 0;
}
