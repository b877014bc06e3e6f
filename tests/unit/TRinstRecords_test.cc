// The records: lookups take the first match, appends keep file order,
// frees release everything (the sanitizer build checks for leaks), and the
// custom dialog's "nothing below is deselected" query.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TRcfunc.h"
#include "TRinstModule.h"
#include "TRinstTestSupport.h"
#include "free_probe.h"

using namespace trtest;

namespace {

struct Records : ::testing::Test {
    TR_instCDinst *setup = newSetup();
    void TearDown() override
    {
        CDInstPtr = nullptr;
        TR_instFreeCDinst(setup);
    }
};

TEST_F(Records, LookupsTakeTheFirstMatchAndRefuseNull)
{
    TR_InstPackage *first = addPackage(setup, "core");
    addPackage(setup, nullptr);
    TR_InstPackage *second = addPackage(setup, "core");
    TR_InstSuiteList *base = addSuite(setup, "Base", {first});
    addSuite(setup, "Base", {second});
    TR_InstConfigList *one = addDialog(setup, 5, TR_CONFIG_CUSDLG, 1, 0, {});
    addDialog(setup, 5, TR_CONFIG_MAINDLG, 0, 0, {});

    EXPECT_EQ(first, TR_instGetPackageFromName(setup, "core"));
    EXPECT_EQ(base, TR_instGetSuiteFromName(setup, "Base"));
    EXPECT_EQ(one, TR_instGetConfigFromId(setup, 5));
    // Exact, case-sensitive names; an element without a name never matches.
    EXPECT_EQ(nullptr, TR_instGetPackageFromName(setup, "Core"));
    EXPECT_EQ(nullptr, TR_instGetPackageFromName(setup, ""));
    EXPECT_EQ(nullptr, TR_instGetSuiteFromName(setup, "base"));
    EXPECT_EQ(nullptr, TR_instGetConfigFromId(setup, 6));
    EXPECT_EQ(nullptr, TR_instGetPackageFromName(nullptr, "core"));
    EXPECT_EQ(nullptr, TR_instGetPackageFromName(setup, nullptr));
    EXPECT_EQ(nullptr, TR_instGetSuiteFromName(nullptr, "Base"));
    EXPECT_EQ(nullptr, TR_instGetSuiteFromName(setup, nullptr));
    EXPECT_EQ(nullptr, TR_instGetConfigFromId(nullptr, 5));
}

// Lookups by id answer from an index of the records unit: it must follow
// every way the list grows and never answer from a record that is gone.
TEST_F(Records, LookupByIdFollowsTheList)
{
    TR_InstConfigList *five = addDialog(setup, 5, TR_CONFIG_CUSDLG, 1, 0, {});
    EXPECT_EQ(five, TR_instGetConfigFromId(setup, 5));
    TR_InstConfigList *six = addDialog(setup, 6, TR_CONFIG_CUSDLG, 1, 0, {});
    TR_InstConfigList *again = addDialog(setup, 5, TR_CONFIG_MAINDLG, 0, 0, {});
    EXPECT_EQ(six, TR_instGetConfigFromId(setup, 6));
    EXPECT_EQ(five, TR_instGetConfigFromId(setup, 5));  // still the first of its id
    // Linked behind the last one directly, as a module may do.
    auto *seven = static_cast<TR_InstConfigList *>(std::calloc(1, sizeof(TR_InstConfigList)));
    seven->iId = 7;
    seven->iType = TR_CONFIG_SUITE;
    again->pNext = seven;
    EXPECT_EQ(seven, TR_instGetConfigFromId(setup, 7));
    EXPECT_EQ(nullptr, TR_instGetConfigFromId(setup, 8));
    // Never a configuration whose id is no longer the one asked for.
    six->iId = 9;
    EXPECT_EQ(nullptr, TR_instGetConfigFromId(setup, 6));
    EXPECT_EQ(six, TR_instGetConfigFromId(setup, 9));

    // Another record, then one made again after a free (maybe at the same
    // address): each answers with its own configurations.
    TR_instCDinst *other = newSetup();
    TR_InstConfigList *otherFive = addDialog(other, 5, TR_CONFIG_CUSDLG, 1, 0, {});
    EXPECT_EQ(otherFive, TR_instGetConfigFromId(other, 5));
    EXPECT_EQ(five, TR_instGetConfigFromId(setup, 5));
    TR_instFreeCDinst(other);
    other = newSetup();
    EXPECT_EQ(nullptr, TR_instGetConfigFromId(other, 5));
    otherFive = addDialog(other, 5, TR_CONFIG_CUSDLG, 1, 0, {});
    EXPECT_EQ(otherFive, TR_instGetConfigFromId(other, 5));
    TR_instFreeCDinst(other);
}

TEST_F(Records, AddPackage2SuiteAppendsAndSharesThePackage)
{
    TR_InstPackage *a = addPackage(setup, "a");
    TR_InstPackage *b = addPackage(setup, "b");
    TR_InstSuiteList *one = addSuite(setup, "one", {a, b, a});
    TR_InstSuiteList *two = addSuite(setup, "two", {a});

    std::string names;
    for (TR_InstPackageNode *n = one->pPackageList; n; n = n->pNext)
        names += n->pPackage->pName;
    EXPECT_EQ("aba", names);
    EXPECT_EQ(a, one->pPackageTail->pPackage);
    EXPECT_EQ(a, two->pPackageList->pPackage);

    testing::internal::CaptureStderr();
    TR_instAddPackage2Suite(nullptr, a);
    TR_instAddPackage2Suite(two, nullptr);
    EXPECT_EQ("Error: adding package to suite\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(two->pPackageList, two->pPackageTail);
}

TEST_F(Records, NewOperAppendsToTheCurrentPackage)
{
    EXPECT_EQ(nullptr, newOper(nullptr));
    EXPECT_EQ(nullptr, newOper(setup));  // no package yet

    TR_InstPackage *first = addPackage(setup, "first");
    TR_InstOper *a = newOper(setup);
    TR_InstPackage *current = addPackage(setup, "current");
    TR_InstOper *b = newOper(setup);
    TR_InstOper *c = newOper(setup);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a, first->pOperList);
    EXPECT_EQ(a, first->pOperTail);
    EXPECT_EQ(b, current->pOperList);
    EXPECT_EQ(c, b->pNext);
    EXPECT_EQ(c, current->pOperTail);
    EXPECT_EQ(nullptr, c->pNext);
    EXPECT_EQ(0, c->iSize);
}

TEST_F(Records, AllConfigSelectedLooksOnlyAtCustomDialogsBelow)
{
    CDInstPtr = setup;
    TR_InstSuiteList *suite = addSuite(setup, "s", {});
    TR_InstConfigList *suites = addDialog(setup, 1, TR_CONFIG_CUSDLG, 1, 0, {10, 11, 99});
    TR_InstConfigList *withDeselectedDialog = addDialog(setup, 2, TR_CONFIG_CUSDLG, 1, 0, {10, 3});
    TR_InstConfigList *deselected = addDialog(setup, 3, TR_CONFIG_CUSDLG, 0, 0, {10});
    TR_InstConfigList *deep = addDialog(setup, 4, TR_CONFIG_CUSDLG, 1, 0, {5});
    addDialog(setup, 5, TR_CONFIG_CUSDLG, 1, 0, {3});
    TR_InstConfigList *main = addDialog(setup, 6, TR_CONFIG_MAINDLG, 0, 0, {3});
    TR_InstConfigList *withMain = addDialog(setup, 7, TR_CONFIG_CUSDLG, 1, 0, {6});
    TR_InstConfigList *s10 = addSuiteConfig(setup, 10, suite, 0, 1);
    addSuiteConfig(setup, 11, suite, 0, 0);

    struct Case {
        TR_InstConfigList *config;
        int checkSelf;
        int expected;
    } cases[] = {
        {suites, 1, 1},                // deselected suites and a missing id count as selected
        {withDeselectedDialog, 0, 0},  // a deselected custom dialog child
        {deselected, 1, 0},            // itself deselected
        {deselected, 0, 1},            // ... unless it does not look at itself
        {deep, 0, 0},                  // any depth below
        {main, 1, 1},                  // not a custom dialog
        {withMain, 0, 1},              // a main dialog child counts as selected
        {s10, 1, 1},
        {nullptr, 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, TR_instIsAllConfigSelected(c.config, c.checkSelf))
            << "config " << (c.config ? c.config->iId : 0) << " checkSelf " << c.checkSelf;

    CDInstPtr = nullptr;  // children can't be looked up: they count as selected
    EXPECT_EQ(1, TR_instIsAllConfigSelected(withDeselectedDialog, 0));
}

TEST_F(Records, FullChildListHasNoTerminator)
{
    CDInstPtr = setup;
    TR_InstConfigList *top = addDialog(setup, 1, TR_CONFIG_CUSDLG, 1, 0, {});
    for (int i = 0; i < TR_CUSDLG_MAX_CHILDREN; ++i)
        top->pKindData.pDlgData->iChildIds[i] = 2;
    addDialog(setup, 2, TR_CONFIG_CUSDLG, 0, 0, {});
    EXPECT_EQ(0, TR_instIsAllConfigSelected(top, 0));
}

TEST_F(Records, FreesAcceptNullAndReleaseEveryKind)
{
    std::vector<const void *> freed;
    {
        trinst_test::FreedBlocks probe;
        TR_instFreeCDinst(nullptr);
        TR_instFreeConfig(nullptr);
        TR_instFreeSuite(nullptr);
        TR_instFreePackage(nullptr);
        TR_instFreeOper(nullptr);
        freed = probe.blocks();
    }
    EXPECT_EQ(freed, std::vector<const void *>{});

    // Every text and record of every kind, as the free of the whole
    // description must find them.
    std::vector<const void *> made;
    auto kept = [&made](auto *block) {
        made.push_back(block);
        return block;
    };
    TR_InstPackage *p = kept(addPackage(setup, "p"));
    made.push_back(p->pName);
    p->pDescription = kept(strdup("d"));
    kept(addOper(p, TR_OPER_COPY, 1))->uOper.trCopy.pSource = kept(strdup("s"));
    TR_InstOper *untar2 = kept(addOper(p, TR_OPER_UNTAR2, 0));
    untar2->uOper.trUntar.pTargetDir = kept(strdup("<RootDest>"));
    untar2->uOper.trUntar.trTar.pTarFile = kept(strdup("a.tar"));
    TR_InstTar &tar = kept(addUntar(p, 5, {1, 2, 3}))->uOper.trUntar.trTar;
    made.insert(made.end(), {tar.piSizes, tar.ppFiles});
    for (int i = 0; i < tar.iCount; ++i)
        made.push_back(tar.ppFiles[i]);
    kept(addOper(p, TR_OPER_SOFTLINK, 1))->uOper.trLink.pLinkName = kept(strdup("l"));
    kept(addOper(p, TR_OPER_SHORTCUT, 1))->uOper.trShortcut.pArg4 = kept(strdup("4"));
    kept(addOper(p, TR_OPER_REGDATA, 1))->uOper.trRegData.pValue = kept(strdup("v"));
    kept(addOper(p, TR_OPER_SELFREG, 1))->uOper.trSelfReg.pFile = kept(strdup("f"));
    kept(addOper(p, TR_OPER_MKDIR, 1))->uOper.trMkdir.pDir = kept(strdup("d"));
    TR_InstFunctionOper &function = kept(addFunction(p, "f", "m.so", "a"))->uOper.trFunction;
    made.insert(made.end(), {function.pFunction, function.pModule, function.pArgument});
    TR_InstSuiteList *s = kept(addSuite(setup, "s", {p}));
    made.push_back(s->pName);
    TR_InstConfigList *dialog = kept(addDialog(setup, 1, TR_CONFIG_MAINDLG, 0, 0, {2}));
    made.insert(made.end(), {dialog->pKindData.pDlgData, dialog->pKindData.pDlgData->iChildIds});
    dialog->pIcon = kept(static_cast<TR_InstIcon *>(calloc(1, sizeof(TR_InstIcon))));
    TR_InstConfigList *suite = kept(addSuiteConfig(setup, 2, s, 1, 0));
    kept(suite->pKindData.pSuiteData)->pDescription = kept(strdup("d"));
    setup->pProductName = kept(strdup("n"));
    setup->pLogFile = kept(strdup("SetupFiles/l"));
    made.push_back(setup);
    {
        trinst_test::FreedBlocks probe;
        TR_instFreeCDinst(setup);
        freed = probe.blocks();
    }
    setup = nullptr;
    for (const void *block : made)
        EXPECT_EQ(std::count(freed.begin(), freed.end(), block), 1) << block;
}

// Freeing the record closes its modules' handles, but no module's code is
// unmapped while the process runs: a thread the module started may still
// run it.
TEST_F(Records, AModuleStaysMappedAfterItsRecordIsFreed)
{
    ScratchDir dir;
    linkModules(dir.path(), {"valid_actions"});
    std::string from = dir.path() + "/";
    TR_InstPackage *p = addPackage(setup, "p");
    TR_InstOper *op = addFunction(p, "customSize", "valid_actions.so", "1");
    TR_CustomData data = {};
    data.pFrom = &from[0];
    ASSERT_EQ(0, TR_instCustomFunction(&op->uOper.trFunction, &data, nullptr));
    ASSERT_NE(nullptr, op->uOper.trFunction.pHandle);

    std::string path = dir.path() + "/SetupFiles/valid_actions.so";
    void *probe = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(nullptr, probe);
    dlclose(probe);

    TR_instFreeCDinst(setup);
    setup = nullptr;
    probe = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(nullptr, probe);
    if (probe != nullptr)
        dlclose(probe);
}

}  // namespace
