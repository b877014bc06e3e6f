// The installer context (product, directories, history file name) and the
// command line.
#include "TRinst.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TRinstCmdline.h"
#include "TRinstFileUtils.h"
#include "TRinstText.h"

// The setup description's name beside the program.
extern "C" const char defaultCdinstFile[] = "cdinst.dat";

namespace {

const char defaultRootDestination[] = "/usr/Trevalis/";

// Each accessor owns one text, overwritten by its next call.
char runningDirectory[TR_PATH_MAX + 1];
char cdinstDirectory[TR_PATH_MAX + 1] = ".";
char sourceDirectory[TR_PATH_MAX + 1];
char commonDestination[TR_PATH_MAX + 1];
char rootDestination[TR_PATH_MAX + 1];
char currentRootDestination[TR_PATH_MAX + 1];
char destination[TR_PATH_MAX + 1];
char currentDestination[TR_PATH_MAX + 1];
char historyFile[TR_PATH_MAX + 1];
bool destinationGiven = false;

// Stores text into an accessor's buffer. A text that does not fit is
// refused (NULL), never cut: a shortened directory would name another place.
char *store(char (&buffer)[TR_PATH_MAX + 1], const std::string &text)
{
    if (text.size() > TR_PATH_MAX)
        return nullptr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// Directory parts joined with "/" after each, runs of '/' collapsed.
char *composeDirectory(char (&buffer)[TR_PATH_MAX + 1], const char *root, const char *sub)
{
    if (!root || !*root)
        return nullptr;
    std::string text = std::string(root) + "/";
    if (sub)
        text += std::string(sub) + "/";
    TR_instRemoveExtraSlash(&text[0]);
    text.resize(std::strlen(text.c_str()));
    return store(buffer, text);
}

const char *textOrEmpty(const char *text)
{
    return text ? text : "";
}

}  // namespace

extern "C" {

const char *GetProductName(TR_instCDinst *setup)
{
    return setup ? textOrEmpty(setup->pProductName) : "";
}

const char *GetProductVersion(TR_instCDinst *setup)
{
    return setup ? textOrEmpty(setup->pProductVersion) : "";
}

const char *TR_instGetProductName(void)
{
    return GetProductName(CDInstPtr);
}

const char *TR_instGetProductVersion(void)
{
    return GetProductVersion(CDInstPtr);
}

char *TR_instGetRunningDirectory(void)
{
    return runningDirectory;
}

char *TR_instGetCdinstDirectory(void)
{
    return cdinstDirectory;
}

char *GetSourceDirectory(TR_instCDinst *setup)
{
    if (!setup)
        return nullptr;
    char resolved[TR_PATH_MAX + 1];
    if (!setup->pSourceDirectory || !realpath(setup->pSourceDirectory, resolved))
        return store(sourceDirectory, runningDirectory);
    TR_instRemoveExtraSlash(resolved);
    return store(sourceDirectory, resolved);
}

char *TR_instGetSourceDirectory(void)
{
    return GetSourceDirectory(CDInstPtr);
}

char *TR_instSetSourceDirectory(const char *directory)
{
    if (!CDInstPtr || !directory || !*directory) {
        std::fputs("Internal error (input) while setting source directory\n", stderr);
        std::exit(1);
    }
    char resolved[TR_PATH_MAX + 1];
    if (directory[0] != '/') {
        if (!realpath(directory, resolved)) {
            std::fputs("Internal error (realpath) while setting source directory\n", stderr);
            std::exit(1);
        }
        directory = resolved;
    }
    // Every copy line and the next history carry the source: the dialogs
    // refuse such a folder before it comes here.
    if (TR_instPathHoldsNewline(directory, 1)) {
        std::fputs("Error: the source directory holds a newline\n", stderr);
        std::exit(1);
    }
    char *copy = strdup(directory);
    if (!copy) {
        std::fputs("Internal error (memory allocation) while setting source directory\n", stderr);
        std::exit(1);
    }
    std::free(CDInstPtr->pSourceDirectory);
    CDInstPtr->pSourceDirectory = copy;
    return copy;
}

char *GetRootDestinationDirectory(TR_instCDinst *setup)
{
    if (!setup)
        return nullptr;
    return composeDirectory(rootDestination, setup->pInstallDirectory, nullptr);
}

char *TR_instGetRootDestinationDirectory(void)
{
    if (!CDInstPtr)
        return nullptr;
    return composeDirectory(currentRootDestination, CDInstPtr->pInstallDirectory, nullptr);
}

char *GetDestinationDirectory(TR_instCDinst *setup)
{
    if (!setup || !setup->pProductDirectory)
        return nullptr;
    return composeDirectory(destination, setup->pInstallDirectory, setup->pProductDirectory);
}

char *TR_instGetDestinationDirectory(void)
{
    if (!CDInstPtr || !CDInstPtr->pProductDirectory)
        return nullptr;
    return composeDirectory(currentDestination, CDInstPtr->pInstallDirectory,
                            CDInstPtr->pProductDirectory);
}

char *TR_instGetCommonDestinationDirectory(void)
{
    if (!CDInstPtr)
        return nullptr;
    return composeDirectory(commonDestination, CDInstPtr->pInstallDirectory, "Trevalis");
}

int TR_instDestinationGiven(void)
{
    return destinationGiven ? 1 : 0;
}

char *TR_instGetHistoryFile(void)
{
    const char *name = "";
    if (CDInstPtr)
        name = CDInstPtr->pHistoryFile ? CDInstPtr->pHistoryFile : textOrEmpty(CDInstPtr->pProductName);
    return store(historyFile, "." + std::string(name) + ".his");
}

}  // extern "C"

namespace {

// The texts the command line has made so far; freed before every exit so
// that nothing is left behind when the process ends inside.
struct Args {
    char *setupPath = nullptr;
    char *destination = nullptr;

