// The setup description parser: "cdinst.dat" into the records of TRcfunc.h.
//
// A file is a header of up to ten keyword lines in a fixed order, then body
// lines: operations, suites and packages, and configuration lines between
// ConfigBegin and ConfigEnd. Each body line is built into a record of its own
// and linked into the tree only once the whole line has been read, so a
// failing line leaves nothing half-made behind.
#include "TRinstParse.h"

#include <dlfcn.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "TRinstFileUtils.h"
#include "TRinstModule.h"
#include "TRinstRecords.h"
#include "uiut.h"

namespace {

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char *skipBlanks(const char *p)
{
    while (*p && isBlank(*p))
        ++p;
    return p;
}

char *dupOrReport(const std::string &text)
{
    char *copy = strdup(text.c_str());
    if (!copy)
        std::fputs("Out of memory\n", stderr);
    return copy;
}

// Passes over a backslash and the character it protects; stops at the
// first unprotected double quote (or the end of the text).
const char *findQuote(const char *p)
{
    while (*p && *p != '"') {
        if (*p == '\\' && p[1])
            ++p;
        ++p;
    }
    return p;
}

template <typename T> T *newRecord()
{
    return static_cast<T *>(std::calloc(1, sizeof(T)));
}

// What the body loop of readCdinst knows about the record it fills, so
// that appending a configuration and naming a package on a Suite line take
// constant time instead of a walk over everything read so far. Valid only
// while that loop runs: it alone changes the lists then.
struct ActiveParse {
    TR_instCDinst *setup = nullptr;
    TR_InstConfigList *lastConfig = nullptr;
    // The last custom dialog among the configurations that have a successor.
    TR_InstConfigList *lastDialog = nullptr;
    // The first package and the first suite of each name.
    std::unordered_map<std::string, TR_InstPackage *> packages;
    std::unordered_map<std::string, TR_InstSuiteList *> suites;

    explicit ActiveParse(TR_instCDinst *record) : setup(record)
    {
        for (TR_InstConfigList *c = record->pConfigList; c; c = c->pNext) {
            if (c->pNext && c->iType == TR_CONFIG_CUSDLG)
                lastDialog = c;
            lastConfig = c;
        }
        for (TR_InstPackageNode *n = record->pPackageList; n; n = n->pNext)
            if (n->pPackage && n->pPackage->pName)
                packages.emplace(n->pPackage->pName, n->pPackage);
        for (TR_InstSuiteList *s = record->pSuiteList; s; s = s->pNext)
            if (s->pName)
                suites.emplace(s->pName, s);
    }
};

template <typename T>
T *lookup(const std::unordered_map<std::string, T *> &names, const char *name)
{
    auto found = names.find(name);
    return found == names.end() ? nullptr : found->second;
}
ActiveParse *active = nullptr;

ActiveParse *activeFor(const TR_instCDinst *setup)
{
    return active && active->setup == setup ? active : nullptr;
}

// The fields of one line, read left to right from a cursor.
struct Fields {
    const char *cur;

    // A quoted string; false when it is unterminated (or memory ran out).
    bool string(char *&out)
    {
        out = getQuotedString(cur, &cur);
        return out != nullptr;
    }

