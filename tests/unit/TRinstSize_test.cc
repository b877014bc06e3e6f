// Package sizes for every operation kind and block size, the combination
// rules of a tree sum, the write size of the copies the dialogs pass,
// marking a tree selected, and the file-system queries.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <climits>
#include <functional>
#include <string>

#include "TRinstSize.h"
#include "TRinstTestSupport.h"

using namespace trtest;

namespace {

// Each test gets a scratch directory, a fresh setup installed as the global CDInstPtr, and the
// valid_actions module, which Function operations name as "valid_actions.so".
struct Sizes : ::testing::Test {
    ScratchDir dir;
    // Ends in a slash: it is the source directory passed to every size query.
    std::string from = dir.path() + "/";
    TR_instCDinst *setup = newSetup();

    void SetUp() override
    {
        // Size code reaches the setup through this global. TearDown sets it back to null before
        // freeing, so no later test sees a freed setup.
        CDInstPtr = setup;
        linkModules(dir.path(), {"valid_actions"});
        // strdup gives malloc'd copies, which TR_instFreeCDinst frees and which tests may
        // std::free before replacing.
        setup->pSourceDirectory = strdup(from.c_str());
        setup->pInstallDirectory = strdup((dir / "root").c_str());
        // Together with the install directory this makes root/Prod/, the destination that size()
        // passes.
        setup->pProductDirectory = strdup("Prod");
    }
    void TearDown() override
    {
        CDInstPtr = nullptr;
        TR_instFreeCDinst(setup);
    }
    // Size of one package at the given block size, from the source `from` to root/Prod/.
    int size(TR_InstPackage *p, unsigned int block)
    {
        return TR_instGetPackageSize(p, block, from.c_str(), (dir / "root/Prod/").c_str());
    }
    // Real block size of the scratch file system, or -1 if statvfs fails. TR_instSetSizes is
    // checked against it.
    long long blockSize()
    {
        struct statvfs fs;
        return statvfs(dir.path().c_str(), &fs) == 0 ? static_cast<long long>(fs.f_bsize) : -1;
    }
};

TEST_F(Sizes, EveryOperationKindAtThreeBlockSizes)
{
    // at1, at1024 and at4096 are the expected sizes at block sizes 1, 1024 and 4096. Except for
    // Function operations, each entry is rounded up to whole blocks, and even 0 bytes costs one
    // block.
    struct Case {
        const char *what;
        std::function<void(TR_InstPackage *)> add;
        int at1, at1024, at4096;
    } cases[] = {
        {"Copy of 1 byte", [](TR_InstPackage *p) { addOper(p, TR_OPER_COPY, 1); }, 1, 1024, 4096},
        {"Copy of 0 bytes", [](TR_InstPackage *p) { addOper(p, TR_OPER_COPY, 0); }, 1, 1024, 4096},
        {"CopyZ", [](TR_InstPackage *p) { addOper(p, TR_OPER_COPYZ, 5000); }, 5000, 5120, 8192},
        {"Copy of one block", [](TR_InstPackage *p) { addOper(p, TR_OPER_COPY, 4096); }, 4096, 4096, 4096},
        {"Untar: the entries, not the archive",
         [](TR_InstPackage *p) { addUntar(p, 100000, {0, 5000}); }, 5001, 6144, 12288},
        {"UntarZ2 entries", [](TR_InstPackage *p) {
             // Entries of 4097 and 1 bytes. At 1024 that is 5 blocks plus 1 block, 6144; at 4096
             // it is 2 blocks plus 1 block, 12288. The archive size of 7 is ignored.
             TR_InstOper *op = addUntar(p, 7, {4097, 1});
             op->iType = TR_OPER_UNTARZ2;
         }, 4098, 6144, 12288},
        {"Untar without entries", [](TR_InstPackage *p) { addUntar(p, 100000, {}); }, 0, 0, 0},
        {"Mkdir", [](TR_InstPackage *p) { addOper(p, TR_OPER_MKDIR, 1); }, 1, 1024, 4096},
        {"HardLink", [](TR_InstPackage *p) { addOper(p, TR_OPER_HARDLINK, 1); }, 1, 1024, 4096},
        {"SoftLink", [](TR_InstPackage *p) { addOper(p, TR_OPER_SOFTLINK, 1); }, 1, 1024, 4096},
        {"Shortcut", [](TR_InstPackage *p) { addOper(p, TR_OPER_SHORTCUT, 1); }, 1, 1024, 4096},
        {"RegData", [](TR_InstPackage *p) { addOper(p, TR_OPER_REGDATA, 1); }, 1, 1024, 4096},
        {"SelfReg", [](TR_InstPackage *p) { addOper(p, TR_OPER_SELFREG, 1); }, 1, 1024, 4096},
        {"Function: the module's answer, not rounded",
         [](TR_InstPackage *p) { addFunction(p, "customSize", "valid_actions.so", "10000"); },
         10000, 10000, 10000},
        {"two Mkdir, a SoftLink and a RegData", [](TR_InstPackage *p) {
             addOper(p, TR_OPER_MKDIR, 1);
             addOper(p, TR_OPER_MKDIR, 1);
             addOper(p, TR_OPER_SOFTLINK, 1);
             addOper(p, TR_OPER_REGDATA, 1);
         }, 4, 4096, 16384},
        {"no operations", [](TR_InstPackage *) {}, 0, 0, 0},
    };
    // Packages pile up in setup across cases, but each query measures only the package p of its
    // own case.
    for (const Case &c : cases) {
        TR_InstPackage *p = addPackage(setup, c.what);
        c.add(p);
        EXPECT_EQ(c.at1, size(p, 1)) << c.what;
        EXPECT_EQ(c.at1024, size(p, 1024)) << c.what;
        EXPECT_EQ(c.at4096, size(p, 4096)) << c.what;
    }
    // A null package or a block size of 0 gives -1. The block-size check reuses the first package
    // added.
    EXPECT_EQ(-1, size(nullptr, 1));
    EXPECT_EQ(-1, size(setup->pPackageList->pPackage, 0));
}

TEST_F(Sizes, SizeQueryGetsTheBlockSizeAndNoUpdateStream)
{
    TR_InstPackage *p = addPackage(setup, "p");
    // customSize answers its argument; with an empty one it answers 0.
    addFunction(p, "customSize", "valid_actions.so", "");
    EXPECT_EQ(0, size(p, 4096));
    // Two checks follow: the handle is kept after the query, and the module's valid_last_pass
    // holds the pass it was last called with, which must be TR_CUSTOM_SIZE.
    TR_InstFunctionOper &fn = p->pOperList->uOper.trFunction;
    ASSERT_NE(nullptr, fn.pHandle);  // stays loaded for the run
    EXPECT_EQ(TR_CUSTOM_SIZE, *static_cast<TR_CustomPass *>(dlsym(fn.pHandle, "valid_last_pass")));
}

TEST_F(Sizes, PackagesOfTwoGigabytesOrMoreAreHeldAtTheLargestSize)
{
    TR_InstPackage *p = addPackage(setup, "big");
    // Two entries of INT_MAX bytes sum past what int holds; the result is held at INT_MAX.
    addUntar(p, 0, {INT_MAX, INT_MAX});
    EXPECT_EQ(INT_MAX, size(p, 1));
}

// A module may answer a negative size (what its action frees): it is kept,
// at every block size. Only -1, the failure mark, can't be held as it is.
TEST_F(Sizes, NegativeModuleAnswersAreKept)
{
    struct Case {
        const char *answer;
        int size;
    } cases[] = {{"-5", -5}, {"-2147483648", INT_MIN}, {"-2", -2}, {"-1", 0}};
    for (const Case &c : cases) {
        TR_InstPackage *p = addPackage(setup, c.answer);
        addFunction(p, "customSize", "valid_actions.so", c.answer);
        EXPECT_EQ(c.size, size(p, 1)) << c.answer;
        EXPECT_EQ(c.size, size(p, 4096)) << c.answer;
    }
    TR_InstPackage *two = addPackage(setup, "two answers");
    // Two INT_MIN answers would sum below INT_MIN; the sum is held at INT_MIN.
    addFunction(two, "customSize", "valid_actions.so", "-2147483648");
    addFunction(two, "customSize", "valid_actions.so", "-2147483648");
    EXPECT_EQ(INT_MIN, size(two, 1));
}

TEST_F(Sizes, FailedSizeQueryEndsTheProcess)
{
    TR_InstPackage *p = addPackage(setup, "docs");
    addFunction(p, "customFail", "valid_actions.so", "7");
    // EXPECT_EXIT runs the call in a child process that must exit with code 1 after writing
    // exactly this line; the regex is anchored at both ends.
    EXPECT_EXIT(size(p, 1), ::testing::ExitedWithCode(1),
                "^Error: Internal error getting size of package 'docs' \\(customFail\\)\n$");
}

// Package a: a 1-byte Copy plus a Function answering 100 gives read size 101, while its write size
// is one block plus 100, the Function being unrounded. Package b's 5000-byte entry is 5000 to read
// and, at 4096, 8192 to write.
TEST_F(Sizes, SetSizesStoresBothSizesOfEveryPackage)
{
    TR_InstPackage *a = addPackage(setup, "a");
    addOper(a, TR_OPER_COPY, 1);
    addFunction(a, "customSize", "valid_actions.so", "100");
    TR_InstPackage *b = addPackage(setup, "b");
    addUntar(b, 10, {5000});
    ASSERT_EQ(0, TR_instSetSizes(setup));
    long long block = blockSize();
    // A block size of 1 would make read and write sizes equal, and the checks would prove nothing.
    ASSERT_GT(block, 1);
    EXPECT_EQ(101, a->iReadSize);
    EXPECT_EQ(block + 100, a->iWriteSize);
    EXPECT_EQ(5000, b->iReadSize);
    EXPECT_EQ((5000 + block - 1) / block * block, b->iWriteSize);
}

TEST_F(Sizes, SetSizesNeedsPackagesAndADestination)
{
    // A setup without packages, a null setup and an empty install directory each give -1. Only the
    // restored real destination gives 0.
    EXPECT_EQ(-1, TR_instSetSizes(setup));  // no packages
    addOper(addPackage(setup, "a"), TR_OPER_COPY, 1);
    EXPECT_EQ(-1, TR_instSetSizes(nullptr));
    std::free(setup->pInstallDirectory);
    setup->pInstallDirectory = strdup("");
    EXPECT_EQ(-1, TR_instSetSizes(setup));
    std::free(setup->pInstallDirectory);
    setup->pInstallDirectory = strdup((dir / "root").c_str());
    EXPECT_EQ(0, TR_instSetSizes(setup));
}

// A tree of one custom dialog X over one child Y, each state given.
struct Combine : Sizes {
    TR_InstPackage *p = nullptr;
    TR_InstSuiteList *suite = nullptr;

