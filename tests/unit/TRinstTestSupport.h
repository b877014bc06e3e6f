// Helpers of the engine's unit tests over test_util.h: hand-built records
// and the fixture modules.
#ifndef TRINSTTESTSUPPORT_H
#define TRINSTTESTSUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "TRcfunc.h"
#include "TRinstRecords.h"
#include "test_util.h"

namespace trtest {

using trinst_test::ScratchDir;
using trinst_test::readFile;

// Returns the path it wrote, so a call can stand wherever that path is needed next.
inline std::string writeFile(const std::string &path, const std::string &content)
{
    trinst_test::writeFile(path, content);
    return path;
}

inline std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again: "aa" with "a" replaced by "aa" gives "aaaa" and then stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The fixture module built from tests/fixtures/modules/<name>.c.
inline std::string fixtureModule(const std::string &name)
{
    // The path is built from the TRINST_FIXTURE_BUILD_DIR macro alone; nothing here checks that
    // the module has been built.
    return std::string(TRINST_FIXTURE_BUILD_DIR) + "/modules/" + name + ".so";
}

// A medium folder: <dir>/SetupFiles holding links to the named modules.
inline void linkModules(const std::string &dir, std::initializer_list<const char *> modules)
{
    std::string setupFiles = dir + "/SetupFiles";
    // The results of mkdir and symlink are not checked, so an existing SetupFiles folder is reused
    // and an existing link of the same name stays as it was.
    mkdir(setupFiles.c_str(), 0755);
    for (const char *m : modules)
        symlink(fixtureModule(m).c_str(), (setupFiles + "/" + m + ".so").c_str());
}

// Hand-built records, for the units that read them without the parser.
inline TR_instCDinst *newSetup()
{
    // calloc zeroes every field, so all lists start empty with null tails; the two flags set next
    // are the only nonzero fields. The caller owns the record.
    auto *s = static_cast<TR_instCDinst *>(std::calloc(1, sizeof(TR_instCDinst)));
    s->bChestRC = 1;
    s->bDisplayLog = 1;
    return s;
}

inline TR_InstPackage *addPackage(TR_instCDinst *setup, const char *name)
{
    auto *p = static_cast<TR_InstPackage *>(std::calloc(1, sizeof(TR_InstPackage)));
    // A null name stays null instead of being passed to strdup.
    p->pName = name ? strdup(name) : nullptr;
    // The append helper keeps both head and tail, so packages stay in the order of the calls.
    TR_instAppendPackageNode(&setup->pPackageList, &setup->pPackageTail, p);
    return p;
}

inline TR_InstSuiteList *addSuite(TR_instCDinst *setup, const char *name,
                                  std::initializer_list<TR_InstPackage *> packages)
{
    auto *s = static_cast<TR_InstSuiteList *>(std::calloc(1, sizeof(TR_InstSuiteList)));
    s->pName = name ? strdup(name) : nullptr;
    // Packages join the suite in the order they are listed.
    for (TR_InstPackage *p : packages)
        TR_instAddPackage2Suite(s, p);
    // The head is set only for the first suite; each later suite is chained after the current
    // tail.
    if (setup->pSuiteTail)
        setup->pSuiteTail->pNext = s;
    else
        setup->pSuiteList = s;
    setup->pSuiteTail = s;
    return s;
}

inline TR_InstConfigList *addDialog(TR_instCDinst *setup, int id, int type, int selected,
                                    int installed, std::initializer_list<int> children)
{
    auto *c = static_cast<TR_InstConfigList *>(std::calloc(1, sizeof(TR_InstConfigList)));
    c->iId = id;
    c->iType = type;
    c->trSelected = selected;
    c->trInstalled = installed;
    auto *dlg = static_cast<TR_InstDlgData *>(std::calloc(1, sizeof(TR_InstDlgData)));
    // The main dialog gets TR_MAINDLG_MAX_CHILDREN slots and every other type gets
    // TR_CUSDLG_MAX_CHILDREN. Children beyond that count are dropped, and unused slots stay 0 from
    // calloc.
    int slots = type == TR_CONFIG_MAINDLG ? TR_MAINDLG_MAX_CHILDREN : TR_CUSDLG_MAX_CHILDREN;
    dlg->iChildIds = static_cast<int *>(std::calloc(slots, sizeof(int)));
    int i = 0;
    for (int child : children)
        if (i < slots)
            dlg->iChildIds[i++] = child;
    c->pKindData.pDlgData = dlg;
    TR_instAppendConfig(setup, c);
    return c;
}

inline TR_InstConfigList *addSuiteConfig(TR_instCDinst *setup, int id, TR_InstSuiteList *suite,
                                         int selected, int installed)
{
    auto *c = static_cast<TR_InstConfigList *>(std::calloc(1, sizeof(TR_InstConfigList)));
    c->iId = id;
    c->iType = TR_CONFIG_SUITE;
    c->trSelected = selected;
    c->trInstalled = installed;
    // The config points at the given suite record and does not copy it.
    auto *data = static_cast<TR_InstSuiteData *>(std::calloc(1, sizeof(TR_InstSuiteData)));
    data->pSuite = suite;
    c->pKindData.pSuiteData = data;
    TR_instAppendConfig(setup, c);
    return c;
}

// An operation of the given type appended to the package, with its size.
inline TR_InstOper *addOper(TR_InstPackage *package, int type, int size)
{
    auto *op = static_cast<TR_InstOper *>(std::calloc(1, sizeof(TR_InstOper)));
    op->iType = type;
    op->iSize = size;
    TR_instAppendOper(package, op);
    return op;
}

inline TR_InstOper *addUntar(TR_InstPackage *package, int archiveSize, std::initializer_list<int> sizes)
{
    TR_InstOper *op = addOper(package, TR_OPER_UNTAR, archiveSize);
    TR_InstTar &tar = op->uOper.trUntar.trTar;
    // Both arrays have 100 entries. iCount starts at 0 from calloc and counts the entries; each
    // entry gets the name "entry" and its listed size.
    tar.piSizes = static_cast<int *>(std::calloc(100, sizeof(int)));
    tar.ppFiles = static_cast<char **>(std::calloc(100, sizeof(char *)));
    for (int s : sizes) {
        tar.ppFiles[tar.iCount] = strdup("entry");
        tar.piSizes[tar.iCount++] = s;
    }
    return op;
}

inline TR_InstOper *addFunction(TR_InstPackage *package, const char *function, const char *module,
                                const char *argument)
{
    // A function operation is given a size of 1; the three strings are duplicated, so the caller
    // keeps its own.
    TR_InstOper *op = addOper(package, TR_OPER_FUNCTION, 1);
    op->uOper.trFunction.pFunction = strdup(function);
    op->uOper.trFunction.pModule = strdup(module);
    op->uOper.trFunction.pArgument = strdup(argument);
    return op;
}

}  // namespace trtest

#endif