    int integer()
    {
        return getInteger(cur, &cur);
    }
};

const int kTarGrowth = 100;

int addTarEntry(TR_InstTar &tar, char *name, int size)
{
    if (tar.iCount % kTarGrowth == 0) {
        size_t slots = static_cast<size_t>(tar.iCount) + kTarGrowth;
        auto *sizes = static_cast<int *>(std::realloc(tar.piSizes, slots * sizeof(int)));
        if (!sizes)
            return -1;
        tar.piSizes = sizes;
        auto *files = static_cast<char **>(std::realloc(tar.ppFiles, slots * sizeof(char *)));
        if (!files)
            return -1;
        tar.ppFiles = files;
    }
    tar.piSizes[tar.iCount] = size ? size : 1;
    tar.ppFiles[tar.iCount] = name;
    ++tar.iCount;
    return 0;
}

// The archive, its size and the entry list of the Untar family.
int readUntar(Fields &f, TR_InstOper *oper)
{
    TR_InstUntarOper &untar = oper->uOper.trUntar;
    if (oper->iType == TR_OPER_UNTAR2 || oper->iType == TR_OPER_UNTARZ2) {
        if (!f.string(untar.pTargetDir))
            return -1;
    }
    if (!f.string(untar.trTar.pTarFile))
        return -1;
    oper->iSize = f.integer();
    // Any text left after a size, blanks alone included, starts an entry.
    while (*f.cur) {
        char *name;
        if (!f.string(name)) {
            std::fputs("Error: invalid tar line\n", stderr);
            return -1;
        }
        if (addTarEntry(untar.trTar, name, f.integer()) != 0) {
            std::free(name);
            return -1;
        }
    }
    return 0;
}

// The type-dependent fields of an operation line below a package.
int readOperation(Fields &f, TR_InstOper *oper)
{
    switch (oper->iType) {
    case TR_OPER_COPY:
    case TR_OPER_COPYZ: {
        TR_InstCopyOper &copy = oper->uOper.trCopy;
        if (!f.string(copy.pSource))
            return -1;
        // An unterminated target counts as an empty one: the source name.
        char *target = getQuotedString(f.cur, &f.cur);
        if (target && !*target) {
            std::free(target);
            target = nullptr;
        }
        copy.pDestFile = target;
        int size = f.integer();
        oper->iSize = size ? size : 1;
        copy.iMode = f.integer();
        copy.iExtra1 = f.integer();
        copy.iExtra2 = f.integer();
        return 0;
    }
    case TR_OPER_UNTAR:
    case TR_OPER_UNTARZ:
    case TR_OPER_UNTAR2:
    case TR_OPER_UNTARZ2:
        return readUntar(f, oper);
    case TR_OPER_MKDIR: {
        TR_InstMkdirOper &mkdir = oper->uOper.trMkdir;
        if (!f.string(mkdir.pDir))
            return -1;
        mkdir.iMode = f.integer();
        mkdir.iExtra1 = f.integer();
        mkdir.iExtra2 = f.integer();
        oper->iSize = 1;
        return 0;
    }
    case TR_OPER_HARDLINK:
    case TR_OPER_SOFTLINK: {
        TR_InstLinkOper &link = oper->uOper.trLink;
        if (!f.string(link.pDir) || !f.string(link.pLinkTarget) || !f.string(link.pLinkName))
            return -1;
        link.iHard = oper->iType == TR_OPER_HARDLINK;
        oper->iSize = 1;
        return 0;
    }
    case TR_OPER_FUNCTION: {
        TR_InstFunctionOper &fn = oper->uOper.trFunction;
        if (!f.string(fn.pFunction) || !f.string(fn.pModule) || !f.string(fn.pArgument))
            return -1;
        oper->iSize = 1;
        return 0;
    }
    case TR_OPER_SHORTCUT: {
        TR_InstShortcutOper &sc = oper->uOper.trShortcut;
        if (!f.string(sc.pArg1) || !f.string(sc.pArg2) || !f.string(sc.pArg3))
            return -1;
        // An unterminated fourth string leaves it unset; the line stands.
        f.string(sc.pArg4);
        oper->iSize = 1;
        return 0;
    }
    case TR_OPER_REGDATA: {
        TR_InstRegDataOper &reg = oper->uOper.trRegData;
        if (!f.string(reg.pRootKey) || !f.string(reg.pKeyName) || !f.string(reg.pKeyValue) ||
            !f.string(reg.pValue))
            return -1;
        oper->iSize = 1;
        return 0;
    }
    case TR_OPER_SELFREG:
        if (!f.string(oper->uOper.trSelfReg.pFile))
            return -1;
        oper->iSize = 1;
        return 0;
    default:
        return -1;
    }
}

int addOperation(Fields &f, TR_instCDinst *setup, int type)
{
    if (!setup->pPackageTail || !setup->pPackageTail->pPackage)
        return -1;
    TR_InstOper *oper = newRecord<TR_InstOper>();
    if (!oper)
        return -1;
    oper->iType = type;
    if (readOperation(f, oper) != 0) {
        TR_instFreeOper(oper);
        return -1;
    }
    TR_instAppendOper(setup->pPackageTail->pPackage, oper);
    return 0;
}

int addPackage(Fields &f, TR_instCDinst *setup)
{
    TR_InstPackage *package = newRecord<TR_InstPackage>();
    if (!package)
        return -1;
    if (!f.string(package->pName) || !f.string(package->pDescription) ||
        TR_instAppendPackageNode(&setup->pPackageList, &setup->pPackageTail, package) != 0) {
        TR_instFreePackage(package);
        return -1;
    }
    if (ActiveParse *state = activeFor(setup))
        state->packages.emplace(package->pName, package);
    return 0;
}

// The packages named on a Suite line, then the flags; a package name wins
// over a flag of the same spelling.
int fillSuite(Fields &f, TR_instCDinst *setup, TR_InstSuiteList *suite)
{
    if (!f.string(suite->pName))
        return -1;
    char **tokens = getTokenList(f.cur, nullptr, 1);
    if (!tokens)
        return -1;
    int result = 0;
    ActiveParse *state = activeFor(setup);
    for (char **t = tokens; *t && result == 0; ++t) {
        TR_InstPackage *package =
            state ? lookup(state->packages, *t) : TR_instGetPackageFromName(setup, *t);
        if (package) {
            if (TR_instAppendPackageNode(&suite->pPackageList, &suite->pPackageTail, package) != 0)
                result = -1;
        } else if (std::strcmp(*t, "Hidden") == 0) {
            suite->iHidden = 1;
        } else if (std::strcmp(*t, "Vital") == 0) {
            suite->iVital = 1;
        } else {
            std::fprintf(stderr, "Error: there is no package named '%s'\n", *t);
            result = -1;
        }
    }
    freeTokenList(tokens);
    return result;
}

int addSuite(Fields &f, TR_instCDinst *setup)
{
    TR_InstSuiteList *suite = newRecord<TR_InstSuiteList>();
    if (!suite)
        return -1;
    if (fillSuite(f, setup, suite) != 0) {
        TR_instFreeSuite(suite);
        return -1;
    }
    if (setup->pSuiteTail)
        setup->pSuiteTail->pNext = suite;
    else
        setup->pSuiteList = suite;
    setup->pSuiteTail = suite;
    if (ActiveParse *state = activeFor(setup))
        state->suites.emplace(suite->pName, suite);
    return 0;
}

// Child ids end at 0 or at the last slot; an id not greater than the
// configuration's own is reported and ends the list (so no walk can cycle).
void readChildIds(Fields &f, int *ids, int slots, int ownId)
{
    for (int i = 0; i < slots;) {
        int id = f.integer();
        if (id == 0)
            return;
        if (id <= ownId) {
            std::fprintf(stderr, "Error: config id %d must be greater than %d\n", id, ownId);
            return;
        }
        ids[i++] = id;
    }
}

int readDialogConfig(Fields &f, TR_InstConfigList *config)
{
    TR_InstDlgData *dlg = newRecord<TR_InstDlgData>();
    if (!dlg)
        return -1;
    config->pKindData.pDlgData = dlg;
    int slots = config->iType == TR_CONFIG_MAINDLG ? TR_MAINDLG_MAX_CHILDREN : TR_CUSDLG_MAX_CHILDREN;
    dlg->iChildIds = static_cast<int *>(std::calloc(slots, sizeof(int)));
    if (!dlg->iChildIds || !f.string(dlg->pTitle) || !f.string(dlg->pDescription) ||
        getIconInfo(config, f.cur, &f.cur) != 0)
        return -1;
    if (config->iType == TR_CONFIG_CUSDLG)
        config->trSelected = f.integer();
    readChildIds(f, dlg->iChildIds, slots, config->iId);
    return 0;
}

int readSuiteConfig(Fields &f, TR_instCDinst *setup, TR_InstConfigList *config)
{
    TR_InstSuiteData *data = newRecord<TR_InstSuiteData>();
    if (!data)
        return -1;
    config->pKindData.pSuiteData = data;
    char *name;
    if (!f.string(name))
        return -1;
    ActiveParse *state = activeFor(setup);
    data->pSuite = state ? lookup(state->suites, name) : TR_instGetSuiteFromName(setup, name);
    if (!data->pSuite) {
        std::fprintf(stderr, "Error: invalid suite name '%s'\n", name);
        std::free(name);
        return -1;
    }
    std::free(name);
    if (!f.string(data->pDescription) || getIconInfo(config, f.cur, &f.cur) != 0)
        return -1;
    config->trSelected = f.integer();
    return 0;
}

// Appends with the configuration a dialog goes back to preset: the list
// head, or the last custom dialog among the earlier configurations but the
// one just before.
void appendConfig(TR_instCDinst *setup, TR_InstConfigList *config)
{
    ActiveParse *state = activeFor(setup);
    if (!state) {
        TR_InstConfigList *previous = setup->pConfigList;
        for (TR_InstConfigList *c = setup->pConfigList; c && c->pNext; c = c->pNext)
            if (c->iType == TR_CONFIG_CUSDLG)
                previous = c;
        config->pPrevious = previous;
        TR_instAppendConfig(setup, config);
        return;
    }
    config->pPrevious = state->lastDialog ? state->lastDialog : setup->pConfigList;
    config->pNext = nullptr;
    if (state->lastConfig) {
        state->lastConfig->pNext = config;
        if (state->lastConfig->iType == TR_CONFIG_CUSDLG)
            state->lastDialog = state->lastConfig;
    } else {
        setup->pConfigList = config;
    }
    state->lastConfig = config;
}

// Index of the word in a NULL-ended keyword table; -1 for NULL, "" or a
// word that is not there.
int tableIndex(const char *word, const char **table)
{
    if (!word || !*word)
        return -1;
    for (int i = 0; table[i]; ++i)
        if (std::strcmp(word, table[i]) == 0)
            return i;
    return -1;
}

void invalidConfigLine(const char *line)
{
    std::fprintf(stderr, "Error: invalid configuration line: %s\n", line);
}

// Reads one header line's first word and value. 1 and the value when the
// word is the keyword; 0 otherwise; -1 for a value too long to hold.
int splitHeaderLine(const char *line, const char *keyword, char *keyBuffer, char *valueBuffer)
{
    const char *word = skipBlanks(line);
    const char *end = word;
    while (*end && !isBlank(*end))
        ++end;
    size_t wordLength = static_cast<size_t>(end - word);
    // A word the key buffer can't hold is never a header keyword.
    if (wordLength >= TR_HEADER_BUFFER || wordLength != std::strlen(keyword) ||
        std::strncmp(word, keyword, wordLength) != 0)
        return 0;
    const char *value = skipBlanks(end);
    const char *valueEnd = value + std::strlen(value);
    while (valueEnd > value && isBlank(valueEnd[-1]))
        --valueEnd;
    size_t valueLength = static_cast<size_t>(valueEnd - value);
    if (valueLength >= TR_HEADER_BUFFER) {
        std::fprintf(stderr, "Invalid header line, the value of %s is longer than %d characters\n",
                     keyword, TR_HEADER_BUFFER - 1);
        return -1;
    }
    std::memcpy(keyBuffer, word, wordLength);
    keyBuffer[wordLength] = '\0';
    std::memcpy(valueBuffer, value, valueLength);
    valueBuffer[valueLength] = '\0';
    return 1;
}

// The header keywords in the order they must come.
struct HeaderLine {
    const char *keyword;
    bool mandatory;
};
const HeaderLine kHeader[] = {
    {"SetupVersion", true},  {"ProductName", true}, {"ProductVersion", true},
    {"ProductDirectory", true}, {"LogFile", true},  {"HistoryFile", false},
    {"InstallDirectory", false}, {"NoChestRC", false}, {"NoUserOrgRes", false},
    {"NoDisplayLog", false},
};

// Stores one header value. 0, or -1 when the value is refused.
int applyHeader(TR_instCDinst *setup, const char *keyword, const char *value)
{
    char **slot = nullptr;
    if (std::strcmp(keyword, "SetupVersion") == 0)
        return std::strcmp(value, "1") == 0 ? 0 : -1;
    if (std::strcmp(keyword, "LogFile") == 0) {
        setup->pLogFile = *value ? TR_instBuildPath("SetupFiles", value, nullptr) : strdup("");
        return setup->pLogFile ? 0 : -1;
    }
    if (std::strcmp(keyword, "NoChestRC") == 0)
        setup->bChestRC = 0;
    else if (std::strcmp(keyword, "NoUserOrgRes") == 0)
        setup->bUserOrgRes = 0;
    else if (std::strcmp(keyword, "NoDisplayLog") == 0)
        setup->bDisplayLog = 0;
    else if (std::strcmp(keyword, "ProductName") == 0)
        slot = &setup->pProductName;
    else if (std::strcmp(keyword, "ProductVersion") == 0)
        slot = &setup->pProductVersion;
    else if (std::strcmp(keyword, "ProductDirectory") == 0)
        slot = &setup->pProductDirectory;
    else if (std::strcmp(keyword, "HistoryFile") == 0)
        slot = &setup->pHistoryFile;
    else if (std::strcmp(keyword, "InstallDirectory") == 0)
        slot = &setup->pInstallDirectory;
    if (!slot)
        return 0;
    *slot = strdup(value);
    return *slot ? 0 : -1;
}

// 0 when every mandatory line was there and every value was accepted.
int readHeader(FILE *fp, TR_instCDinst *setup, int *counter)
{
    char keyBuffer[TR_HEADER_BUFFER];
    char valueBuffer[TR_HEADER_BUFFER];
    for (const HeaderLine &h : kHeader) {
        int found = TR_ReadHeaderLine(h.keyword, keyBuffer, valueBuffer, fp, counter, h.mandatory);
        if (found < 0 || (found == 0 && h.mandatory))
            return -1;
        if (found == 1 && applyHeader(setup, h.keyword, valueBuffer) != 0)
            return -1;
    }
    return 0;
}

// Shown as a box with a display, as a line on standard error without one.
template <typename... Args> void showModuleError(const char *format, Args... args)
{
    Widget shell = TR_instGetMainTopLevelShell();
    TR_instDisplayMessage(shell, "OK", nullptr, nullptr, format, args...);
    if (!shell)
        std::fputc('\n', stderr);
}

// One Function operation's module: loadable, of the right version, with
// initModule and the named function. 0, or 100 (the error is shown).
int checkModule(const TR_instCDinst *setup, const TR_InstPackage *package,
                const TR_InstFunctionOper &fn, bool &stop)
{
    char *path = TR_instBuildPath(setup->pSourceDirectory ? setup->pSourceDirectory : "",
                                  "SetupFiles", fn.pModule ? fn.pModule : "", nullptr);
    if (!path) {
        showModuleError("%s", "Error: (readCdinst) Can't allocate memory");
        stop = true;
        return TR_INST_EXIT_SETUP;
    }
    void *handle = TR_instLoadModule(path);
    if (!handle) {
        showModuleError("Error: unable to load %s", path);
        std::free(path);
        stop = true;
        return TR_INST_EXIT_SETUP;
    }
    const char *packageName = package->pName ? package->pName : "";
    const char *moduleName = fn.pModule ? fn.pModule : "";
    int result = TR_INST_NO_ERROR;
    const double required = 1.1;
    const double *version = static_cast<const double *>(dlsym(handle, "ModuleVersion"));
    if (!version) {
        showModuleError("Error: there is no version number in module\nModule: %s\nPackage: %s", path,
                        packageName);
        result = TR_INST_EXIT_SETUP;
    } else if (*version != required) {
        showModuleError("Error: version number of module is invalid\nModule: %s\nPackage: %s\n"
                        "Current version: %f\nRequired version: %f",
                        path, packageName, *version, required);
        result = TR_INST_EXIT_SETUP;
    }
    if (!dlsym(handle, "initModule")) {
        showModuleError("Error: missing function in module\nModule: %s\nPackage: %s\nFunction: %s",
                        moduleName, packageName, "initModule");
        result = TR_INST_EXIT_SETUP;
    }
    const char *function = fn.pFunction ? fn.pFunction : "";
    if (!dlsym(handle, function)) {
        showModuleError("Error: missing function in module\nModule: %s\nPackage: %s\nFunction: %s",
                        moduleName, packageName, function);
        result = TR_INST_EXIT_SETUP;
    }
    dlclose(handle);
    std::free(path);
    return result;
}

// --- the configuration tree ---------------------------------------------
//
// Every walk over the configurations (sizes, passes, in-use counts, the
// history marks, the dialogs' filling, counters and Select All) goes from a
// custom dialog to the first configuration of each of its child ids, and
// the history reader's marking walk also goes from a main dialog to the
// configuration after it in the list. No walk keeps a record of what it has
// visited: one that reaches a configuration on two paths walks it twice, and
// one that reaches it again on its own path never ends. So the tree is
// measured once here, over exactly those steps, in time linear in its size.

struct TreeNode {
    enum State : unsigned char { unseen, open, done } state = unseen;
    int depth = 0;                // configurations on the longest walk from here
    unsigned long long size = 0;  // what the walk passes, once per path
};

// The next configuration a walk goes on to from config, from step `step`
// on (which it advances); NULL when none is left.
TR_InstConfigList *nextStep(TR_instCDinst *setup, const TR_InstConfigList *config, int &step)
{
    if (config->iType == TR_CONFIG_MAINDLG)
        return step++ == 0 ? config->pNext : nullptr;
    if (config->iType != TR_CONFIG_CUSDLG || !config->pKindData.pDlgData)
        return nullptr;
    const int *ids = config->pKindData.pDlgData->iChildIds;
    while (ids && step < TR_CUSDLG_MAX_CHILDREN && ids[step] > 0)
        if (TR_InstConfigList *child = TR_instGetConfigFromId(setup, ids[step++]))
            return child;
    return nullptr;
}

const unsigned long long kSizeCap = static_cast<unsigned long long>(TR_CONFIG_MAX_WALK) + 1;

unsigned long long capped(unsigned long long a, unsigned long long b)
{
    return a + b > kSizeCap ? kSizeCap : a + b;
}

// A configuration counts one, a suite configuration also each package node
// of its suite: every walk that reaches it goes over them (and an
// installation run writes a history line for each).
struct OwnSize {
    std::unordered_map<const TR_InstSuiteList *, unsigned long long> nodes;

