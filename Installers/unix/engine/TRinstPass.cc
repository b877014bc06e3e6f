// The pass executor.
#include "TRinstPass.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TRinst.h"
#include "TRinstText.h"
#include "TRinstFileOper.h"
#include "TRinstFileUtils.h"
#include "TRinstFileOperInternal.h"
#include "TRinstHistory.h"
#include "TRinstHistoryInternal.h"
#include "TRinstModule.h"
#include "TRinstRegistry.h"
#include "uiut.h"

namespace {

using trinst::CText;
using trinst::OrEmpty;

// name joined below the destination with single slashes; NULL on no memory.
CText UnderDestination(const char *destination, const char *name)
{
    return CText(TR_instBuildPath(destination, name != nullptr ? name : "", nullptr));
}

// The source directory of the record in resolved absolute form, the running
// directory when there is none.
std::string SourceDirectory(TR_instCDinst *setup)
{
    const char *dir = GetSourceDirectory(setup);
    return OrEmpty(dir != nullptr ? dir : TR_instGetRunningDirectory());
}

// The source directory operations read from. A Browse... answer to a
// missing file replaces the loaded record's source directory inside an
// operation; later operations of the call follow it.
class SourceTracker {
public:
    explicit SourceTracker(const char *given) : dir_(OrEmpty(given)), seen_(RecordText()) {}

    const std::string &Current()
    {
        std::string now = RecordText();
        if (now != seen_) {
            seen_ = now;
            dir_ = SourceDirectory(CDInstPtr);
        }
        return dir_;
    }

private:
    static std::string RecordText()
    {
        return CDInstPtr != nullptr ? OrEmpty(CDInstPtr->pSourceDirectory) : std::string();
    }

    std::string dir_;
    std::string seen_;
};

// Keeps the child's own windows (the questions about missing files) drawn
// and answering between operations.
void DispatchPendingEvents()
{
    Widget shell = TR_instGetMainTopLevelShell();
    if (shell == nullptr)
        return;
    XtAppContext app = XtWidgetToApplicationContext(shell);
    while (XtAppPending(app) != 0)
        XtAppProcessEvent(app, XtIMAll);
}

// "<RootDest>" and "<CommonDest>" name the two special directories; any
// other text is the directory itself.
std::unique_ptr<std::string> ExtractionDirectory(const char *target)
{
    const char *dir = target;
    if (target != nullptr && std::strcmp(target, "<RootDest>") == 0)
        dir = TR_instGetRootDestinationDirectory();
    else if (target != nullptr && std::strcmp(target, "<CommonDest>") == 0)
        dir = TR_instGetCommonDestinationDirectory();
    if (dir == nullptr)
        return nullptr;
    return std::make_unique<std::string>(dir);
}

// One call of a pass over one package list.
struct PackRun {
    const char *destination;
    FILE *update;
    TR_CustomPass pass;
    TR_InstMode mode;
    const char *suiteName;
    SourceTracker source;
    // The Mkdir folders a removal gathers, each with the package whose
    // operation named it.
    std::vector<std::pair<std::string, TR_InstPackage *>> removedDirs;
    // Remove all: the packages taken up, by name, whatever the states of
    // the suite that holds them. After the tree, the packages its suites
    // listed are left out, and each other one runs under the first suite of
    // the description that lists it.
    const std::unordered_set<std::string> *named = nullptr;
    const std::unordered_set<const TR_InstPackage *> *listed = nullptr;
    const std::unordered_map<const TR_InstPackage *, const char *> *suiteOf = nullptr;