    void SetUp() override
    {
        Sizes::SetUp();
        p = addPackage(setup, "p");
        p->iWriteSize = 100;
        p->iReadSize = 7;
        suite = addSuite(setup, "s", {p});
    }
};

// flag0 and flag1 are GetSizePass's results with its fourth argument 0 and 1. Where X counts p's
// removal, flag 0 gives -100 and flag 1 gives +100. Take row {1,1,SUITE,0,1}: the suite is
// installed but deselected, so its package is subtracted.
TEST_F(Combine, CustomDialogCombinationTable)
{
    enum Kind { SUITE, CUSDLG };
    struct Case {
        int xSel, xInst;
        Kind yKind;
        int ySel, yInst;
        long long flag0, flag1;
    } cases[] = {
        // X unchanged
        {1, 1, CUSDLG, 1, 0, 100, 100},  // a selected custom dialog: add
        {1, 1, CUSDLG, 1, 1, 100, 100},
        {1, 1, SUITE, 1, 1, 0, 0},       // unchanged: skip
        {0, 0, SUITE, 0, 0, 0, 0},
        {1, 1, SUITE, 1, 0, 100, 100},   // newly selected: add
        {1, 1, SUITE, 0, 1, -100, 100},  // deselected: subtract
        {1, 1, CUSDLG, 0, 0, 0, 0},      // an unchanged dialog: skip
        {1, 1, CUSDLG, 0, 1, 0, 0},      // its own sum skips its newly selected suite
        // X newly selected
        {1, 0, SUITE, 1, 1, 100, 100},
        {1, 0, SUITE, 0, 0, -100, 100},
        {1, 0, SUITE, 0, 1, -100, 100},
        // X deselected
        {0, 1, SUITE, 1, 0, 0, 0},       // a change that selects: skip
        {0, 1, SUITE, 1, 1, -100, 100},
        {0, 1, SUITE, 0, 1, -100, 100},
        {0, 1, SUITE, 0, 0, -100, 100},
    };
    // X is a custom dialog with one child slot, which each case points at ySuite (id 2) or yDialog
    // (id 3).
    TR_InstConfigList *x = addDialog(setup, 1, TR_CONFIG_CUSDLG, 0, 0, {2});
    TR_InstConfigList *ySuite = addSuiteConfig(setup, 2, suite, 0, 0);
    TR_InstConfigList *yDialog = addDialog(setup, 3, TR_CONFIG_CUSDLG, 0, 0, {4});
    addSuiteConfig(setup, 4, suite, 1, 0);  // below the dialog child: counts 100 when selected
    for (const Case &c : cases) {
        x->trSelected = c.xSel;
        x->trInstalled = c.xInst;
        TR_InstConfigList *y = c.yKind == SUITE ? ySuite : yDialog;
        // The slot is rewritten in place, so one X serves every row.
        x->pKindData.pDlgData->iChildIds[0] = y->iId;
        y->trSelected = c.ySel;
        y->trInstalled = c.yInst;
        for (int flag = 0; flag < 2; ++flag) {
            // A counted package is marked and later sums skip it, so the marks are cleared before
            // every call; otherwise each row would depend on the ones before it.
            TR_instResetPackagePasses(setup->pPackageList);
            EXPECT_EQ(flag ? c.flag1 : c.flag0, GetSizePass(setup, x, 4096, flag, 1))
                << "X " << c.xSel << c.xInst << " Y " << (c.yKind == SUITE ? "suite " : "dialog ")
                << c.ySel << c.yInst << " flag " << flag;
        }
    }
}

TEST_F(Combine, SuiteSweepsAndSizeKinds)
{
    // Selected, not installed. Sweep 0 skips it; sweep 1 counts 100 once and then marks p.
    TR_InstConfigList *s = addSuiteConfig(setup, 2, suite, 1, 0);
    EXPECT_EQ(0, GetSizePass(setup, s, 4096, 0, 0));  // sweep 0: installed and selected only
    EXPECT_EQ(100, GetSizePass(setup, s, 4096, 0, 1));
    EXPECT_EQ(0, GetSizePass(setup, s, 4096, 0, 1));  // counted once
    TR_instResetPackagePasses(setup->pPackageList);
    // The third argument chooses the size kind. 1 sums read sizes (7), while 4096 sums write sizes
    // (100).
    EXPECT_EQ(7, GetSizePass(setup, s, 1, 0, 1));  // size kind 1: read sizes
    s->trInstalled = 1;
    TR_instResetPackagePasses(setup->pPackageList);
    EXPECT_EQ(100, GetSizePass(setup, s, 4096, 0, 0));
    // A deselected suite leaves no mark: it counts the package every time.
    s->trSelected = 0;
    TR_instResetPackagePasses(setup->pPackageList);
    EXPECT_EQ(100, GetSizePass(setup, s, 4096, 0, 1));
    EXPECT_EQ(100, GetSizePass(setup, s, 4096, 0, 1));
    // A null configuration sums to 0.
    EXPECT_EQ(0, GetSizePass(setup, nullptr, 4096, 0, 1));
}

TEST_F(Combine, MainDialogInASummedTreeEndsTheProcess)
{
    TR_InstConfigList *top = addDialog(setup, 1, TR_CONFIG_CUSDLG, 1, 1, {2});
    addDialog(setup, 2, TR_CONFIG_MAINDLG, 0, 0, {});
    // A main dialog below a summed custom dialog stops the process with exit code 1 and exactly
    // this message.
    EXPECT_EXIT(TR_instGetWriteSize(setup, top, 0), ::testing::ExitedWithCode(1),
                "^Error: TR_instGetSize called on a MainDialog\n$");
}

// The copies the custom dialog and the space check pass: both states 1.
struct WriteSize : Sizes {
    // Write sizes 1000, 20 and 300 make every sum show which packages it counted; each read size
    // is 1.
    TR_InstPackage *shared = nullptr, *onlyB = nullptr, *onlyC = nullptr;
    // A member, so the pointer sizeCopy returns stays valid during the call. Each sizeCopy
    // overwrites it.
    TR_InstConfigList copy = {};

