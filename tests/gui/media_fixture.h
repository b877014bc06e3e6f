// Small media for the tests of the graphical start and the wizard's
// dialogs: a setup description (with the recording module and the licence
// text in SetupFiles), package files, and an earlier installation of it,
// made by a command-line run of the real program or planted as a history
// file alone; and the start as setup makes it, in a test's child.
#ifndef MEDIA_FIXTURE_H
#define MEDIA_FIXTURE_H

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TRinst.h"
#include "TRinstHistory.h"
#include "TRinstParse.h"
#include "TRinstRecords.h"
#include "TRinstSize.h"
#include "gui_input.h"
#include "test_util.h"

namespace media {

// A setup description of a product name alone (the windows' titles follow
// it), held as setup holds its own: on the heap, reachable from CDInstPtr
// until a dialog ends the process.
struct NamedProduct {
    explicit NamedProduct(const char *name)
    {
        CDInstPtr = static_cast<TR_instCDinst *>(std::calloc(1, sizeof(TR_instCDinst)));
        CDInstPtr->pProductName = strdup(name);
    }
    ~NamedProduct()
    {
        TR_instFreeCDinst(CDInstPtr);
        CDInstPtr = nullptr;
    }
    NamedProduct(const NamedProduct &) = delete;
    NamedProduct &operator=(const NamedProduct &) = delete;
};

// The header every medium here shares: product "Small Product", installed
// below <root>/SmallProd, history file ".small.his".
inline std::string header(const std::string &extra = "")
{
    return "SetupVersion 1\nProductName Small Product\nProductVersion 3\n"
           "ProductDirectory SmallProd\nLogFile setup.log\nHistoryFile small\n" +
           extra;
}

// Packages core (a directory, a copy and the recording module), docs,
// extra and never, one suite each.
inline std::string packages()
{
    return "Package \"core\" \"Program\"\nMkdir \"bin\" 0755 0 0\n"
           "Copy \"files/tool\" \"bin/tool\" 5 0755 0 0\n"
           "Function \"record\" \"run_record.so\" \"core\"\n"
           "Package \"docs\" \"Manuals\"\nCopy \"files/guide\" \"guide\" 6 0644 0 0\n"
           "Package \"extra\" \"Extras\"\nCopy \"files/extra\" \"extra\" 6 0644 0 0\n"
           "Package \"never\" \"Never installed\"\nCopy \"files/never\" \"never\" 6 0644 0 0\n"
           "Suite \"Base\" core\nSuite \"Docs\" docs\nSuite \"Extra\" extra\nSuite \"Never\" never\n";
}

struct Medium {
    trinst_test::ScratchDir scratch;
    std::string dir = scratch / "medium";
    std::string root = scratch / "root";
    std::string home = scratch / "home";
    std::string record = scratch / "record";
    std::string dest = root + "/SmallProd";

    // The medium's cdinst.dat is header() followed by body.
    explicit Medium(const std::string &body = "", const std::string &headerExtra = "")
    {
        std::string setupFiles = dir + "/SetupFiles";
        run("mkdir -p '" + setupFiles + "' '" + dir + "/files' '" + home + "' '" + root + "'");
        for (const char *module : {"run_record", "valid_env"})
            run("cp '" TRINST_FIXTURE_BUILD_DIR "/modules/" + std::string(module) + ".so' '" +
                setupFiles + "/'");
        trinst_test::writeFile(setupFiles + "/eula.txt", "The licence of Small Product.\n");
        trinst_test::writeFile(dir + "/files/tool", "tool\n");
        trinst_test::writeFile(dir + "/files/guide", "guide\n");
        trinst_test::writeFile(dir + "/files/extra", "extra\n");
        trinst_test::writeFile(dir + "/files/never", "never\n");
        write(body, headerExtra);
    }

    // Replaces the setup description.
    void write(const std::string &body, const std::string &headerExtra = "") const
    {
        trinst_test::writeFile(cdinst(), header(headerExtra) + body);
    }

    std::string cdinst() const { return dir + "/cdinst.dat"; }

    static void run(const std::string &command)
    {
        if (std::system(command.c_str()) != 0)
            std::abort();
    }

    // setup -cmdline -noroot into root; its exit status.
    int installCmdline() const
    {
        std::string command = "HOME='" + home + "' RUN_RECORD='" + record + "' '" TRINST_SETUP
                              "' -cmdline -noroot -from '" + cdinst() + "' -dest '" + root +
                              "' >/dev/null 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A history file that records the packages as installed.
    void plantHistory(const std::vector<std::string> &installed) const
    {
        run("mkdir -p '" + dest + "/SetupFiles'");
        std::string text = "HistoryFileVersion 2\nSmall Product\n3\n" + dir + "\n";
        for (const std::string &p : installed)
            text += "Package \"" + p + "\" Installed\n";
        trinst_test::writeFile(dest + "/SetupFiles/.small.his", text);
    }

    // The arguments of the graphical start on this medium and root.
    std::vector<std::string> args() const
    {
        return {TRINST_SETUP, "-noroot", "-from", cdinst(), "-dest", root};
    }
};

// In a test's child: the start as setup makes it from the arguments
// (command line, setup description, sizes); the root destination from
// -dest, the default one without. Then, when asked, the history read
// against configuration 2, as a graphical start reads it: whether an
// earlier installation was found.
inline bool startWith(std::vector<std::string> args, bool readHistory = true)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    char *path = nullptr, *destination = nullptr;
    TR_instProcessArgs(static_cast<int>(args.size()), argv.data(), &path, &destination);
    CDInstPtr = TR_instReadCDinst(path, nullptr);
    std::free(path);
    if (CDInstPtr == nullptr)
        gui::fail("the setup description does not read");
    std::free(CDInstPtr->pInstallDirectory);
    CDInstPtr->pInstallDirectory = destination;
    gui::check(TR_instSetSizes(CDInstPtr) == 0, "sizes");
    if (!readHistory)
        return false;
    std::string dest = TR_instGetDestinationDirectory();
    return TR_UpdateSuiteHistory(CDInstPtr, TR_instGetConfigFromId(CDInstPtr, 2),
                                 CDInstPtr->pSuiteList, dest.c_str(), CDInstPtr->pProductName,
                                 CDInstPtr->pProductVersion) == 1;
}

// The start on the medium and its root.
inline bool startLikeSetup(const Medium &m)
{
    return startWith(m.args());
}

}  // namespace media

#endif