    bool Removal() const { return mode == TR_INST_DELETE_MODE; }
    bool InitPass() const { return pass == TR_CUSTOM_INIT; }
};

int RunFunction(PackRun &run, TR_InstPackage *package, TR_InstOper *oper)
{
    // Fresh copies per call: the module may call the accessors whose static
    // texts these come from.
    std::string rootDest = OrEmpty(TR_instGetRootDestinationDirectory());
    std::string commonDest = OrEmpty(TR_instGetCommonDestinationDirectory());
    std::string dest = run.destination;
    std::string from = run.source.Current();
    std::string data = OrEmpty(oper->uOper.trFunction.pArgument);
    std::string packageName = OrEmpty(package->pName);
    std::string suiteName = OrEmpty(run.suiteName);

    TR_CustomData custom;
    custom.pTls = TR_instGetMainTopLevelShell();
    // What the installer wrote comes first, what the module writes then.
    if (run.update != nullptr)
        std::fflush(run.update);
    custom.fpUpdate = trinst::ModuleStreamFor(run.update);
    custom.fpLog = nullptr;
    custom.pRootDest = rootDest.data();
    custom.pCommonDest = commonDest.data();
    custom.pDest = dest.data();
    custom.pFrom = from.data();
    custom.pData = data.data();
    custom.pPackageName = packageName.data();
    // A removal always names a suite: the empty name for a package that no
    // suite lists any more.
    custom.pSuiteName = run.suiteName != nullptr || run.Removal() ? suiteName.data() : nullptr;
    custom.iDelete = run.Removal() ? TR_INST_DELETE_MODE : TR_INST_INSTALL_MODE;
    custom.iSize = 0;
    custom.trPass = run.pass;
    int result = TR_instCustomFunction(&oper->uOper.trFunction, &custom, run.update);
    trinst::AfterModuleCall(custom.fpUpdate, run.update);
    return result != 0 ? 1 : 0;
}

int RunUntar(PackRun &run, TR_InstOper *oper, const std::string &extractDir)
{
    TR_InstTar *tar = &oper->uOper.trUntar.trTar;
    // An entry that stays fails the removal (its error line is written).
    if (run.Removal())
        return DeleteUntar(tar, extractDir.c_str(), run.update);
    int compressed = oper->iType == TR_OPER_UNTARZ || oper->iType == TR_OPER_UNTARZ2;
    return TR_instUntar(tar, run.source.Current().c_str(), extractDir.c_str(), oper->iSize,
                        compressed, run.update, run.mode);
}

int RunUntar2(PackRun &run, TR_InstOper *oper)
{
    std::unique_ptr<std::string> dir = ExtractionDirectory(oper->uOper.trUntar.pTargetDir);
    if (dir == nullptr) {
        // No root destination to extract into.
        if (run.Removal())
            return 0;
        TR_instSendUpdate(run.update, "-1 Untar invalid parameters\n");
        return 1;
    }
    return RunUntar(run, oper, *dir);
}

int RunCopy(PackRun &run, TR_InstOper *oper)
{
    TR_InstCopyOper *copy = &oper->uOper.trCopy;
    const char *target = copy->pDestFile != nullptr ? copy->pDestFile : copy->pSource;
    CText path = UnderDestination(run.destination, target);
    return TR_instCopyFile(copy->pSource, path.get(), copy->iMode, oper->iSize, run.update,
                           run.mode);
}

// A CopyZ file is copied unchanged; only its removal counts.
int RunCopyZ(PackRun &run, TR_InstOper *oper, bool *failed)
{
    TR_InstCopyOper *copy = &oper->uOper.trCopy;
    CText path = UnderDestination(run.destination, copy->pSource);
    if (run.Removal())
        return TR_instUncompress(copy->pSource, path.get(), copy->iMode, oper->iSize,
                                 run.update, run.mode);
    if (TR_instCopyFile(copy->pSource, path.get(), copy->iMode, oper->iSize, run.update,
                        run.mode) != 0)
        *failed = true;
    return 0;
}

int RunMkdir(PackRun &run, TR_InstPackage *package, TR_InstOper *oper)
{
    TR_InstMkdirOper *mkdir = &oper->uOper.trMkdir;
    if (run.Removal()) {
        if (run.removedDirs.size() >= TR_MAX_REMOVED_DIRS)
            std::puts("Can't remove all dirs, list too large");
        else
            run.removedDirs.emplace_back(OrEmpty(mkdir->pDir), package);
        return 0;
    }
    CText path = UnderDestination(run.destination, mkdir->pDir);
    return TR_instMkdir(path.get(), mkdir->iMode, run.update);
}

int RunLink(PackRun &run, TR_InstOper *oper)
{
    TR_InstLinkOper *link = &oper->uOper.trLink;
    CText dir = UnderDestination(run.destination, link->pDir);
    if (oper->iType == TR_OPER_HARDLINK)
        return TR_instHardlink(dir.get(), link->pLinkTarget, link->pLinkName, oper->iSize,
                               run.update, run.mode);
    return TR_instSoftlink(dir.get(), link->pLinkTarget, link->pLinkName, oper->iSize,
                           run.update, run.mode);
}

// Registry commands never count in the status; a failed one still marks its
// package as not installed.
int RunRegistry(PackRun &run, TR_InstOper *oper, bool *failed)
{
    if (run.Removal())
        return 0;
    int result = 0;
    if (oper->iType == TR_OPER_REGDATA) {
        if (run.pass == TR_CUSTOM_REGISTRY) {
            TR_InstRegDataOper *reg = &oper->uOper.trRegData;
            result = TR_instRegData(run.destination, reg->pRootKey, reg->pKeyName,
                                    reg->pKeyValue, reg->pValue, run.update);
        }
    } else {
        std::string commonDest = OrEmpty(TR_instGetCommonDestinationDirectory());
        result = TR_instSelfReg(commonDest.c_str(), run.destination, oper->uOper.trSelfReg.pFile,
                                run.update, run.pass);
    }
    if (result != 0)
        *failed = true;
    return 0;
}

// Result of one operation to OR into the status; *unknown is set for a type
// the executor does not know, *failed when an operation whose result does
// not count failed all the same.
int RunOperation(PackRun &run, TR_InstPackage *package, TR_InstOper *oper, bool *unknown,
                 bool *failed)
{
    switch (oper->iType) {
    case TR_OPER_FUNCTION:
        return RunFunction(run, package, oper);
    case TR_OPER_SHORTCUT:
        return 0;
    case TR_OPER_REGDATA:
    case TR_OPER_SELFREG:
        return RunRegistry(run, oper, failed);
    case TR_OPER_COPY:
    case TR_OPER_COPYZ:
    case TR_OPER_UNTAR:
    case TR_OPER_UNTARZ:
    case TR_OPER_UNTAR2:
    case TR_OPER_UNTARZ2:
    case TR_OPER_MKDIR:
    case TR_OPER_HARDLINK:
    case TR_OPER_SOFTLINK:
        break;
    default:
        std::fprintf(stderr, "Error:Undefined operation %d\n", oper->iType);
        *unknown = true;
        return 1;
    }
    // The file operations act in the TR_CUSTOM_INIT pass only.
    if (!run.InitPass())
        return 0;
    switch (oper->iType) {
    case TR_OPER_COPY:
        return RunCopy(run, oper);
    case TR_OPER_COPYZ:
        return RunCopyZ(run, oper, failed);
    case TR_OPER_UNTAR:
    case TR_OPER_UNTARZ:
        return RunUntar(run, oper, run.destination);
    case TR_OPER_UNTAR2:
    case TR_OPER_UNTARZ2:
        return RunUntar2(run, oper);
    case TR_OPER_MKDIR:
        return RunMkdir(run, package, oper);
    default:
        return RunLink(run, oper);
    }
}

// Removes the gathered directories, last gathered first, so that a
// directory goes before its parent; one that still holds files stays. One
// that stays for any other reason (or a link of another user in its way)
// fails the package that made it: 1.
int RemoveDirectories(PackRun &run)
{
    int result = 0;
    for (auto dir = run.removedDirs.rbegin(); dir != run.removedDirs.rend(); ++dir) {
        CText path = UnderDestination(run.destination, dir->first.c_str());
        if (path == nullptr) {
            TR_instSendUpdate(run.update, "-1 Internal error while deleting directories\n");
            continue;
        }
        trinst::RemovalOutcome outcome = trinst::RemovePath(path.get(), run.destination, true);
        TR_instSendUpdate(run.update, "+1 %s\n", path.get());
        trinst::ReportRemoval(run.update, path.get(), outcome);
        if (outcome.removal == trinst::Removal::Failed) {
            trinst::NotePackageRun(dir->second, run.mode, run.pass, true);
            result = 1;
        }
    }
    return result;
}

bool TakesUp(const PackRun &run, const TR_InstPackage *package)
{
    if (run.named != nullptr)
        return package->pName != nullptr && run.named->count(package->pName) != 0 &&
               (run.listed == nullptr || run.listed->count(package) == 0);
    // A package a selected suite still uses is never removed; an installed
    // one is never installed again.
    if (run.Removal())
        return package->iInUse == 0;
    return package->iInstalled != 1;
}

// The walk of a remove all: it takes up in every suite of the tree the
// packages the history names, and notes what those suites list.
struct RemoveAllWalk {
    const std::unordered_set<std::string> &named;
    std::unordered_set<const TR_InstPackage *> listed;
};

int RunPackages(PackRun &run, TR_InstPackageNode *nodes);

// TR_instInstallPackList; with named, the packages of that name only,
// whatever their use.
int RunPackList(TR_InstPackageNode *nodes, const char *sourceDirectory, const char *destination,
                FILE *update, TR_CustomPass pass, TR_InstMode mode, const char *suiteName,
                const std::unordered_set<std::string> *named)
{
    if (nodes == nullptr || destination == nullptr || *destination == '\0')
        return -1;
    PackRun run{destination, update, pass, mode, suiteName, SourceTracker(sourceDirectory), {}};
    run.named = named;
    return RunPackages(run, nodes);
}

int InstallSuite(TR_instCDinst *setup, TR_InstConfigList *config, const char *destination,
                 FILE *update, TR_CustomPass pass, TR_InstMode mode, RemoveAllWalk *all)
{
    TR_InstSuiteData *data = config->pKindData.pSuiteData;
    TR_InstSuiteList *suite = data != nullptr ? data->pSuite : nullptr;
    if (suite == nullptr) {
        std::fputs("Error: invalid input to function TR_instInstallConfig\n", stderr);
        return 1;
    }
    int result = 0;
    bool touched = false;
    if (all != nullptr)
        touched = true;  // whole or not, whatever its states
    else if (mode == TR_INST_INSTALL_MODE)
        touched = suite->iInstalled == 0 && config->trSelected == 1;
    else if (mode == TR_INST_DELETE_MODE)
        touched = suite->iInstalled == 1 && config->trSelected == 0;
    // A suite without packages has nothing to install or remove.
    if (touched && suite->pPackageList != nullptr) {
        if (all != nullptr)
            for (TR_InstPackageNode *node = suite->pPackageList; node != nullptr;
                 node = node->pNext)
                all->listed.insert(node->pPackage);
        std::string source = SourceDirectory(setup);
        result = RunPackList(suite->pPackageList, source.c_str(), destination, update, pass, mode,
                             suite->pName, all != nullptr ? &all->named : nullptr);
    }
    // The run starts the history file afresh, so every suite that stays or
    // comes selected is recorded, in the removal and the install pass alike;
    // remove all starts none.
    if (all == nullptr && pass == TR_CUSTOM_INIT && config->trSelected == 1)
        TR_UpdateHistoryFile(destination, suite);
    return result;
}

// TR_instInstallConfig; with all, the walk of a remove all.
int WalkConfig(TR_instCDinst *setup, TR_InstConfigList *config, const char *destination,
               FILE *update, TR_CustomPass pass, TR_InstMode mode, RemoveAllWalk *all)
{
    if (config == nullptr || destination == nullptr) {
        std::fputs("Error: invalid input to function TR_instInstallConfig\n", stderr);
        return 1;
    }
    if (config->iType == TR_CONFIG_SUITE)
        return InstallSuite(setup, config, destination, update, pass, mode, all);
    if (config->iType != TR_CONFIG_CUSDLG) {
        std::fputs("Error: can only install a suite or a custom list of suites\n", stderr);
        return 1;
    }
    int result = 0;
    const int *ids = config->pKindData.pDlgData != nullptr
                         ? config->pKindData.pDlgData->iChildIds : nullptr;
    for (int i = 0; ids != nullptr && i < TR_CUSDLG_MAX_CHILDREN && ids[i] > 0; i++) {
        // Children are walked only downwards in id, so a hand-made tree that
        // lists a configuration below itself still ends.
        if (ids[i] <= config->iId) {
            std::fprintf(stderr, "Error: config id %d must be greater than %d\n", ids[i],
                         config->iId);
            result |= 1;
            continue;
        }
        result |= WalkConfig(setup, TR_instGetConfigFromId(setup, ids[i]), destination, update,
                             pass, mode, all);
    }
    return result;
}

}  // namespace

