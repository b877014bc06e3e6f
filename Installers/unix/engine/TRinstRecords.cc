// The records of a parsed setup description: lookups, appends, frees and
// the one tree query that lives with them. Exported for custom-action
// modules, which receive the root record.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "TRcfunc.h"
#include "TRinstLasting.h"
#include "TRinstRecords.h"

namespace {

// The first configuration of each id in one record's list, beside the
// records so that their layout stays as modules read it. Every walk looks
// its children up by id; with the list alone a walk over a large tree took
// time in the square of its size. Lists only ever grow at their tail
// (the parser, TR_instAppendConfig), so the index follows them from the
// tail it has seen; a different record or list head rebuilds it, and the
// frees here drop it before any record it points to goes.
struct ConfigIndex {
    const TR_instCDinst *setup = nullptr;
    const TR_InstConfigList *head = nullptr;
    TR_InstConfigList *tail = nullptr;
    std::unordered_map<int, TR_InstConfigList *> first;

    void drop()
    {
        setup = nullptr;
        head = nullptr;
        tail = nullptr;
    }

    void add(TR_InstConfigList *from)
    {
        for (TR_InstConfigList *c = from; c; c = c->pNext) {
            first.emplace(c->iId, c);
            tail = c;
        }
    }

    // Brings the index up to the record's list; false when memory ran out
    // (the index is dropped then and lookups walk the list).
    bool follow(const TR_instCDinst *record)
    {
        try {
            if (setup != record || head != record->pConfigList) {
                drop();
                first.clear();
                add(record->pConfigList);
                setup = record;
                head = record->pConfigList;
            } else if (tail && tail->pNext) {
                add(tail->pNext);
            }
            return true;
        } catch (const std::bad_alloc &) {
            drop();
            return false;
        }
    }
};

trinst::Lasting<ConfigIndex> configIndexStore;
ConfigIndex &configIndex = *configIndexStore;

TR_InstConfigList *findConfig(int id)
{
    auto found = configIndex.first.find(id);
    return found == configIndex.first.end() ? nullptr : found->second;
}

TR_InstConfigList *walkToConfig(const TR_instCDinst *setup, int id)
{
    for (TR_InstConfigList *c = setup->pConfigList; c; c = c->pNext)
        if (c->iId == id)
            return c;
    return nullptr;
}

void closeModule(TR_InstOper *oper)
{
    if (oper->iType != TR_OPER_FUNCTION || !oper->uOper.trFunction.pHandle)
        return;
    dlclose(oper->uOper.trFunction.pHandle);
    oper->uOper.trFunction.pHandle = nullptr;
    oper->uOper.trFunction.pfnFunction = nullptr;
}

// Every handle the record's operations hold. The modules stay mapped (they
// were loaded to stay): their unload code runs at the process's end.
void closeModules(TR_instCDinst *setup)
{
    for (TR_InstPackageNode *n = setup->pPackageList; n; n = n->pNext)
        for (TR_InstOper *oper = n->pPackage ? n->pPackage->pOperList : nullptr; oper;
             oper = oper->pNext)
            closeModule(oper);
}

}  // namespace