    [[noreturn]] void fail(const char *format, const char *value = "")
    {
        std::fprintf(stderr, format, value);
        std::free(setupPath);
        std::free(destination);
        std::exit(1);
    }

    // The value of -dest or -from, replacing an earlier one.
    void copyValue(char *&slot, const char *value)
    {
        char *copy = strdup(value);
        if (!copy)
            fail("Error: duplicating '%s'\n", value);
        std::free(slot);
        slot = copy;
    }
};

// The setup description is read to its end: a FIFO, a device such as
// /dev/zero or a directory could hold that read for ever, so anything there
// but a regular file is refused as a description that can't be read. The
// reader opens it without waiting and checks the file it opened, so this
// look only says so before anything else runs; a file swapped after it
// fails the read.
void refuseIrregularDescription(Args &args)
{
    struct stat st;
    if (stat(args.setupPath, &st) == 0 && !S_ISREG(st.st_mode))
        args.fail("Error: reading %s\n", args.setupPath);
}

// The history file and the toolchest line are read line by line: a path
// holding a newline would write a line of its own into them.
void refuseNewline(Args &args, const char *what, const char *path, bool resolve = false)
{
    if (TR_instPathHoldsNewline(path, resolve ? 1 : 0))
        args.fail("Error: the %s holds a newline\n", what);
}

// The setup description's folder, absolute: the icons and the licence are
// read from it after modules have run.
bool storeCdinstDirectory(const char *dir)
{
    std::string absolute = trinst::AbsolutePath(dir);
    return !absolute.empty() && store(cdinstDirectory, absolute);
}

void setCdinstDirectory(const char *path)
{
    char *dir = TR_instDirname(path);
    if (!dir || !storeCdinstDirectory(dir))
        std::fputs("Error: TR_instSetCdinstDirectory fatal error\n", stderr);
    std::free(dir);
}

// The root destination the run uses, absolute: a module that changes the
// working folder moves nothing of the installation.
void makeDestinationAbsolute(Args &args)
{
    std::string absolute = trinst::AbsolutePath(args.destination);
    if (absolute.empty() && *args.destination != '\0')
        args.fail("Error: can't make '%s' absolute\n", args.destination);
    args.copyValue(args.destination, absolute.c_str());
}

}  // namespace

extern "C" int TR_instProcessArgs(int argc, char **argv, char **setupPath, char **destinationOut)
{
    *setupPath = nullptr;
    *destinationOut = nullptr;
    // Any value, the empty one included, lifts the check.
    bool rootCheck = std::getenv("TRINST_NOROOT") == nullptr;
    bool cmdline = false;
    destinationGiven = false;
    Args args;

    const char *program = argc > 0 && argv[0] ? argv[0] : "";
    char *real = TR_instGetRealPath(program);
    if (!real)
        args.fail("Error: can't get directory of %s\n", program);
    store(runningDirectory, real);
    std::free(real);

    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "-v") == 0 || std::strcmp(arg, "-version") == 0) {
            args.fail("%s\n", TR_instVersionStamp);
        } else if (std::strcmp(arg, "-noroot") == 0) {
            rootCheck = false;
        } else if (std::strcmp(arg, "-cmdline") == 0) {
            cmdline = true;
        } else if (std::strcmp(arg, "-dest") == 0) {
            if (i + 1 >= argc)
                args.fail("Error: option -dest requires an argument\n");
            args.copyValue(args.destination, argv[++i]);
            destinationGiven = true;
        } else if (std::strcmp(arg, "-from") == 0) {
            if (i + 1 >= argc)
                args.fail("Error: option -from requires an argument\n");
            args.copyValue(args.setupPath, argv[++i]);
            setCdinstDirectory(args.setupPath);
        } else {
            args.fail("Error: invalid option '%s'\n", arg);
        }
    }

    if (rootCheck && getuid() != 0)
        args.fail("Error: you need to be root to run this program\n");

    if (!args.setupPath) {
        char *dir = TR_instDirname(program);
        if (!dir)
            args.fail("Error: can't get dirname of %s\n", program);
        std::string path = std::string(dir) + defaultCdinstFile;
        args.setupPath = strdup(path.c_str());
        if (!args.setupPath) {
            std::free(dir);
            args.fail("Error: out of memory\n");
        }
        if (!storeCdinstDirectory(dir))
            std::fputs("Error: TR_instSetCdinstDirectory fatal error\n", stderr);
        std::free(dir);
    }
    refuseIrregularDescription(args);
    if (!args.destination) {
        args.destination = strdup(defaultRootDestination);
        if (!args.destination)
            args.fail("Error: building default installation path\n");
    }

    makeDestinationAbsolute(args);
    refuseNewline(args, "destination", args.destination);
    refuseNewline(args, "setup description path", args.setupPath);
    // The setup description's folder is the source, which the program uses
    // resolved: a link on the way may lead to a name holding a newline.
    trinst::CText sourceDir(TR_instDirname(args.setupPath));
    refuseNewline(args, "setup description path", sourceDir.get(), true);

    if (cmdline)
        TR_instRunCmdline(args.setupPath, args.destination);
    *setupPath = args.setupPath;
    *destinationOut = args.destination;
    return 0;
}