    unsigned long long operator()(const TR_InstConfigList *config)
    {
        const TR_InstSuiteData *data =
            config->iType == TR_CONFIG_SUITE ? config->pKindData.pSuiteData : nullptr;
        if (!data || !data->pSuite)
            return 1;
        auto known = nodes.find(data->pSuite);
        if (known != nodes.end())
            return known->second;
        unsigned long long size = 1;
        for (const TR_InstPackageNode *n = data->pSuite->pPackageList; n; n = n->pNext)
            size = capped(size, 1);
        nodes.emplace(data->pSuite, size);
        return size;
    }
};

// Depth and size of every walk, by one depth-first pass with a stack of its
// own (a deep tree must not exhaust the program's). false, after the
// message, when a walk comes back to a configuration on its own path.
bool measureWalks(TR_instCDinst *setup, std::unordered_map<const TR_InstConfigList *, TreeNode> &nodes)
{
    struct Frame {
        TR_InstConfigList *config;
        int step;
        int deepest;
        unsigned long long size;
    };
    OwnSize ownSize;
    std::vector<Frame> stack;
    for (TR_InstConfigList *root = setup->pConfigList; root; root = root->pNext) {
        if (nodes[root].state != TreeNode::unseen)
            continue;
        nodes[root].state = TreeNode::open;
        stack.push_back({root, 0, 0, ownSize(root)});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (TR_InstConfigList *next = nextStep(setup, top.config, top.step)) {
                TreeNode &node = nodes[next];
                if (node.state == TreeNode::open) {
                    std::fprintf(stderr, "Error: config %d leads back to itself\n", next->iId);
                    return false;
                }
                if (node.state == TreeNode::done) {
                    top.deepest = std::max(top.deepest, node.depth);
                    top.size = capped(top.size, node.size);
                } else {
                    node.state = TreeNode::open;
                    stack.push_back({next, 0, 0, ownSize(next)});
                }
                continue;
            }
            TreeNode &node = nodes[top.config];
            node.state = TreeNode::done;
            node.depth = top.deepest + 1;
            node.size = top.size;
            stack.pop_back();
            if (!stack.empty()) {
                stack.back().deepest = std::max(stack.back().deepest, node.depth);
                stack.back().size = capped(stack.back().size, node.size);
            }
        }
    }
    return true;
}