extern "C" {

int TR_instInstallConfig(TR_instCDinst *setup, TR_InstConfigList *config,
                         const char *destination, FILE *update, TR_CustomPass pass,
                         TR_InstMode mode)
{
    return WalkConfig(setup, config, destination, update, pass, mode, nullptr);
}

int TR_instInstallPackList(TR_InstPackageNode *nodes, const char *sourceDirectory,
                           const char *destination, FILE *update, TR_CustomPass pass,
                           TR_InstMode mode, const char *suiteName)
{
    return RunPackList(nodes, sourceDirectory, destination, update, pass, mode, suiteName,
                       nullptr);
}

}  // extern "C"

namespace trinst {

int RemoveNamedPackages(TR_instCDinst *setup, TR_InstConfigList *config,
                        const std::unordered_set<std::string> &named, const char *destination,
                        FILE *update, TR_CustomPass pass)
{
    if (setup == nullptr || destination == nullptr || *destination == '\0')
        return -1;
    RemoveAllWalk all{named, {}};
    int result = WalkConfig(setup, config, destination, update, pass, TR_INST_DELETE_MODE, &all);
    // What no suite of the tree listed (a newer medium moved or dropped its
    // suite), in the description's order.
    std::unordered_map<const TR_InstPackage *, const char *> suiteOf;
    for (TR_InstSuiteList *suite = setup->pSuiteList; suite != nullptr; suite = suite->pNext)
        for (TR_InstPackageNode *node = suite->pPackageList; node != nullptr; node = node->pNext)
            suiteOf.emplace(node->pPackage, suite->pName);
    std::string source = SourceDirectory(setup);
    PackRun run{destination, update, pass, TR_INST_DELETE_MODE, nullptr,
                SourceTracker(source.c_str()), {}};
    run.named = &named;
    run.listed = &all.listed;
    run.suiteOf = &suiteOf;
    return result | RunPackages(run, setup->pPackageList);
}

}  // namespace trinst

