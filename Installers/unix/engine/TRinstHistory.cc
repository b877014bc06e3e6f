// The history file: its three writers (run in the installer child), its
// reader (run in the installer before any child exists) with the version
// comparison, and the two configuration walks the reader drives.
#include "TRinstHistory.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TRinst.h"
#include "TRinstFileOper.h"
#include "TRinstFileOperInternal.h"
#include "TRinstFileUtils.h"
#include "TRinstFolderWalk.h"
#include "TRinstHistoryInternal.h"
#include "TRinstLasting.h"
#include "strprint.h"
#include "uiut.h"

extern "C" {
const char *const g_cHistoryVersion = "HistoryFileVersion";
const int g_iHistoryVersion = 2;
}

namespace {

const char *kSetupFiles = "SetupFiles";

// Pieces in which the reader takes its lines (the remainder of a longer line
// is read as the next line).
const int kLinePiece = 256;
const int kSourcePiece = 4096;

const char *orEmpty(const char *text) { return text ? text : ""; }

// The run writes its history beside the file, and the parent renames it
// into place once the run reached its end; the lock beside them is held for
// the run.
const char *kScratchEnding = ".new";
const char *kLockEnding = ".lock";
const mode_t kLockMode = 0600;
// Only the installer may write the history: its source line names the
// folder from which later runs, as root, load modules. Made with this mode,
// or with a narrower one (see newHistoryMode), which the umask can narrow
// but never open to group or others, it needs no mode change (which some
// file systems refuse).
const mode_t kHistoryMode = 0644;
const int kLockAttempts = 5;

// DEST/SetupFiles/NAME; empty when no setup description gives the name.
std::string historyPath(const char *destination)
{
    const char *name = TR_instGetHistoryFile();
    if (destination == nullptr || name == nullptr) return std::string();
    return std::string(destination) + "/" + kSetupFiles + "/" + name;
}

// DEST/SetupFiles/NAME followed by the ending; empty as above.
std::string besideHistory(const char *destination, const char *ending)
{
    std::string path = historyPath(destination);
    return path.empty() ? path : path + ending;
}

void makeSetupFiles(const char *destination)
{
    std::string dir = std::string(orEmpty(destination)) + "/" + kSetupFiles;
    (void)TR_instMkdir(dir.c_str(), 0755, nullptr);
}

// Removes a scratch history: only a regular file, which a run made (one
// broken off leaves it). Anything else there (a directory, a FIFO, a link)
// was not made by a run: it is left where it is, and no history is written
// through it. True when nothing is left at the path.
bool removeScratch(const std::string &path)
{
    struct stat st;
    if (trinst::LstatBelow(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && trinst::UnlinkBelow(path.c_str(), 0) == 0;
}

// Deletes one of the installer's own files (the history, the lock): 0 also
// when it is gone already.
int unlinkIfThere(const std::string &path)
{
    return trinst::UnlinkBelow(path.c_str(), 0) == 0 || errno == ENOENT ? 0 : -1;
}

// The lock file at leaf of the folder dir, opened to be locked (not to be
// written): the installer's own regular file with one name, or a new one.
// Anything else there (a link, a FIFO, another user's file or one with a
// second name) is never opened, so that nobody else can hold the lock a run
// takes: it is removed, and kLockReplaced says to look again. -1 with errno
// set when it can't be had (EISDIR for a folder there).
const int kLockReplaced = -2;
int openOwnLock(int dir, const char *leaf)
{
    // O_PATH reaches what is there without opening it; the file is opened
    // through that descriptor only once it is known to be the installer's.
    int at = openat(dir, leaf, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) {
        if (errno != ENOENT) return -1;
        int fd = openat(dir, leaf, O_RDONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, kLockMode);
        return fd >= 0 || errno != EEXIST ? fd : kLockReplaced;
    }
    struct stat st;
    int err = fstat(at, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (err == 0 && st.st_nlink == 0) {
        // Deleted since (remove all at its end): whatever is at the name now
        // may be another run's new lock, which is never removed.
        close(at);
        return kLockReplaced;
    }
    if (err == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1) {
        char name[64];
        snprintf(name, sizeof name, "/proc/self/fd/%d", at);
        int fd = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
        err = fd < 0 ? errno : 0;
        close(at);
        errno = err;
        return fd;
    }
    close(at);
    if (err == 0 && unlinkat(dir, leaf, 0) != 0 && errno != ENOENT) err = errno;
    errno = err;
    return err == 0 ? kLockReplaced : -1;
}

// The lock belongs to the open file that took it, which a fork shares: the
// descriptor that takes it is put out of reach of every process this one
// forks from before it is locked on (a module's daemon, started by a thread
// of its own or by its end code), so that none holds the lock once the run
// has ended. The child's descriptor is turned into one of /dev/null, not
// closed, so that its number names nothing else there.
int forkedLock = -1;
dev_t forkedLockDev;
ino_t forkedLockIno;

void dropLockInChild()
{
    struct stat st;
    if (forkedLock < 0 || fstat(forkedLock, &st) != 0 || st.st_dev != forkedLockDev ||
        st.st_ino != forkedLockIno)
        return;
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0 && dup3(null, forkedLock, O_CLOEXEC) >= 0) {
        close(null);
        return;
    }
    if (null >= 0) close(null);
    close(forkedLock);
}

void keepFromForks(int fd, const struct stat &held)
{
    static bool registered = false;
    if (!registered) registered = pthread_atfork(nullptr, nullptr, dropLockInChild) == 0;
    forkedLockDev = held.st_dev;
    forkedLockIno = held.st_ino;
    forkedLock = fd;
}

// The mode the history that replaces the one at the destination is made
// with: an administrator's narrower mode (0600, 0640) stays, group and
// others never get write, and nothing is wider than a new history (the
// umask narrows it further). Only a regular file at the path lends its
// mode, reached as the history is: never through a link.
mode_t newHistoryMode(const char *destination)
{
    std::string path = historyPath(destination);
    struct stat st;
    if (path.empty() || trinst::LstatBelow(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return kHistoryMode;
    return st.st_mode & kHistoryMode;
}

// The scratch history as a stream: made anew with mode (a stale one removed
// first) or appended to (never created: lines without the head would make a
// corrupt file). Only a regular file is reached, never through a link.
FILE *openScratch(const std::string &path, bool fresh, mode_t mode = kHistoryMode)
{
    if (path.empty()) return nullptr;
    if (fresh && !removeScratch(path)) return nullptr;
    int flags = fresh ? O_WRONLY | O_CREAT | O_EXCL : O_WRONLY | O_APPEND;
    int fd = TR_instOpenForWrite(path.c_str(), flags, mode, 0);
    if (fd < 0) return nullptr;
    FILE *fp = fdopen(fd, fresh ? "w" : "a");
    if (fp == nullptr) close(fd);
    return fp;
}

// Set once a writer of this run failed: the scratch history is then gone
// (or was never this run's), and the run fails at its end.
bool writeFailed = false;

// A scratch history that could not be written whole is removed (when it is
// the run's own regular file), so that the commit fails instead of recording
// part of the run. Said once per run.
void unableToWrite(const std::string &path)
{
    if (!path.empty()) removeScratch(path);
    if (writeFailed) return;
    writeFailed = true;
    printf("Unable to open %s\n", path.c_str());
    fflush(stdout);
}

// What the run did to a package (the executor's notes), by package.
struct Outcome {
    bool installFailed = false;
    bool removed = false;  // its removal's file pass ran
    bool removalFailed = false;
};
trinst::Lasting<std::unordered_map<const TR_InstPackage *, Outcome>> outcomesStore;
std::unordered_map<const TR_InstPackage *, Outcome> &outcomes = *outcomesStore;

// What the reader took from the last file it read.
trinst::Lasting<std::unordered_set<std::string>> failedInLastRunStore;
std::unordered_set<std::string> &failedInLastRun = *failedInLastRunStore;
bool sourceHeldNewline = false;

// Ends a write: true when every line reached the file.
bool closeScratch(FILE *fp)
{
    bool written = ferror(fp) == 0;
    return fclose(fp) == 0 && written;
}

// The child ids of a custom dialog, up to the first id of 0 or less.
template <typename Visit>
void forEachChild(TR_instCDinst *setup, TR_InstConfigList *config, Visit visit)
{
    if (config->pKindData.pDlgData == nullptr || config->pKindData.pDlgData->iChildIds == nullptr)
        return;
    const int *ids = config->pKindData.pDlgData->iChildIds;
    for (int i = 0; i < TR_CUSDLG_MAX_CHILDREN && ids[i] > 0; i++)
        visit(TR_instGetConfigFromId(setup, ids[i]));
}

std::string collapseSlashes(const std::string &path);
std::string rootOfHistory(const std::string &path, const char *product);

// The reader's refusal of a file at a history's path that is not the
// installer's own (empty: it met none).
trinst::Lasting<std::string> historyRefusalStore;
std::string &historyRefusal = *historyRefusalStore;

// A file's owner as the installer names it: the user name, or the uid when
// it has none.
std::string ownerName(uid_t uid)
{
    struct passwd *pw = getpwuid(uid);
    return pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : std::to_string(uid);
}

// Why the file st describes is not the installer's own history: the source
// line names the folder from which runs, as root, load modules and take
// archives, so only a file that no other user could have written or can
// write is believed. Empty when it is its own: a regular file with one name,
// owned by the running user (or, for a user other than root, by root), not
// writable by group or others.
std::string notOwnBecause(const struct stat &st)
{
    const uid_t self = geteuid();
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_uid != self && !(self != 0 && st.st_uid == 0)) return "another user's file";
    if (st.st_nlink != 1) return "a file with a second name";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by group or others";
    return std::string();
}

std::string refusalOf(const std::string &path, const std::string &why, uid_t owner)
{
    return collapseSlashes(path) + " is not the installer's own history file: " + why +
           ", owner " + ownerName(owner);
}

// The history at path, opened with flags (O_RDONLY or O_RDWR) when it is
// the installer's own, as the descriptor it is read from shows; its folders
// are reached as the walk reaches them below root (NULL: below the guarded
// folders only), a link of another user among them refused. -1 when there
// is none: a folder of the path or the file is missing, or the installer's
// own file can't be opened so (a read-only one counts as absent). -1 with
// *refusal saying what and whose when anything else lies there (a link of
// another user on the way: the walk's refusal, which names it). Nothing but
// a regular file is read: a FIFO or a terminal would wait for ever.
int openOwnHistory(const std::string &path, const char *root, int flags, std::string *refusal)
{
    trinst::Folder folder;
    if (!folder.openParent(path.c_str(), trinst::Walk::Under(root))) {
        // Said as every walk says it.
        if (folder.status == trinst::WalkStatus::Refused)
            *refusal = trinst::RefusalText(collapseSlashes(folder.at));
        return -1;
    }
    const char *leaf = folder.leaf.c_str();
    int fd = openat(folder.fd, leaf, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        // Only what lies there says whether this is a refusal: the
        // installer's own file that can't be opened so is none.
        if (errno != ENOENT && fstatat(folder.fd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !notOwnBecause(st).empty())
            *refusal = refusalOf(path, notOwnBecause(st), st.st_uid);
        return -1;
    }
    int fl = -1;
    if (fstat(fd, &st) != 0 || (fl = fcntl(fd, F_GETFL)) < 0) {
        close(fd);
        return -1;
    }
    std::string why = notOwnBecause(st);
    if (!why.empty() || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        if (!why.empty()) *refusal = refusalOf(path, why, st.st_uid);
        close(fd);
        return -1;
    }
    return fd;
}

// The history file opened for reading and writing (so a file that can't be
// rewritten counts as absent), when it is the installer's own; otherwise the
// refusal is kept for the callers.
FILE *openHistory(const std::string &path, const char *root)
{
    int fd = openOwnHistory(path, root, O_RDWR, &historyRefusal);
    if (fd < 0) return nullptr;
    FILE *fp = fdopen(fd, "r+");
    if (fp == nullptr) close(fd);
    return fp;
}

// Where the reader looks when the destination holds no history file: the
// installation that a copy of the installer kept inside the product belongs
// to. found receives the path of the file that opened.
FILE *searchElsewhere(TR_instCDinst *setup, const char *name, std::string *found)
{
    const char *product = setup->pProductDirectory;
    if (product == nullptr) return nullptr;
    std::string dir;
    char *above = nullptr;
    char *sourceParent = TR_instDirname(setup->pSourceDirectory);
    if (sourceParent != nullptr) above = TR_instGetRealPath(sourceParent);
    free(sourceParent);
    if (above != nullptr && strstr(above, product) != nullptr) {
        dir.assign(above);
    } else {
        const char *running = TR_instGetRunningDirectory();
        if (running == nullptr || strstr(running, product) == nullptr) {
            free(above);
            return nullptr;
        }
        dir.assign(running);
    }
    free(above);
    // A place outside a product directory is no installation of this
    // product; the others are walked from the root they would give it, and
    // a refusal ends the search.
    for (const std::string &place : {dir + "/" + kSetupFiles + "/" + name, dir + "/" + name}) {
        std::string root = rootOfHistory(place, product);
        if (root.empty()) continue;
        *found = place;
        FILE *fp = openHistory(place, root.c_str());
        if (fp != nullptr || !historyRefusal.empty()) return fp;
    }
    return nullptr;
}

// Runs of '/' collapsed, none at the end.
std::string collapseSlashes(const std::string &path)
{
    std::string out;
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// The root of the installation whose history file lies at path: the folder
// that holds its product directory, the one in which the file or its
// SetupFiles folder lies. Empty when that folder is not named as the product
// directory (the file is then not this product's history).
std::string rootOfHistory(const std::string &path, const char *product)
{
    std::string dir = collapseSlashes(path.substr(0, path.rfind('/')));
    std::string setupFiles = std::string("/") + kSetupFiles;
    if (dir.size() >= setupFiles.size() &&
        dir.compare(dir.size() - setupFiles.size(), setupFiles.size(), setupFiles) == 0)
        dir.resize(dir.size() - setupFiles.size());
    std::string tail = collapseSlashes(std::string("/") + product);
    if (tail.size() <= 1 || dir.size() < tail.size() ||
        dir.compare(dir.size() - tail.size(), tail.size(), tail) != 0)
        return std::string();
    return dir.substr(0, dir.size() - tail.size() + 1);
}

// Line 4 must name a source directory that can be stored: not empty, and
// resolvable when relative.
bool usableSource(const char *source)
{
    if (*source == '\0') return false;
    if (*source == '/') return true;
    char resolved[kSourcePiece + 1];
    return realpath(source, resolved) != nullptr;
}

// A package line: at least two words, the first exactly "Package"; the name
// stands between the first two double quotes. NULL-free result: false when
// the line names nothing.
bool packageName(const char *line, std::string *name)
{
    const char *blanks = " \t\r\n";
    size_t start = strspn(line, blanks);
    size_t len = strcspn(line + start, blanks);
    if (len != 7 || strncmp(line + start, "Package", 7) != 0) return false;
    const char *rest = line + start + len;
    if (rest[strspn(rest, blanks)] == '\0') return false;  // no second word
    const char *open = strchr(line, '"');
    if (open == nullptr) return false;
    const char *close = strchr(open + 1, '"');
    if (close == nullptr) return false;
    name->assign(open + 1, close - open - 1);
    return true;
}

// A line 'Failed "<name>"': a package whose install failed in the run that
// wrote the file.
bool failedName(const char *line, std::string *name)
{
    const char *blanks = " \t\r\n";
    const char *word = line + strspn(line, blanks);
    if (strncmp(word, "Failed", 6) != 0 || strchr(blanks, word[6]) == nullptr) return false;
    const char *open = strchr(word, '"');
    const char *close = open != nullptr ? strchr(open + 1, '"') : nullptr;
    if (close == nullptr) return false;
    name->assign(open + 1, close - open - 1);
    return true;
}

// The lines of a history or scratch history of the installer's own (see
// openOwnHistory), without their newlines; false when it can't be read,
// with *refusal set (when given) when the file there is not its own.
bool readLines(const std::string &path, std::vector<std::string> *lines,
               std::string *refusal = nullptr)
{
    std::string refused;
    int fd = openOwnHistory(path, nullptr, O_RDONLY, &refused);
    if (refusal != nullptr) *refusal = refused;
    FILE *fp = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (fp == nullptr) {
        if (fd >= 0) close(fd);
        return false;
    }
    trinst::FileCloser closer{fp};
    std::string line;
    int c;
    while ((c = fgetc(fp)) != EOF) {
        if (c == '\n') {
            lines->push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) lines->push_back(line);
    return ferror(fp) == 0;
}

// Lines 1 to 4 of a history file: version, product name and version, and
// the source directory.
std::vector<std::string> headLines(const char *productName, const char *productVersion)
{
    return {std::string(g_cHistoryVersion) + " " + std::to_string(g_iHistoryVersion),
            orEmpty(productName), orEmpty(productVersion), orEmpty(TR_instGetSourceDirectory())};
}

// Whether the history file at path names a package, installed or failed; a
// file that can't be read counts as one that does, so that nothing is
// deleted on its word.
bool namesPackages(const std::string &path)
{
    std::vector<std::string> lines;
    if (!readLines(path, &lines)) return true;
    std::string name;
    for (size_t i = 4; i < lines.size(); i++)
        if (packageName(lines[i].c_str(), &name) || failedName(lines[i].c_str(), &name))
            return true;
    return false;
}

// The packages that the history file from before the run lists, in its
// order, each once; none when it is not a history of this product, and none
// with *refusal set when the file there is not the installer's own.
std::vector<std::string> earlierPackages(const char *destination, const char *productName,
                                         std::string *refusal)
{
    std::vector<std::string> lines, names;
    if (!readLines(historyPath(destination), &lines, refusal) || lines.size() < 4) return names;
    char word[kLinePiece];
    int version = 0;
    if (sscanf(lines[0].c_str(), "%255s %d", word, &version) != 2 ||
        strcmp(word, g_cHistoryVersion) != 0 || version != g_iHistoryVersion ||
        lines[1].find(orEmpty(productName)) == std::string::npos)
        return names;
    std::unordered_set<std::string> seen;
    std::string name;
    for (size_t i = 4; i < lines.size(); i++)
        if (packageName(lines[i].c_str(), &name) && seen.insert(name).second)
            names.push_back(name);
    return names;
}

// Names of the packages whose outcome passes the test.
template <typename Test>
std::unordered_set<std::string> namesWhere(Test test)
{
    std::unordered_set<std::string> names;
    for (const auto &entry : outcomes)
        if (entry.first->pName != nullptr && test(entry.second)) names.insert(entry.first->pName);
    return names;
}

std::string packageLine(const std::string &name)
{
    return "Package \"" + name + "\" Installed";
}

std::string failedLine(const std::string &name)
{
    return "Failed \"" + name + "\"";
}

// What Remove all leaves named: the packages whose removal failed, in the
// order of the setup description, each once and as the history named it
// (installed, or failed).
std::vector<std::string> leftByRemoveAll(TR_instCDinst *setup)
{
    std::unordered_set<std::string> removalFailed =
        namesWhere([](const Outcome &o) { return o.removalFailed; });
    std::vector<std::string> lines;
    std::unordered_set<std::string> said;
    for (TR_InstPackageNode *node = setup->pPackageList; node; node = node->pNext) {
        const TR_InstPackage *package = node->pPackage;
        if (package == nullptr || package->pName == nullptr ||
            removalFailed.count(package->pName) == 0 || !said.insert(package->pName).second)
            continue;
        lines.push_back(package->iInstalled == 1 ? packageLine(package->pName)
                                                 : failedLine(package->pName));
    }
    return lines;
}

// The walk of TR_instFindAndMarkConfig for every suite that wanted accepts
// at once: the reader marks all fully installed suites in one walk instead
// of one walk per suite, with the same marks (each mark only sets states
// to the same value and packages already installed).
template <typename Wanted>
int markConfigs(TR_instCDinst *setup, TR_InstConfigList *config, const Wanted &wanted,
                TR_instSuiteState state)
{
    if (config == nullptr) return 0;
    switch (config->iType) {
    case TR_CONFIG_SUITE: {
        TR_InstSuiteData *data = config->pKindData.pSuiteData;
        if (data == nullptr || !wanted(data->pSuite)) return 0;
        config->trInstalled = state;
        config->trSelected = state;
        for (TR_InstPackageNode *node = data->pSuite->pPackageList; node; node = node->pNext)
            if (node->pPackage != nullptr) node->pPackage->iInstalled = 1;
        return 1;
    }
    case TR_CONFIG_CUSDLG: {
        int found = 0;
        // Every child is visited: a suite offered twice is marked twice.
        forEachChild(setup, config, [&](TR_InstConfigList *child) {
            if (markConfigs(setup, child, wanted, state)) found = 1;
        });
        if (!found) return 0;
        config->trInstalled = state;
        config->trSelected = state;
        return 1;
    }
    case TR_CONFIG_MAINDLG:
        (void)markConfigs(setup, config->pNext, wanted, state);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

extern "C" {

void TR_InitHistoryFile(const char *destination, const char *productName,
                        const char *productVersion)
{
    writeFailed = false;  // a history begun afresh
    makeSetupFiles(destination);
    std::string path = besideHistory(destination, kScratchEnding);
    FILE *fp = openScratch(path, true, newHistoryMode(destination));
    if (fp == nullptr) {
        unableToWrite(path);
        return;
    }
    for (const std::string &line : headLines(productName, productVersion))
        fprintf(fp, "%s\n", line.c_str());
    if (!closeScratch(fp)) unableToWrite(path);
}

void TR_UpdateHistoryFile(const char *destination, TR_InstSuiteList *suite)
{
    std::string path = besideHistory(destination, kScratchEnding);
    if (writeFailed) return;  // the run's history is lost already: said once
    FILE *fp = openScratch(path, false);
    if (fp == nullptr) {
        unableToWrite(path);
        return;
    }
    for (TR_InstPackageNode *node = suite ? suite->pPackageList : nullptr; node;
         node = node->pNext) {
        if (node->pPackage == nullptr) continue;
        fprintf(fp, "Package \"%s\" Installed\n", orEmpty(node->pPackage->pName));
    }
    if (!closeScratch(fp)) unableToWrite(path);
}

int TR_instCommitHistoryFile(const char *destination, int removeAll)
{
    std::string path = historyPath(destination);
    std::string scratch = besideHistory(destination, kScratchEnding);
    if (path.empty()) return -1;
    // Only the regular file that the run made is put in place: a link, a
    // FIFO or a directory planted there (the run could not write past it)
    // never becomes the history file.
    struct stat st;
    int result = -1;
    if (trinst::LstatBelow(scratch.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (removeAll && !namesPackages(scratch)) {
            // Everything went: so does the history.
            trinst::UnlinkBelow(scratch.c_str(), 0);
            result = unlinkIfThere(path);
        } else {
            // rename replaces a link in the way, never what it points to.
            result = trinst::RenameBelow(scratch.c_str(), path.c_str());
        }
    } else if (removeAll && trinst::LstatBelow(path.c_str(), &st) != 0 && errno == ENOENT) {
        // Remove all that removed everything deletes the history itself and
        // needs no scratch file: none names anything any more.
        result = 0;
    }
    if (result != 0) fprintf(stderr, "Error: can't update the history file %s\n", path.c_str());
    return result;
}

void TR_instDiscardHistoryFile(const char *destination)
{
    std::string scratch = besideHistory(destination, kScratchEnding);
    if (!scratch.empty()) removeScratch(scratch);
}

int TR_instLockDestination(const char *destination)
{
    std::string path = besideHistory(destination, kLockEnding);
    if (path.empty()) {
        errno = EINVAL;
        return -1;
    }
    makeSetupFiles(destination);
    // Remove all deletes the file while it holds it: a lock taken meanwhile
    // on the file that went is no lock, and is taken again on the file that
    // is at the path now.
    for (int attempt = 0; attempt < kLockAttempts; attempt++) {
        trinst::Folder folder;
        if (!folder.openParent(path.c_str())) {
            errno = folder.error;
            return -1;
        }
        int fd = openOwnLock(folder.fd, folder.leaf.c_str());
        if (fd == kLockReplaced) continue;
        if (fd < 0) return -1;
        // Only the installer may open it: any user who can open the file
        // can hold its lock and so block every run into the destination.
        struct stat held, named;
        bool ready = TR_instSetOwnFileMode(fd, 07777, kLockMode) == 0 && fstat(fd, &held) == 0;
        if (ready) keepFromForks(fd, held);
        if (!ready || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            close(fd);
            if (err == EMLINK) continue;  // given a second name since: replaced next
            errno = err;
            return -1;
        }
        bool there = trinst::LstatBelow(path.c_str(), &named) == 0;
        if (there && named.st_dev == held.st_dev && named.st_ino == held.st_ino) return fd;
        int err = errno;
        close(fd);
        // A path that can't be looked at (too few descriptors) says nothing
        // of another run.
        if (!there && err != ENOENT) {
            errno = err;
            return -1;
        }
    }
    errno = EWOULDBLOCK;  // taken and deleted under us each time: another run
    return -1;
}

int TR_instRemoveDestinationLock(const char *destination)
{
    std::string path = besideHistory(destination, kLockEnding);
    if (path.empty()) return -1;
    return unlinkIfThere(path);
}

int TR_RemoveHistoryFile(const char *destination)
{
    std::string path = historyPath(destination);
    if (path.empty()) return -1;
    return trinst::UnlinkBelow(path.c_str(), 0);
}

int TR_UpdateSuiteHistory(TR_instCDinst *setup, TR_InstConfigList *config,
                          TR_InstSuiteList *suites, const char *destination,
                          const char *productName, const char *productVersion)
{
    failedInLastRun.clear();
    sourceHeldNewline = false;
    historyRefusal.clear();
    if (setup == nullptr || suites == nullptr || destination == nullptr || *destination == '\0')
        return 0;
    const char *name = TR_instGetHistoryFile();
    if (name == nullptr) return 0;

    std::string path = historyPath(destination);
    trinst::FileCloser file{openHistory(path, setup->pInstallDirectory)};
    if (file.fp == nullptr) {
        // A file at the path that is not the installer's own: the callers
        // end the run.
        if (!historyRefusal.empty()) return 0;
        // A destination named on the command line is never replaced.
        if (TR_instDestinationGiven()) return 0;
        std::string found;
        file.fp = searchElsewhere(setup, name, &found);
        if (file.fp == nullptr) return 0;
        std::string root = rootOfHistory(found, setup->pProductDirectory);
        if (root.empty()) return 0;
        char *copy = strdup(root.c_str());
        if (copy != nullptr) {
            free(setup->pInstallDirectory);
            setup->pInstallDirectory = copy;
        }
    }

    char line[kLinePiece];
    char source[kSourcePiece];
    char word[kLinePiece];
    int version = 0;
    bool valid = fgets(line, sizeof line, file.fp) != nullptr &&
                 sscanf(line, "%255s %d", word, &version) == 2 &&
                 strcmp(word, g_cHistoryVersion) == 0 && version == g_iHistoryVersion &&
                 fgets(line, sizeof line, file.fp) != nullptr &&
                 strstr(line, orEmpty(productName)) != nullptr &&
                 fgets(line, sizeof line, file.fp) != nullptr;
    if (valid) {
        CompareProductVersions(productName, productVersion, line);
        valid = fgets(source, sizeof source, file.fp) != nullptr;
    }
    if (valid) {
        size_t len = strlen(source);
        if (len > 0 && source[len - 1] == '\n') source[len - 1] = '\0';
        valid = usableSource(source);
    }
    if (!valid) {
        printf("History file empty, corrupt, or out-of-date\n");
        fflush(stdout);
        return 0;
    }
    // The source becomes a part of every copy line of the pipe and of the
    // next history: one whose real path holds a newline would write lines
    // of its own into both. The callers say so and refuse the destination.
    if (TR_instPathHoldsNewline(source, 1)) {
        sourceHeldNewline = true;
        return 0;
    }
    TR_instSetSourceDirectory(source);

    if (config != nullptr) TR_instResetAllConfig(setup, config, 0);

    // Packages by name, so that each history line costs one lookup, not a
    // walk of the whole package list.
    std::unordered_map<std::string, std::vector<TR_InstPackage *>> byName;
    for (TR_InstPackageNode *node = setup->pPackageList; node; node = node->pNext)
        if (node->pPackage != nullptr && node->pPackage->pName != nullptr)
            byName[node->pPackage->pName].push_back(node->pPackage);
    std::string package;
    while (fgets(line, sizeof line, file.fp) != nullptr) {
        if (failedName(line, &package)) failedInLastRun.insert(package);
        if (!packageName(line, &package)) continue;
        auto found = byName.find(package);
        if (found == byName.end()) continue;
        for (TR_InstPackage *p : found->second) p->iInstalled = 1;
    }

    std::unordered_set<const TR_InstSuiteList *> complete;
    for (TR_InstSuiteList *suite = suites; suite; suite = suite->pNext) {
        bool all = true;
        for (TR_InstPackageNode *node = suite->pPackageList; node && all; node = node->pNext)
            if (node->pPackage != nullptr && !node->pPackage->iInstalled) all = false;
        if (!all) continue;
        suite->iInstalled = 1;
        complete.insert(suite);
    }
    if (!complete.empty())
        markConfigs(
            setup, config, [&](const TR_InstSuiteList *s) { return complete.count(s) != 0; }, 1);
    return 1;
}

int CompareProductVersions(const char *productName, const char *current,
                           const char *installedLine)
{
    long currentNumber = strtol(orEmpty(current), nullptr, 10);
    long installedNumber = strtol(orEmpty(installedLine), nullptr, 10);
    if (currentNumber == installedNumber) return 1;

    std::string installed(orEmpty(installedLine));
    if (installed.size() > 1 && installed.back() == '\n') installed.pop_back();
    char *message;
    if (currentNumber > installedNumber) {
        message = TR_instStrPrint(
            "Setup has detected an older version of %s (%s)\n"
            "Before installing, you should select Remove All.",
            orEmpty(productName), installed.c_str());
    } else {
        message = TR_instStrPrint(
            "Setup has detected a newer version of %s (%s)\n"
            "It is highly recommended that you not continue.",
            orEmpty(productName), installed.c_str());
    }
    if (message != nullptr) {
        (void)TR_instOkCancelMessageBox(TR_instGetMainTopLevelShell(), message, "OK", nullptr,
                                        nullptr);
        free(message);
    }
    return 1;
}

void TR_instResetAllConfig(TR_instCDinst *setup, TR_InstConfigList *config,
                           TR_instSuiteState state)
{
    if (config == nullptr) return;
    config->trInstalled = state;
    config->trSelected = state;
    if (config->iType != TR_CONFIG_CUSDLG) return;
    forEachChild(setup, config, [&](TR_InstConfigList *child) {
        TR_instResetAllConfig(setup, child, state);
    });
}

int TR_instFindAndMarkConfig(TR_instCDinst *setup, TR_InstConfigList *config,
                             TR_InstSuiteList *suite, TR_instSuiteState state)
{
    return markConfigs(
        setup, config, [suite](const TR_InstSuiteList *s) { return suite != nullptr && s == suite; },
        state);
}

}  // extern "C"

namespace trinst {

void BeginRunHistory()
{
    outcomes.clear();
    writeFailed = false;
}

void NotePackageRun(const TR_InstPackage *package, TR_InstMode mode, TR_CustomPass pass,
                    bool failed)
{
    if (package == nullptr) return;
    Outcome &outcome = outcomes[package];
    if (mode == TR_INST_INSTALL_MODE) {
        outcome.installFailed = outcome.installFailed || failed;
    } else if (mode == TR_INST_DELETE_MODE) {
        outcome.removalFailed = outcome.removalFailed || failed;
        if (pass == TR_CUSTOM_INIT) outcome.removed = true;
    }
}

}  // namespace trinst

namespace {

// The history a run that is not remove all ends with, from the lines its
// writers put into the scratch file (see FinishRunHistory).
std::vector<std::string> runHistory(TR_instCDinst *setup, const std::vector<std::string> &lines,
                                    const std::vector<std::string> &earlierNames)
{
    std::unordered_set<std::string> installFailed =
        namesWhere([](const Outcome &o) { return o.installFailed; });
    std::unordered_set<std::string> removed =
        namesWhere([](const Outcome &o) { return o.removed && !o.removalFailed; });
    std::unordered_set<std::string> declared, listed;
    for (TR_InstPackageNode *node = setup->pPackageList; node; node = node->pNext)
        if (node->pPackage != nullptr && node->pPackage->pName != nullptr)
            declared.insert(node->pPackage->pName);

    // The run's own lines, less the packages it failed to install.
    std::vector<std::string> out(lines.begin(), lines.begin() + 4);
    std::string name;
    for (size_t i = 4; i < lines.size(); i++) {
        if (packageName(lines[i].c_str(), &name)) {
            if (installFailed.count(name) != 0) continue;
            listed.insert(name);
        }
        out.push_back(lines[i]);
    }
    // What was installed before and is still there.
    for (const std::string &earlier : earlierNames)
        if (declared.count(earlier) != 0 && listed.count(earlier) == 0 &&
            removed.count(earlier) == 0 && installFailed.count(earlier) == 0)
            out.push_back(packageLine(earlier));
    // In the order of the setup description, each once.
    std::unordered_set<std::string> said;
    for (TR_InstPackageNode *node = setup->pPackageList; node; node = node->pNext)
        if (node->pPackage != nullptr && node->pPackage->pName != nullptr &&
            installFailed.count(node->pPackage->pName) != 0 &&
            said.insert(node->pPackage->pName).second)
            out.push_back(failedLine(node->pPackage->pName));
    return out;
}

}  // namespace

namespace trinst {

std::unordered_set<std::string> NamedByHistory(TR_instCDinst *setup)
{
    std::unordered_set<std::string> names(failedInLastRun);
    for (TR_InstPackageNode *node = setup != nullptr ? setup->pPackageList : nullptr; node;
         node = node->pNext)
        if (node->pPackage != nullptr && node->pPackage->pName != nullptr &&
            node->pPackage->iInstalled == 1)
            names.insert(node->pPackage->pName);
    return names;
}

int FinishRunHistory(TR_instCDinst *setup, const char *destination, int removeAll, FILE *update)
{
    std::string path = besideHistory(destination, kScratchEnding);
    std::vector<std::string> out;
    if (removeAll) {
        std::vector<std::string> left = leftByRemoveAll(setup);
        if (left.empty()) {
            // Everything it named went: so does the history, whatever lies
            // at the scratch path (none is needed).
            removeScratch(path);
            return unlinkIfThere(historyPath(destination));
        }
        // Remove all starts no history: the head is the one a run writes.
        out = headLines(setup->pProductName, setup->pProductVersion);
        out.insert(out.end(), left.begin(), left.end());
    } else {
        std::vector<std::string> lines;
        if (!writeFailed && (!readLines(path, &lines) || lines.size() < 4)) unableToWrite(path);
        if (writeFailed) {
            TR_instSendUpdate(update, "-1 Unable to open %s\n", path.c_str());
            return -1;
        }
        // The packages kept from before are taken from the history only
        // when it is still the installer's own; otherwise none is written.
        std::string refusal;
        std::vector<std::string> earlier =
            earlierPackages(destination, setup->pProductName, &refusal);
        if (!refusal.empty()) {
            removeScratch(path);
            TR_instSendUpdate(update, "-1 %s\n", refusal.c_str());
            return -1;
        }
        out = runHistory(setup, lines, earlier);
    }

    FILE *fp = openScratch(path, true, newHistoryMode(destination));
    if (fp != nullptr) {
        for (const std::string &line : out) fprintf(fp, "%s\n", line.c_str());
        if (closeScratch(fp)) return 0;
    }
    unableToWrite(path);
    TR_instSendUpdate(update, "-1 Unable to open %s\n", path.c_str());
    return -1;
}

const std::unordered_set<std::string> &FailedInLastRun()
{
    return failedInLastRun;
}

bool HistorySourceHeldNewline()
{
    return sourceHeldNewline;
}

const std::string &HistoryRefusal()
{
    return historyRefusal;
}

}  // namespace trinst