extern "C" {

TR_InstConfigList *TR_instGetConfigFromId(TR_instCDinst *setup, int id)
{
    if (!setup)
        return nullptr;
    if (!configIndex.follow(setup))
        return walkToConfig(setup, id);
    TR_InstConfigList *config = findConfig(id);
    // An id changed in place (a module may write the records) makes the
    // index stale: build it again.
    if (config && config->iId != id) {
        configIndex.drop();
        return TR_instGetConfigFromId(setup, id);
    }
    return config;
}

TR_InstSuiteList *TR_instGetSuiteFromName(TR_instCDinst *setup, const char *name)
{
    if (!setup || !name)
        return nullptr;
    for (TR_InstSuiteList *s = setup->pSuiteList; s; s = s->pNext)
        if (s->pName && std::strcmp(s->pName, name) == 0)
            return s;
    return nullptr;
}

TR_InstPackage *TR_instGetPackageFromName(TR_instCDinst *setup, const char *name)
{
    if (!setup || !name)
        return nullptr;
    for (TR_InstPackageNode *n = setup->pPackageList; n; n = n->pNext)
        if (n->pPackage && n->pPackage->pName && std::strcmp(n->pPackage->pName, name) == 0)
            return n->pPackage;
    return nullptr;
}

int TR_instAppendPackageNode(TR_InstPackageNode **head, TR_InstPackageNode **tail,
                             TR_InstPackage *package)
{
    auto *node = static_cast<TR_InstPackageNode *>(std::calloc(1, sizeof(TR_InstPackageNode)));
    if (!node)
        return -1;
    node->pPackage = package;
    if (*tail)
        (*tail)->pNext = node;
    else
        *head = node;
    *tail = node;
    return 0;
}

void TR_instAddPackage2Suite(TR_InstSuiteList *suite, TR_InstPackage *package)
{
    if (!suite) {
        std::fputs("Error: adding package to suite\n", stderr);
        return;
    }
    if (!package)
        return;
    if (TR_instAppendPackageNode(&suite->pPackageList, &suite->pPackageTail, package) != 0)
        std::fputs("Out of memory\n", stderr);
}

void TR_instAppendOper(TR_InstPackage *package, TR_InstOper *oper)
{
    oper->pNext = nullptr;
    if (package->pOperTail)
        package->pOperTail->pNext = oper;
    else
        package->pOperList = oper;
    package->pOperTail = oper;
}

TR_InstOper *newOper(TR_instCDinst *setup)
{
    if (!setup || !setup->pPackageTail || !setup->pPackageTail->pPackage)
        return nullptr;
    auto *oper = static_cast<TR_InstOper *>(std::calloc(1, sizeof(TR_InstOper)));
    if (!oper)
        return nullptr;
    TR_instAppendOper(setup->pPackageTail->pPackage, oper);
    return oper;
}

void TR_instAppendConfig(TR_instCDinst *setup, TR_InstConfigList *config)
{
    config->pNext = nullptr;
    if (!setup->pConfigList) {
        setup->pConfigList = config;
        return;
    }
    // The index knows the last configuration; without it, walk there.
    TR_InstConfigList *last = configIndex.follow(setup) ? configIndex.tail : setup->pConfigList;
    while (last->pNext)
        last = last->pNext;
    last->pNext = config;
}

int TR_instIsAllConfigSelected(TR_InstConfigList *config, int checkSelf)
{
    if (!config || config->iType != TR_CONFIG_CUSDLG)
        return 1;
    if (checkSelf && config->trSelected == 0)
        return 0;
    const int *ids = config->pKindData.pDlgData ? config->pKindData.pDlgData->iChildIds : nullptr;
    int all = 1;
    // Every child is visited, no early exit: the answer is the AND of all.
    for (int i = 0; ids && i < TR_CUSDLG_MAX_CHILDREN && ids[i] > 0; ++i) {
        TR_InstConfigList *child = TR_instGetConfigFromId(CDInstPtr, ids[i]);
        if (child && !TR_instIsAllConfigSelected(child, 1))
            all = 0;
    }
    return all;
}

void TR_instFreeConfig(TR_InstConfigList *config)
{
    if (!config)
        return;
    configIndex.drop();
    if (config->pIcon) {
        std::free(config->pIcon->pLibrary);
        std::free(config->pIcon->pSymbol);
        std::free(config->pIcon);
    }
    if (config->iType == TR_CONFIG_SUITE) {
        if (TR_InstSuiteData *data = config->pKindData.pSuiteData) {
            std::free(data->pDescription);
            std::free(data);
        }
    } else if (TR_InstDlgData *data = config->pKindData.pDlgData) {
        std::free(data->pTitle);
        std::free(data->pDescription);
        std::free(data->iChildIds);
        std::free(data);
    }
    std::free(config);
}

void TR_instFreePackageNodes(TR_InstPackageNode *node)
{
    while (node) {
        TR_InstPackageNode *next = node->pNext;
        std::free(node);
        node = next;
    }
}

void TR_instFreeSuite(TR_InstSuiteList *suite)
{
    if (!suite)
        return;
    std::free(suite->pName);
    TR_instFreePackageNodes(suite->pPackageList);
    std::free(suite);
}

void TR_instFreeOper(TR_InstOper *oper)
{
    if (!oper)
        return;
    switch (oper->iType) {
    case TR_OPER_COPY:
    case TR_OPER_COPYZ:
        std::free(oper->uOper.trCopy.pSource);
        std::free(oper->uOper.trCopy.pDestFile);
        break;
    case TR_OPER_UNTAR:
    case TR_OPER_UNTARZ:
    case TR_OPER_UNTAR2:
    case TR_OPER_UNTARZ2: {
        TR_InstTar &tar = oper->uOper.trUntar.trTar;
        for (int i = 0; tar.ppFiles && i < tar.iCount; ++i)
            std::free(tar.ppFiles[i]);
        std::free(tar.ppFiles);
        std::free(tar.piSizes);
        std::free(tar.pTarFile);
        if (oper->iType == TR_OPER_UNTAR2 || oper->iType == TR_OPER_UNTARZ2)
            std::free(oper->uOper.trUntar.pTargetDir);
        break;
    }
    case TR_OPER_MKDIR:
        std::free(oper->uOper.trMkdir.pDir);
        break;
    case TR_OPER_HARDLINK:
    case TR_OPER_SOFTLINK:
        std::free(oper->uOper.trLink.pDir);
        std::free(oper->uOper.trLink.pLinkTarget);
        std::free(oper->uOper.trLink.pLinkName);
        break;
    case TR_OPER_FUNCTION:
        closeModule(oper);
        std::free(oper->uOper.trFunction.pFunction);
        std::free(oper->uOper.trFunction.pModule);
        std::free(oper->uOper.trFunction.pArgument);
        break;
    case TR_OPER_SHORTCUT:
        std::free(oper->uOper.trShortcut.pArg1);
        std::free(oper->uOper.trShortcut.pArg2);
        std::free(oper->uOper.trShortcut.pArg3);
        std::free(oper->uOper.trShortcut.pArg4);
        break;
    case TR_OPER_REGDATA:
        std::free(oper->uOper.trRegData.pRootKey);
        std::free(oper->uOper.trRegData.pKeyName);
        std::free(oper->uOper.trRegData.pKeyValue);
        std::free(oper->uOper.trRegData.pValue);
        break;
    case TR_OPER_SELFREG:
        std::free(oper->uOper.trSelfReg.pFile);
        break;
    default:
        break;
    }
    std::free(oper);
}

void TR_instFreePackage(TR_InstPackage *package)
{
    if (!package)
        return;
    std::free(package->pName);
    std::free(package->pDescription);
    for (TR_InstOper *oper = package->pOperList; oper;) {
        TR_InstOper *next = oper->pNext;
        TR_instFreeOper(oper);
        oper = next;
    }
    std::free(package);
}

void TR_instFreeCDinst(TR_instCDinst *setup)
{
    if (!setup)
        return;
    closeModules(setup);
    configIndex.drop();
    for (TR_InstConfigList *c = setup->pConfigList; c;) {
        TR_InstConfigList *next = c->pNext;
        TR_instFreeConfig(c);
        c = next;
    }
    for (TR_InstSuiteList *s = setup->pSuiteList; s;) {
        TR_InstSuiteList *next = s->pNext;
        TR_instFreeSuite(s);
        s = next;
    }
    for (TR_InstPackageNode *n = setup->pPackageList; n;) {
        TR_InstPackageNode *next = n->pNext;
        TR_instFreePackage(n->pPackage);
        std::free(n);
        n = next;
    }
    std::free(setup->pSourceDirectory);
    std::free(setup->pInstallDirectory);
    std::free(setup->pProductName);
    std::free(setup->pProductVersion);
    std::free(setup->pProductDirectory);
    std::free(setup->pCdinstFile);
    std::free(setup->pLogFile);
    std::free(setup->pHistoryFile);
    std::free(setup);
}

}  // extern "C"