// Refuses a tree that a walk would never finish, or one so deep or so
// large that no real medium comes near it (see TR_CONFIG_MAX_DEPTH and
// TR_CONFIG_MAX_WALK), naming the first configuration in file order whose
// walk goes too far. 0 or -1.
int checkConfigTree(TR_instCDinst *setup)
{
    try {
        std::unordered_map<const TR_InstConfigList *, TreeNode> nodes;
        if (!measureWalks(setup, nodes))
            return -1;
        for (const TR_InstConfigList *c = setup->pConfigList; c; c = c->pNext) {
            const TreeNode &node = nodes[c];
            if (node.depth > TR_CONFIG_MAX_DEPTH) {
                std::fprintf(stderr, "Error: config %d opens a tree deeper than %d levels\n", c->iId,
                             TR_CONFIG_MAX_DEPTH);
                return -1;
            }
            if (node.size > TR_CONFIG_MAX_WALK) {
                std::fprintf(stderr,
                             "Error: config %d leads to more than %d configurations and packages, "
                             "counted once per path\n",
                             c->iId, TR_CONFIG_MAX_WALK);
                return -1;
            }
        }
        return 0;
    } catch (const std::bad_alloc &) {
        std::fputs("Out of memory\n", stderr);
        return -1;
    }
}

}  // namespace