namespace {

int RunPackages(PackRun &run, TR_InstPackageNode *nodes)
{
    const TR_CustomPass pass = run.pass;
    int result = 0;
    for (TR_InstPackageNode *node = nodes; node != nullptr; node = node->pNext) {
        TR_InstPackage *package = node->pPackage;
        if (package == nullptr || !TakesUp(run, package))
            continue;
        if (run.suiteOf != nullptr) {
            auto suite = run.suiteOf->find(package);
            run.suiteName = suite != run.suiteOf->end() ? suite->second : nullptr;
        }
        if (package->iLastPass < pass) {
            // A package failed when one of its operations failed or reported
            // a failure (an error line, a source skipped), counted or not.
            // A module's failure is its return value alone: its lines are on
            // a stream of its own, and a source skipped in its call (the
            // exported question) was its choice.
            unsigned long errorLines = TR_instErrorLinesSent();
            bool failed = false;
            for (TR_InstOper *oper = package->pOperList; oper != nullptr; oper = oper->pNext) {
                DispatchPendingEvents();
                bool unknown = false;
                int skipped = trinst::skippedSourcesSoFar();
                int status = RunOperation(run, package, oper, &unknown, &failed);
                result |= status;
                if (status != 0 || (oper->iType != TR_OPER_FUNCTION &&
                                    trinst::skippedSourcesSoFar() != skipped))
                    failed = true;
                if (unknown)
                    return 1;
            }
            failed = failed || TR_instErrorLinesSent() != errorLines;
            trinst::NotePackageRun(package, run.mode, pass, failed);
        }
        package->iLastPass = pass;
    }
    if (run.InitPass() && run.Removal())
        result |= RemoveDirectories(run);
    return result;
}

}  // namespace