    void SetUp() override
    {
        Sizes::SetUp();
        shared = addPackage(setup, "shared");
        onlyB = addPackage(setup, "onlyB");
        onlyC = addPackage(setup, "onlyC");
        shared->iWriteSize = 1000;
        onlyB->iWriteSize = 20;
        onlyC->iWriteSize = 300;
        shared->iReadSize = onlyB->iReadSize = onlyC->iReadSize = 1;
    }
    void TearDown() override
    {
        Sizes::TearDown();
    }
    // A copy of the configuration with both states set to 1, as the dialogs make.
    TR_InstConfigList *sizeCopy(TR_InstConfigList *config)
    {
        // A plain struct copy, so pointer members such as the dialog's child ids are shared with
        // the original.
        copy = *config;
        copy.trSelected = copy.trInstalled = 1;
        return &copy;
    }
};

TEST_F(WriteSize, SharedPackageOfAKeptSuiteCountsNothing)
{
    TR_InstSuiteList *a = addSuite(setup, "A", {shared});
    TR_InstSuiteList *b = addSuite(setup, "B", {shared, onlyB});
    TR_InstConfigList *top = addDialog(setup, 1, TR_CONFIG_CUSDLG, 1, 0, {2, 3});
    addSuiteConfig(setup, 2, a, 1, 1);  // installed, stays
    addSuiteConfig(setup, 3, b, 1, 0);  // newly selected
    // Suite A stays installed with shared, so newly selected B adds only onlyB's 20, and likewise
    // only its read size of 1.
    EXPECT_EQ(20u, TR_instGetWriteSize(setup, sizeCopy(top), 0));
    EXPECT_EQ(1u, TR_instGetReadSize(setup, sizeCopy(top), 0));
    // The marks are cleared first: asking again gives the same.
    EXPECT_EQ(20u, TR_instGetWriteSize(setup, sizeCopy(top), 0));
}

TEST_F(WriteSize, NewSuitesSharingAPackageCountItOnce)
{
    TR_InstSuiteList *b = addSuite(setup, "B", {shared, onlyB});
    TR_InstSuiteList *c = addSuite(setup, "C", {shared, onlyC});
    TR_InstConfigList *top = addDialog(setup, 1, TR_CONFIG_CUSDLG, 1, 0, {2, 3});
    addSuiteConfig(setup, 2, b, 1, 0);
    addSuiteConfig(setup, 3, c, 1, 0);
    // shared is counted once, plus onlyB and onlyC: 1000 + 20 + 300 = 1320.
    EXPECT_EQ(1320u, TR_instGetWriteSize(setup, sizeCopy(top), 0));
}

TEST_F(WriteSize, DeselectedInstalledSuiteIsSubtracted)
{
    TR_InstSuiteList *a = addSuite(setup, "A", {onlyB});
    TR_InstSuiteList *c = addSuite(setup, "C", {onlyC, shared});
    TR_InstConfigList *top = addDialog(setup, 1, TR_CONFIG_CUSDLG, 1, 1, {2, 3});
    addSuiteConfig(setup, 2, a, 1, 1);
    addSuiteConfig(setup, 3, c, 0, 1);  // installed, now deselected
    // Deselecting installed C frees onlyC and shared: -1300, which the unsigned return holds as
    // its two's complement, so it is cast back. With flag 1 the sum is +1300.
    EXPECT_EQ(-1300LL, static_cast<long long>(TR_instGetWriteSize(setup, sizeCopy(top), 0)));
    EXPECT_EQ(1300u, TR_instGetWriteSize(setup, sizeCopy(top), 1));
}

TEST_F(WriteSize, NestedCustomDialogs)
{
    TR_InstSuiteList *a = addSuite(setup, "A", {shared});
    TR_InstSuiteList *b = addSuite(setup, "B", {onlyB, shared});
    TR_InstConfigList *top = addDialog(setup, 1, TR_CONFIG_CUSDLG, 1, 1, {2, 5, 99});
    addSuiteConfig(setup, 2, a, 1, 1);
    addDialog(setup, 5, TR_CONFIG_CUSDLG, 1, 0, {6});
    addSuiteConfig(setup, 6, b, 1, 0);
    // The shared package is already installed through A; a missing id adds nothing.
    EXPECT_EQ(20u, TR_instGetWriteSize(setup, sizeCopy(top), 0));
}

TEST_F(WriteSize, MissingPartsGiveAllOnes)
{
    TR_InstConfigList *top = addDialog(setup, 1, TR_CONFIG_CUSDLG, 1, 1, {});
    // Missing parts give all ones: a null setup, a null configuration, or a null install directory
    // for write sizes, and an empty setup for both kinds. The read size needs no destination, so
    // it gives 0 for a childless dialog.
    EXPECT_EQ(~0ULL, TR_instGetWriteSize(nullptr, top, 0));
    EXPECT_EQ(~0ULL, TR_instGetWriteSize(setup, nullptr, 0));
    EXPECT_EQ(~0ULL, TR_instGetReadSize(setup, nullptr, 0));
    std::free(setup->pInstallDirectory);
    setup->pInstallDirectory = nullptr;
    EXPECT_EQ(~0ULL, TR_instGetWriteSize(setup, top, 0));
    EXPECT_EQ(0u, TR_instGetReadSize(setup, top, 0));  // needs no destination

    TR_instCDinst *empty = newSetup();
    EXPECT_EQ(~0ULL, TR_instGetWriteSize(empty, top, 0));
    EXPECT_EQ(~0ULL, TR_instGetReadSize(empty, top, 0));
    TR_instFreeCDinst(empty);
}

TEST_F(Sizes, MarkAllConfigSelectsTheSubtree)
{
    TR_InstSuiteList *s = addSuite(setup, "s", {});
    TR_InstConfigList *top = addDialog(setup, 3, TR_CONFIG_CUSDLG, 0, 1, {4, 10, 99});
    TR_InstConfigList *inner = addDialog(setup, 4, TR_CONFIG_CUSDLG, 0, 0, {11});
    TR_InstConfigList *s10 = addSuiteConfig(setup, 10, s, 0, 0);
    TR_InstConfigList *s11 = addSuiteConfig(setup, 11, s, 0, 1);
    TR_InstConfigList *main = addDialog(setup, 20, TR_CONFIG_MAINDLG, 0, 0, {21});
    TR_InstConfigList *s21 = addSuiteConfig(setup, 21, s, 0, 0);
    TR_InstConfigList *outside = addSuiteConfig(setup, 30, s, 0, 0);

    // Only trSelected is set, through the subtree of ids 4, 10 and 11. Id 99 matches nothing, and
    // the unlinked suite 30 is left alone.
    TR_instMarkAllConfig(top, 1);
    for (TR_InstConfigList *c : {top, inner, s10, s11})
        EXPECT_EQ(1, c->trSelected) << c->iId;
    EXPECT_EQ(0, outside->trSelected);
    EXPECT_EQ(1, top->trInstalled);  // never touched
    EXPECT_EQ(0, inner->trInstalled);
    TR_instMarkAllConfig(top, 0);
    EXPECT_EQ(0, s11->trSelected);

    TR_instMarkAllConfig(main, 1);  // a main dialog ends the descent
    EXPECT_EQ(1, main->trSelected);
    EXPECT_EQ(0, s21->trSelected);
    TR_instMarkAllConfig(s10, 1);  // a suite sets only itself
    EXPECT_EQ(1, s10->trSelected);
    EXPECT_EQ(0, s11->trSelected);
    // A null configuration is accepted; the test checks only that the call returns.
    TR_instMarkAllConfig(nullptr, 1);
}

TEST_F(Sizes, FileSystemQueries)
{
    // A null, empty or missing path gives all ones. For a real directory, the answer is a whole
    // number of its file system's blocks.
    EXPECT_EQ(~0ULL, TR_instGetAvailableSpace(nullptr));
    EXPECT_EQ(~0ULL, TR_instGetAvailableSpace(""));
    EXPECT_EQ(~0ULL, TR_instGetAvailableSpace((dir / "no/such").c_str()));
    struct statvfs fs;
    ASSERT_EQ(0, statvfs(dir.path().c_str(), &fs));
    unsigned long long available = TR_instGetAvailableSpace(dir.path().c_str());
    EXPECT_NE(~0ULL, available);
    EXPECT_EQ(0u, available % fs.f_bsize);

    // The nearest existing directory's file system answers for a new path.
    EXPECT_EQ(static_cast<long long>(fs.f_bsize), TR_instGetBlockSize((dir / "new/deeper/").c_str()));
    writeFile(dir / "file", "x");
    // A path naming a regular file gives -1 instead of the block size of its file system.
    EXPECT_EQ(-1, TR_instGetBlockSize((dir / "file").c_str()));
}

TEST(Translate, BytesToUnits)
{
    // Each divides the signed count by a power of 1024 and keeps the sign: 1048576 bytes is 1
    // megabyte, 1536 bytes is 1.5 K, and 0 stays 0.
    EXPECT_EQ(1.0L, TR_instTranslateBytes2Megs(1048576));
    EXPECT_EQ(-1.0L, TR_instTranslateBytes2Megs(-1048576));
    EXPECT_EQ(1.0L, TR_instTranslateBytes2Gigs(1LL << 30));
    EXPECT_EQ(1.5L, TR_instTranslateBytes2Ks(1536));
    EXPECT_EQ(0.0L, TR_instTranslateBytes2Gigs(0));
    // Exact for counts beyond double precision's integers.
    EXPECT_EQ(static_cast<long double>((1LL << 62) + 1) / 1024.0L,
              TR_instTranslateBytes2Ks((1LL << 62) + 1));
}

}  // namespace