extern "C" {

int isWhiteOrCommentLine(const char *line)
{
    if (!line)
        return 1;
    const char *p = skipBlanks(line);
    return *p == '\0' || *p == '#';
}

int checkToken(const char *word, const char **table, int caseSensitive)
{
    if (!word)
        return 0;
    if (!table || !table[0])
        return 1;
    for (const char **t = table; *t; ++t)
        if ((caseSensitive ? std::strcmp(word, *t) : strcasecmp(word, *t)) == 0)
            return 1;
    return 0;
}

char *getToken(const char *text, const char **table, const char **cursor, int caseSensitive)
{
    if (!text) {
        if (cursor)
            *cursor = text;
        return nullptr;
    }
    const char *start = text;
    while (*start && !isTokenChar(*start))
        ++start;
    const char *end = start;
    while (*end && isTokenChar(*end))
        ++end;
    if (cursor)
        *cursor = end;
    if (end == start)
        return nullptr;
    std::string token(start, end);
    if (table && !checkToken(token.c_str(), table, caseSensitive))
        return nullptr;
    return dupOrReport(token);
}

char **getTokenList(const char *text, const char **table, int caseSensitive)
{
    const int growth = 10;
    int count = 0, slots = growth;
    auto **list = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!list) {
        std::fputs("Out of memory\n", stderr);
        return nullptr;
    }
    const char *cur = text ? text : "";
    while (*cur) {
        const char *start = cur;
        while (*start && !isTokenChar(*start))
            ++start;
        if (!*start)
            break;
        char *token = getToken(start, nullptr, &cur, caseSensitive);
        if (!token) {
            freeTokenList(list);
            return nullptr;
        }
        if (table && !checkToken(token, table, caseSensitive)) {
            std::free(token);
            continue;
        }
        // Keep one slot for the terminating NULL.
        if (count + 1 == slots) {
            auto **grown = static_cast<char **>(std::realloc(list, (slots + growth) * sizeof(char *)));
            if (!grown) {
                std::free(token);
                freeTokenList(list);
                std::fputs("Out of memory\n", stderr);
                return nullptr;
            }
            list = grown;
            slots += growth;
        }
        list[count++] = token;
        list[count] = nullptr;
    }
    return list;
}

void freeTokenList(char **list)
{
    TR_instFreeStringArray(list);
}

char *getQuotedString(const char *text, const char **cursor)
{
    if (cursor)
        *cursor = text;
    if (!text)
        return strdup("");
    const char *open = findQuote(text);
    if (*open != '"')
        return strdup("");
    const char *close = findQuote(open + 1);
    if (*close != '"')
        return nullptr;
    std::string value;
    for (const char *p = open + 1; p < close; ++p) {
        if (p[0] == '\\' && p + 1 < close && p[1] == 'n') {
            value += '\n';
            ++p;
        } else {
            value += *p;
        }
    }
    char *copy = strdup(value.c_str());
    if (copy && cursor)
        *cursor = close + 1;
    return copy;
}

int getInteger(const char *text, const char **cursor)
{
    if (!text) {
        if (cursor)
            *cursor = text;
        return 0;
    }
    const char *p = text;
    while (*p && !isDigit(*p))
        ++p;
    const char *end = p;
    while (isDigit(*end))
        ++end;
    if (cursor)
        *cursor = end;
    if (p == end)
        return 0;
    // Base prefixes as in C: 0755 is octal, 0x10 hexadecimal. Numbers are
    // never negative; beyond 32 bits the value saturates.
    long long value = std::strtoll(p, nullptr, 0);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int getIconInfo(TR_InstConfigList *config, const char *text, const char **cursor)
{
    char *icon = getQuotedString(text, cursor);
    if (!icon)
        return -1;
    if (!*icon) {
        std::free(icon);
        config->pIcon = nullptr;
        return 0;
    }
    const char *comma = std::strchr(icon, ',');
    TR_InstIcon *record = comma ? newRecord<TR_InstIcon>() : nullptr;
    if (record) {
        record->pLibrary = strndup(icon, static_cast<size_t>(comma - icon));
        record->pSymbol = strdup(comma + 1);
        if (!record->pLibrary || !record->pSymbol) {
            std::free(record->pLibrary);
            std::free(record->pSymbol);
            std::free(record);
            record = nullptr;
        }
    }
    std::free(icon);
    if (!record)
        return -1;
    config->pIcon = record;
    return 0;
}

int getOperType(const char *word)
{
    return tableIndex(word, TRInstOperTkList);
}

int getConfigType(const char *word)
{
    return tableIndex(word, TRInstConfigTkList);
}

int AddLineToCDinst(char *line, TR_instCDinst *setup)
{
    if (!line || !setup)
        return -1;
    Fields f{line};
    char *keyword = getToken(line, TRInstOperTkList, &f.cur, 1);
    int type = getOperType(keyword);
    std::free(keyword);
    switch (type) {
    case TR_OPER_SUITE:
        return addSuite(f, setup);
    case TR_OPER_PACKAGE:
        return addPackage(f, setup);
    case TR_OPER_CONFIGBEGIN:
        TR_instParsingConfiguration = 1;
        return 0;
    case TR_OPER_CONFIGEND:
        TR_instParsingConfiguration = 0;
        return 0;
    case TR_OPER_PREFIX:
    case TR_OPER_ENV:
    case TR_OPER_ALIAS:
    case -1:
        return -1;
    default:
        return addOperation(f, setup, type);
    }
}

int AddLineToConfig(char *line, TR_instCDinst *setup)
{
    if (!line || !setup)
        return -1;
    Fields f{line};
    if (char *keyword = getToken(line, TRInstOperTkList, nullptr, 1)) {
        int type = getOperType(keyword);
        std::free(keyword);
        if (type == TR_OPER_CONFIGEND) {
            TR_instParsingConfiguration = 0;
            return 0;
        }
        invalidConfigLine(line);
        return -1;
    }
    int id = f.integer();
    if (id == 0)
        return -1;
    char *kind = getToken(f.cur, TRInstConfigTkList, &f.cur, 1);
    if (!kind) {
        invalidConfigLine(line);
        return -1;
    }
    TR_InstConfigList *config = newRecord<TR_InstConfigList>();
    if (!config) {
        std::free(kind);
        return -1;
    }
    config->iId = id;
    config->iType = getConfigType(kind);
    std::free(kind);
    int result = config->iType == TR_CONFIG_SUITE ? readSuiteConfig(f, setup, config)
                                                  : readDialogConfig(f, config);
    if (result != 0) {
        TR_instFreeConfig(config);
        return -1;
    }
    appendConfig(setup, config);
    return 0;
}

int TR_ReadHeaderLine(const char *keyword, char *keyBuffer, char *valueBuffer, FILE *fp,
                      int *counter, int mandatory)
{
    keyBuffer[0] = '\0';
    valueBuffer[0] = '\0';
    long position = std::ftell(fp);
    if (position < 0)
        return -1;
    int lines = counter ? *counter : 0;
    char *line = TR_instGetline(fp, counter);
    int found = line ? splitHeaderLine(line, keyword, keyBuffer, valueBuffer) : 0;
    if (found == 0 && line && mandatory)
        std::fprintf(stderr, "Invalid header line, expecting: %s\n", keyword);
    std::free(line);
    if (found == 0) {
        // Give the line back, to be read again as the next header or body
        // line, counted once.
        std::fseek(fp, position, SEEK_SET);
        if (counter)
            *counter = lines;
    }
    return found;
}

int validateModule(TR_instCDinst *setup)
{
    if (!setup)
        return TR_INST_NO_ERROR;
    int result = TR_INST_NO_ERROR;
    for (TR_InstPackageNode *n = setup->pPackageList; n; n = n->pNext) {
        if (!n->pPackage)
            continue;
        for (TR_InstOper *oper = n->pPackage->pOperList; oper; oper = oper->pNext) {
            if (oper->iType != TR_OPER_FUNCTION)
                continue;
            bool stop = false;
            if (checkModule(setup, n->pPackage, oper->uOper.trFunction, stop) != TR_INST_NO_ERROR)
                result = TR_INST_EXIT_SETUP;
            if (stop)
                return result;
        }
    }
    return result;
}

int readCdinst(FILE *fp, TR_instCDinst *setup, void (*progress)(void), int *counter)
{
    int lines = 0;
    if (!counter)
        counter = &lines;
    if (!setup)
        return -1;
    ActiveParse state(setup);
    struct Activate {
        ActiveParse *previous;
        explicit Activate(ActiveParse *s) : previous(active) { active = s; }
        ~Activate() { active = previous; }
    } activate(&state);
    while (char *line = TR_instGetline(fp, counter)) {
        if (progress)
            progress();
        if (isWhiteOrCommentLine(line)) {
            std::free(line);
            continue;
        }
        bool inConfig = TR_instParsingConfiguration == 1;
        int result = inConfig ? AddLineToConfig(line, setup) : AddLineToCDinst(line, setup);
        if (result != 0) {
            if (TR_instDebug)
                std::fprintf(stderr, inConfig ? "Error: AddLineToConfig\nLine=%s\n"
                                              : "Error: AddLineToCDinst\nLine=%s\n",
                             line);
            if (std::getenv("TRINST_DEBUG"))
                std::fprintf(stderr, "Error at line %d\n", *counter);
            std::free(line);
            return -1;
        }
        std::free(line);
    }
    if (checkConfigTree(setup) != 0)
        return -1;
    return validateModule(setup) == TR_INST_NO_ERROR ? 0 : -1;
}

TR_instCDinst *TR_instReadCDinst(const char *path, void (*progress)(void))
{
    if (!path || !*path)
        return nullptr;
    TR_instCDinst *setup = newRecord<TR_instCDinst>();
    if (!setup)
        return nullptr;
    setup->bChestRC = 1;
    setup->bUserOrgRes = 0;
    setup->bDisplayLog = 1;
    // Both absolute, taken now: the run reads them after modules, which
    // may change the working folder, have run. Messages name path as given.
    const std::string absolute = trinst::AbsolutePath(path);
    setup->pCdinstFile = absolute.empty() ? nullptr : strdup(absolute.c_str());
    setup->pSourceDirectory = absolute.empty() ? nullptr : TR_instDirname(absolute.c_str());

    // Opened without waiting and checked on the descriptor: only a regular
    // file is read, whatever lay at the path when it was looked at before.
    FILE *fp = setup->pCdinstFile && setup->pSourceDirectory ? TR_instFopenForRead(path, 1)
                                                             : nullptr;
    int counter = 0;
    if (!fp || readHeader(fp, setup, &counter) != 0) {
        std::printf("Invalid .dat file %s\n", path);
        if (fp)
            std::fclose(fp);
        TR_instFreeCDinst(setup);
        return nullptr;
    }
    int result = readCdinst(fp, setup, progress, &counter);
    std::fclose(fp);
    if (result != 0) {
        TR_instFreeCDinst(setup);
        return nullptr;
    }
    return setup;
}

}  // extern "C"
