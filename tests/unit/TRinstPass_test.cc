// The pass executor: which operations act in which pass and mode, which
// results count, once per pass for shared packages, the walk of the tree and
// the removal of gathered directories.
#include "TRinstPass.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "TRinstCommandLine_test_util.h"
#include "TRinstFileOper_testutil.h"
#include "TRinstHistory.h"

using runtest::CountOf;
using runtest::Exists;
using runtest::ReadText;
using runtest::ReplaceAll;
using runtest::StreamText;
using runtest::WriteText;

namespace {

const TR_CustomPass kInstallPasses[] = {TR_CUSTOM_PRE, TR_CUSTOM_INIT, TR_CUSTOM_REGISTRY,
                                        TR_CUSTOM_POST};
const TR_CustomPass kRemovalPasses[] = {TR_CUSTOM_PRE, TR_CUSTOM_INIT, TR_CUSTOM_POST};

class PassTest : public runtest::ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        WriteText(medium_ + "/f.txt", "hello");
        WriteText(medium_ + "/g.txt", "gzip");
        WriteText(medium_ + "/stage/e1", "one\n");
        std::string tar = "cd '" + medium_ + "/stage' && tar -cf ../a.tar e1 && tar -cf - e1 | bzip2 > ../a.tar.bz2";
        ASSERT_EQ(0, std::system(tar.c_str()));
        WriteText(dest_ + "t.txt", "target");
        WriteText(root_ + "/Trevalis/.keep", "");
        update_ = tmpfile();
        ASSERT_NE(nullptr, update_);
    }

    void TearDown() override
    {
        std::fclose(update_);
        ScratchTest::TearDown();
    }

    // Update lines written since the last call, with the destination shown
    // as "D/", the root destination as "R/" and the medium as "S".
    std::string NewLines()
    {
        std::string all = StreamText(update_);
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        std::fseek(update_, 0, SEEK_END);
        fresh = ReplaceAll(fresh, dest_, "D/");
        fresh = ReplaceAll(fresh, root_ + "/", "R/");
        return ReplaceAll(fresh, medium_, "S");
    }

    TR_InstSuiteList *Suite(const char *name) { return TR_instGetSuiteFromName(CDInstPtr, name); }

    int RunPass(TR_InstSuiteList *suite, TR_CustomPass pass, TR_InstMode mode)
    {
        return TR_instInstallPackList(suite->pPackageList, medium_.c_str(), dest_.c_str(),
                                      update_, pass, mode, suite->pName);
    }

    // "X" for each pass that wrote update lines or called the module, "-"
    // for the others; *text gathers what was written.
    std::string Acts(TR_InstSuiteList *suite, const TR_CustomPass *passes, int count,
                     TR_InstMode mode, std::string *text)
    {
        std::string pattern;
        for (int i = 0; i < count; i++) {
            size_t recorded = ReadText(record_).size();
            RunPass(suite, passes[i], mode);
            std::string lines = NewLines();
            *text += lines;
            pattern += !lines.empty() || ReadText(record_).size() != recorded ? "X" : "-";
        }
        return pattern;
    }

    FILE *update_ = nullptr;
    size_t seen_ = 0;
};

struct OpCase {
    const char *line;
    const char *install;     // passes PRE INIT REGISTRY POST that act
    const char *installText; // part of what the install passes write
    const char *removal;     // passes PRE INIT POST that act
    const char *removalText;
    const char *artifact;    // below the root destination: made, then removed
};

// Test names shown by ctest come from the printed case.
void PrintTo(const OpCase &c, std::ostream *os)
{
    *os << runtest::CaseName(c.line, 0);
}

class OperationTable : public PassTest, public ::testing::WithParamInterface<OpCase> {};

TEST_P(OperationTable, ActsInItsPassesOnly)
{
    const OpCase &c = GetParam();
    ASSERT_NE(nullptr, Load(std::string("Package \"p\" \"\"\n") + c.line + "\nSuite \"S\" p\n"));
    TR_InstSuiteList *suite = Suite("S");
    TR_InstPackage *package = suite->pPackageList->pPackage;

    std::string text;
    EXPECT_EQ(c.install, Acts(suite, kInstallPasses, 4, TR_INST_INSTALL_MODE, &text));
    EXPECT_NE(std::string::npos, text.find(c.installText)) << text;
    if (c.artifact != nullptr) {
        EXPECT_TRUE(Exists(root_ + "/" + c.artifact)) << c.artifact;
    }

    // A removal run starts from fresh pass marks, as in the installer child.
    package->iLastPass = 0;
    text.clear();
    EXPECT_EQ(c.removal, Acts(suite, kRemovalPasses, 3, TR_INST_DELETE_MODE, &text));
    EXPECT_NE(std::string::npos, text.find(c.removalText)) << text;
    if (c.artifact != nullptr) {
        EXPECT_FALSE(Exists(root_ + "/" + c.artifact)) << c.artifact;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pass, OperationTable,
    ::testing::Values(
        OpCase{"Copy \"f.txt\" \"sub/f.txt\" 5 0640 0 0", "-X--", "+5 S/f.txt D/sub/f.txt\n",
               "-X-", "+5 D/sub/f.txt\n", "Prod/sub/f.txt"},
        OpCase{"Copy \"f.txt\" \"\" 5 0644 0 0", "-X--", "D/f.txt\n", "-X-", "+5 D/f.txt\n",
               "Prod/f.txt"},
        OpCase{"CopyZ \"g.txt\" \"ignored\" 4 0644 0 0", "-X--", "+4 S/g.txt D/g.txt\n", "-X-",
               "+4 D/g.txt\n", "Prod/g.txt"},
        OpCase{"Untar \"a.tar\" 10240 \"e1\" 4", "-X--", "+4 S/a.tar D/e1\n", "-X-",
               "+4 D/e1\n", "Prod/e1"},
        OpCase{"UntarZ \"a.tar.bz2\" 100 \"e1\" 4", "-X--", "+4 S/a.tar.bz2 D/e1\n", "-X-",
               "+4 D/e1\n", "Prod/e1"},
        OpCase{"Untar2 \"<RootDest>\" \"a.tar\" 10240 \"e1\" 4", "-X--", "+4 S/a.tar R/e1\n",
               "-X-", "+4 R/e1\n", "e1"},
        OpCase{"UntarZ2 \"<CommonDest>\" \"a.tar.bz2\" 100 \"e1\" 4", "-X--",
               "S/a.tar.bz2 R/Trevalis/e1\n", "-X-", "+4 R/Trevalis/e1\n", "Trevalis/e1"},
        OpCase{"Mkdir \"m/n\" 0700 0 0", "-X--", "+1 mkdir D/m\n+1 mkdir D/m/n\n", "-X-",
               "+1 D/m/n\n", "Prod/m/n"},
        OpCase{"HardLink \".\" \"t.txt\" \"h/h.txt\"", "-X--", "+1 Hardlink h/h.txt\n", "-X-",
               "h/h.txt\n", "Prod/h/h.txt"},
        OpCase{"SoftLink \".\" \"t.txt\" \"s.txt\"", "-X--", "+1 Softlink s.txt\n", "-X-",
               "s.txt\n", "Prod/s.txt"},
        OpCase{"Function \"record\" \"run_record.so\" \"arg\"", "XXXX", "", "XXX", "", nullptr},
        OpCase{"Shortcut \"ToolChest/A\" \"Item\" \"cmd\" \"\"", "----", "", "---", "", nullptr},
        OpCase{"RegData \"HKLM\" \"Key\" \"Name\" \"%d\"", "--X-",
               "Warning: (no display) can't add data to registry\n", "---", "", nullptr},
        OpCase{"SelfReg \"t.txt\"", "--X-", "Warning: (no display) can't register module", "---",
               "", nullptr}),
    [](const ::testing::TestParamInfo<OpCase> &info) {
        return runtest::CaseName(info.param.line, info.index);
    });

// Custom functions run in every pass, with the mode in iDelete.
TEST_F(PassTest, FunctionSeesEveryPassWithItsMode)
{
    ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nFunction \"record\" \"run_record.so\" \"x\"\n"
                            "Suite \"S\" p\n"));
    std::string text;
    Acts(Suite("S"), kInstallPasses, 4, TR_INST_INSTALL_MODE, &text);
    Suite("S")->pPackageList->pPackage->iLastPass = 0;
    Acts(Suite("S"), kRemovalPasses, 3, TR_INST_DELETE_MODE, &text);
    EXPECT_EQ("record pass=2 delete=0 package=p suite=S\n"
              "record pass=3 delete=0 package=p suite=S\n"
              "record pass=4 delete=0 package=p suite=S\n"
              "record pass=5 delete=0 package=p suite=S\n"
              "record pass=2 delete=1 package=p suite=S\n"
              "record pass=3 delete=1 package=p suite=S\n"
              "record pass=5 delete=1 package=p suite=S\n",
              Records());
}

struct CountCase {
    const char *line;
    TR_InstMode mode;
    bool counts; // the failure makes the pass's result non-zero
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << runtest::CaseName(c.line, 0) << (c.mode == TR_INST_DELETE_MODE ? "_removal" : "_install");
}

class FailureCounting : public PassTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(FailureCounting, OnlyCountedOperationsFailThePass)
{
    const CountCase &c = GetParam();
    ASSERT_NE(nullptr, Load(std::string("Package \"p\" \"\"\n") + c.line + "\nSuite \"S\" p\n"));
    setenv("DISPLAY", "unused:0", 1); // lets the registry command run, and fail
    testing::internal::CaptureStdout();
    int result = RunPass(Suite("S"), TR_CUSTOM_INIT, c.mode);
    if (std::strncmp(c.line, "RegData", 7) == 0)
        result |= RunPass(Suite("S"), TR_CUSTOM_REGISTRY, c.mode);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.counts, result != 0) << c.line << " gave " << result;
}

INSTANTIATE_TEST_SUITE_P(
    Pass, FailureCounting,
    ::testing::Values(
        CountCase{"Copy \"missing.txt\" \"x\" 5 0644 0 0", TR_INST_INSTALL_MODE, true},
        CountCase{"CopyZ \"missing.txt\" \"\" 5 0644 0 0", TR_INST_INSTALL_MODE, false},
        CountCase{"Untar \"missing.tar\" 100 \"e1\" 4", TR_INST_INSTALL_MODE, true},
        CountCase{"Mkdir \"t.txt/sub\" 0755 0 0", TR_INST_INSTALL_MODE, true},
        CountCase{"SoftLink \"nodir\" \"t.txt\" \"s\"", TR_INST_INSTALL_MODE, true},
        CountCase{"HardLink \".\" \"missing\" \"h\"", TR_INST_INSTALL_MODE, true},
        CountCase{"Function \"record_fail\" \"run_record.so\" \"x\"", TR_INST_INSTALL_MODE, true},
        CountCase{"RegData \"HKLM\" \"Key\" \"Name\" \"v\"", TR_INST_INSTALL_MODE, false},
        CountCase{"Function \"record_fail\" \"run_record.so\" \"x\"", TR_INST_DELETE_MODE, true},
        CountCase{"Copy \"f.txt\" \"never-installed\" 5 0644 0 0", TR_INST_DELETE_MODE, false},
        CountCase{"Untar \"a.tar\" 100 \"never/e1\" 4", TR_INST_DELETE_MODE, false}),
    [](const ::testing::TestParamInfo<CountCase> &info) {
        return runtest::CaseName(info.param.line, info.index) +
               (info.param.mode == TR_INST_DELETE_MODE ? "_removal" : "_install");
    });

TEST_F(PassTest, FailedFunctionCountsAsOne)
{
    ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nFunction \"record_fail\" \"run_record.so\" \"x\"\n"
                            "Suite \"S\" p\n"));
    EXPECT_EQ(1, RunPass(Suite("S"), TR_CUSTOM_PRE, TR_INST_INSTALL_MODE));
}

// A module's lines reach the update stream in their place, whichever way
// it writes them: after what the installer wrote before the call (a phase
// line waits unflushed in the stream), before the installer's next line,
// and a newline after the call (an empty line, which the readers skip).
TEST_F(PassTest, ModuleLinesComeInTheirPlace)
{
    for (std::string way : {"fprintf", "send", "write", "dup2", "system"}) {
        SCOPED_TRACE(way);
        if (CDInstPtr != nullptr)
            TR_instFreeCDinst(CDInstPtr);
        ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nFunction \"record_write\" \"run_record.so\" \"" +
                                way + " -1 own trouble\"\nMkdir \"" + way + "\" 0755 0 0\n"
                                "Suite \"S\" p\n"));
        NewLines();
        std::fputs("# Installing files\n", update_);
        EXPECT_EQ(0, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_INSTALL_MODE));
        EXPECT_EQ("# Installing files\n-1 own trouble\n\n+1 mkdir D/" + way + "\n", NewLines());
    }
}

// A module that closes its stream (its own fault) closes nothing of the
// installer's: the installer writes on, and the next module call gets a
// stream again.
TEST_F(PassTest, AModuleThatClosesItsStreamLeavesTheInstallersOpen)
{
    ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nFunction \"record_write\" \"run_record.so\" \"close\"\n"
                            "Mkdir \"between\" 0755 0 0\n"
                            "Function \"record_write\" \"run_record.so\" \"fprintf +1 after the close\"\n"
                            "Mkdir \"after\" 0755 0 0\nSuite \"S\" p\n"));
    EXPECT_EQ(0, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_INSTALL_MODE));
    EXPECT_EQ("\n+1 mkdir D/between\n+1 after the close\n\n+1 mkdir D/after\n", NewLines());
}

// A line a module leaves unfinished, through its stream or on its
// descriptor, is ended after its call: the installer's next line, an error
// line here, is a line of its own.
TEST_F(PassTest, AModulesUnfinishedLineEndsWithItsCall)
{
    ASSERT_EQ(0, symlink(TRINST_FIXTURE_BUILD_DIR "/modules/late_writer.so",
                         (medium_ + "/SetupFiles/late_writer.so").c_str()));
    for (std::string way : {"stream", "fd"}) {
        SCOPED_TRACE(way);
        if (CDInstPtr != nullptr)
            TR_instFreeCDinst(CDInstPtr);
        ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nMkdir \"" + way + "\" 0755 0 0\n"
                                "Function \"unfinished\" \"late_writer.so\" \"" + way + "\"\n"
                                "CopyZ \"" + way + "\" \"\" 5 0644 0 0\nSuite \"S\" p\n"));
        WriteText(medium_ + "/" + way, "hello");
        NewLines();
        EXPECT_EQ(0, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_INSTALL_MODE));
        EXPECT_EQ("+1 mkdir D/" + way + "\n+0 step\n-1 Copyfile can't create file D/" + way + "\n",
                  NewLines());
    }
}

// A package below two suites of one walk runs once per pass, under the
// first suite that reaches it; a removal takes up only packages out of use,
// an installation only packages not installed.
TEST_F(PassTest, SharedPackageRunsOncePerPass)
{
    ASSERT_NE(nullptr, Load("Package \"shared\" \"\"\nFunction \"record\" \"run_record.so\" \"x\"\n"
                            "Package \"own\" \"\"\nFunction \"record\" \"run_record.so\" \"y\"\n"
                            "Suite \"A\" shared\nSuite \"B\" shared own\n"
                            "ConfigBegin\n3 CusDlg \"T\" \"\" \"\" 1 10 11\n"
                            "10 Suite \"A\" \"\" \"\" 1\n11 Suite \"B\" \"\" \"\" 1\nConfigEnd\n"));
    TR_InstConfigList *top = TR_instGetConfigFromId(CDInstPtr, 3);
    for (TR_CustomPass pass : kInstallPasses)
        EXPECT_EQ(0, TR_instInstallConfig(CDInstPtr, top, dest_.c_str(), update_, pass,
                                          TR_INST_INSTALL_MODE));
    EXPECT_EQ("record pass=2 delete=0 package=shared suite=A\n"
              "record pass=2 delete=0 package=own suite=B\n"
              "record pass=3 delete=0 package=shared suite=A\n"
              "record pass=3 delete=0 package=own suite=B\n"
              "record pass=4 delete=0 package=shared suite=A\n"
              "record pass=4 delete=0 package=own suite=B\n"
              "record pass=5 delete=0 package=shared suite=A\n"
              "record pass=5 delete=0 package=own suite=B\n",
              Records());
}

TEST_F(PassTest, ModeFiltersPackages)
{
    ASSERT_NE(nullptr, Load("Package \"used\" \"\"\nFunction \"record\" \"run_record.so\" \"x\"\n"
                            "Package \"free\" \"\"\nFunction \"record\" \"run_record.so\" \"y\"\n"
                            "Suite \"S\" used free\n"));
    TR_InstPackage *used = TR_instGetPackageFromName(CDInstPtr, "used");
    TR_InstPackage *freePackage = TR_instGetPackageFromName(CDInstPtr, "free");
    used->iInUse = 1;
    used->iInstalled = 1;
    EXPECT_EQ(0, RunPass(Suite("S"), TR_CUSTOM_PRE, TR_INST_DELETE_MODE));
    EXPECT_EQ(0, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_INSTALL_MODE));
    EXPECT_EQ("record pass=2 delete=1 package=free suite=S\n"
              "record pass=3 delete=0 package=free suite=S\n",
              Records());
    // Skipped packages keep their mark; taken-up ones carry the pass.
    EXPECT_EQ(0, used->iLastPass);
    EXPECT_EQ(TR_CUSTOM_INIT, freePackage->iLastPass);
}

// Directories of Mkdir lines go last first, each with a line, also when it
// stays because it still holds files; the 1001st is not gathered.
TEST_F(PassTest, RemovalRemovesGatheredDirectoriesLastFirst)
{
    std::string body = "Package \"p\" \"\"\nMkdir \"a\" 0755 0 0\nMkdir \"a/b\" 0755 0 0\n"
                       "Mkdir \"full\" 0755 0 0\n";
    for (int i = 0; i < TR_MAX_REMOVED_DIRS - 3; i++)
        body += "Mkdir \"d/" + std::to_string(i) + "\" 0755 0 0\n";
    body += "Mkdir \"last\" 0755 0 0\nSuite \"S\" p\n";
    ASSERT_NE(nullptr, Load(body));
    ASSERT_EQ(0, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_INSTALL_MODE));
    WriteText(dest_ + "full/kept.txt", "x");
    NewLines();

    testing::internal::CaptureStdout();
    Suite("S")->pPackageList->pPackage->iLastPass = 0;
    EXPECT_EQ(0, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_DELETE_MODE));
    EXPECT_EQ("Can't remove all dirs, list too large\n", testing::internal::GetCapturedStdout());

    std::string lines = NewLines();
    EXPECT_EQ(TR_MAX_REMOVED_DIRS, CountOf(lines, "+1 "));
    size_t tail = lines.find("+1 D/full\n");
    ASSERT_NE(std::string::npos, tail) << lines.substr(0, 200);
    EXPECT_EQ("+1 D/full\n+1 D/a/b\n+1 D/a\n", lines.substr(tail));
    EXPECT_FALSE(Exists(dest_ + "a"));
    EXPECT_FALSE(Exists(dest_ + "d/0"));
    EXPECT_TRUE(Exists(dest_ + "full/kept.txt"));
    EXPECT_TRUE(Exists(dest_ + "last"));
}

// A gathered folder that stays for another reason than the files it holds
// (here it can't be removed) fails the removal with its error line.
TEST_F(PassTest, AGatheredFolderThatStaysFailsTheRemoval)
{
    ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nMkdir \"stuck\" 0755 0 0\nSuite \"S\" p\n"));
    ASSERT_EQ(0, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_INSTALL_MODE));
    opstest::Immutable immutable;
    if (!immutable.set(dest_ + "stuck"))
        GTEST_SKIP() << "the file system can't make folders immutable here";
    NewLines();
    Suite("S")->pPackageList->pPackage->iLastPass = 0;
    EXPECT_EQ(1, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_DELETE_MODE));
    EXPECT_EQ("+1 D/stuck\n-1 Can't remove D/stuck: Operation not permitted\n", NewLines());
    EXPECT_TRUE(Exists(dest_ + "stuck"));
}

TEST_F(PassTest, UndefinedOperationAbandonsTheList)
{
    ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nFunction \"record\" \"run_record.so\" \"x\"\n"
                            "Function \"record\" \"run_record.so\" \"y\"\n"
                            "Mkdir \"gathered\" 0755 0 0\n"
                            "Package \"q\" \"\"\nFunction \"record\" \"run_record.so\" \"z\"\n"
                            "Suite \"S\" p q\n"));
    ASSERT_EQ(0, std::system(("mkdir -p '" + dest_ + "gathered'").c_str()));
    TR_InstPackage *p = TR_instGetPackageFromName(CDInstPtr, "p");
    p->pOperList->pNext->iType = 42;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, RunPass(Suite("S"), TR_CUSTOM_INIT, TR_INST_DELETE_MODE));
    EXPECT_EQ("Error:Undefined operation 42\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("record pass=3 delete=1 package=p suite=S\n", Records());
    EXPECT_EQ(0, p->iLastPass);
    EXPECT_TRUE(Exists(dest_ + "gathered"));
    p->pOperList->pNext->iType = TR_OPER_FUNCTION; // so that the record frees as it was made
}

TEST_F(PassTest, PackListRefusesMissingArguments)
{
    ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nSuite \"S\" p\nSuite \"Empty\"\n"));
    TR_InstPackageNode *nodes = Suite("S")->pPackageList;
    EXPECT_EQ(-1, TR_instInstallPackList(nullptr, "", dest_.c_str(), update_, TR_CUSTOM_INIT,
                                         TR_INST_INSTALL_MODE, "S"));
    EXPECT_EQ(-1, TR_instInstallPackList(nodes, "", nullptr, update_, TR_CUSTOM_INIT,
                                         TR_INST_INSTALL_MODE, "S"));
    EXPECT_EQ(-1, TR_instInstallPackList(nodes, "", "", update_, TR_CUSTOM_INIT,
                                         TR_INST_INSTALL_MODE, "S"));
}

// Remove all's removal passes over the tree of configuration 2, taking up
// the packages of the names given (those the history named).
class RemoveAllPasses : public PassTest {
protected:
    int RemoveAll(const std::unordered_set<std::string> &named)
    {
        int result = 0;
        for (TR_CustomPass pass : kRemovalPasses)
            result |= trinst::RemoveNamedPackages(CDInstPtr, TR_instGetConfigFromId(CDInstPtr, 2),
                                                  named, dest_.c_str(), update_, pass);
        return result;
    }

    // The records each removal pass should leave: lines of "package suite".
    static std::string EachPass(const std::vector<std::string> &calls)
    {
        std::string text;
        for (TR_CustomPass pass : kRemovalPasses)
            for (const std::string &call : calls)
                text += "record pass=" + std::to_string(pass) + " delete=1 package=" +
                        call.substr(0, call.find(' ')) + " suite=" +
                        call.substr(call.find(' ') + 1) + "\n";
        return text;
    }
};

// Suite by suite in the order of the tree (B before A, though the file
// declares A first), whatever the suites' states (both are selected, none
// installed); a package two suites list runs under the first one the walk
// reaches; one the history names but not. Then, in the file's order, what
// no suite of the tree lists: under the first suite that lists it, or the
// empty name when none does.
TEST_F(RemoveAllPasses, WalksTheTreeSuiteBySuiteThenWhatItDoesNotList)
{
    std::string body;
    for (const char *name : {"p", "s", "q", "loose", "moved", "kept"})
        body += std::string("Package \"") + name + "\" \"\"\nFunction \"record\" \"run_record.so\" \"" +
                name + "\"\n";
    ASSERT_NE(nullptr, Load(body + "Suite \"A\" p s\nSuite \"B\" q s kept\nSuite \"Old\" moved\n"
                                   "Suite \"Later\" moved\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n"
                                   "10 Suite \"B\" \"\" \"\" 1\n11 Suite \"A\" \"\" \"\" 1\nConfigEnd\n"));
    EXPECT_EQ(0, RemoveAll({"p", "s", "q", "loose", "moved"}));
    EXPECT_EQ(EachPass({"q B", "s B", "p A", "loose ", "moved Old"}), Records());
}

// Each suite gathers its own Mkdir folders: two suites of 600 each leave
// none behind.
TEST_F(RemoveAllPasses, EachSuiteRemovesItsOwnFolders)
{
    std::string body;
    for (const char *name : {"a", "b"}) {
        body += std::string("Package \"") + name + "\" \"\"\n";
        for (int i = 0; i < 600; i++)
            body += std::string("Mkdir \"") + name + "/" + std::to_string(i) + "\" 0755 0 0\n";
        ASSERT_EQ(0, std::system(("cd '" + dest_ + "' && mkdir -p " + name + " && cd " + name +
                                  " && seq 0 599 | xargs mkdir").c_str()));
    }
    ASSERT_NE(nullptr, Load(body + "Suite \"A\" a\nSuite \"B\" b\nConfigBegin\n"
                                   "2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n10 Suite \"A\" \"\" \"\" 1\n"
                                   "11 Suite \"B\" \"\" \"\" 1\nConfigEnd\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, RemoveAll({"a", "b"}));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    for (const char *folder : {"a/0", "a/599", "b/0", "b/599"})
        EXPECT_FALSE(Exists(dest_ + folder)) << folder;
}

// An undefined operation ends the list of its own suite: the next suite's
// package is still removed, and the package that stopped is not run again
// after the tree.
TEST_F(RemoveAllPasses, AnUndefinedOperationEndsOnlyItsOwnSuite)
{
    ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nFunction \"record\" \"run_record.so\" \"p\"\n"
                            "Function \"record\" \"run_record.so\" \"undefined\"\n"
                            "Package \"q\" \"\"\nFunction \"record\" \"run_record.so\" \"q\"\n"
                            "Copy \"f.txt\" \"q.txt\" 5 0644 0 0\n"
                            "Suite \"A\" p\nSuite \"B\" q\nConfigBegin\n"
                            "2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n10 Suite \"A\" \"\" \"\" 1\n"
                            "11 Suite \"B\" \"\" \"\" 1\nConfigEnd\n"));
    WriteText(dest_ + "q.txt", "hello");
    TR_InstOper *undefined = TR_instGetPackageFromName(CDInstPtr, "p")->pOperList->pNext;
    undefined->iType = 42;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, RemoveAll({"p", "q"}));
    EXPECT_EQ(3, CountOf(testing::internal::GetCapturedStderr(), "Error:Undefined operation 42\n"));
    undefined->iType = TR_OPER_FUNCTION; // so that the record frees as it was made
    EXPECT_EQ(EachPass({"p A", "q B"}), Records());
    EXPECT_FALSE(Exists(dest_ + "q.txt"));
}

class ConfigWalk : public PassTest {
protected:
    void LoadTree(const std::string &config)
    {
        ASSERT_NE(nullptr, Load("Package \"p\" \"\"\nFunction \"record\" \"run_record.so\" \"x\"\n"
                                "Package \"q\" \"\"\nFunction \"record\" \"run_record.so\" \"y\"\n"
                                "Suite \"A\" p\nSuite \"B\" q\nSuite \"Empty\"\n"
                                "ConfigBegin\n" + config + "ConfigEnd\n"));
    }

    int Walk(int id, TR_CustomPass pass, TR_InstMode mode)
    {
        return TR_instInstallConfig(CDInstPtr, TR_instGetConfigFromId(CDInstPtr, id),
                                    dest_.c_str(), update_, pass, mode);
    }

    std::string History() { return ReadText(dest_ + "SetupFiles/.prod.his"); }
};

// A main dialog among the children gives its message and 1; its siblings
// are still walked.
TEST_F(ConfigWalk, MainDialogChildFailsButSiblingsRun)
{
    LoadTree("3 CusDlg \"T\" \"\" \"\" 1 5 10 11\n5 MainDlg \"M\" \"\" \"\"\n"
             "10 Suite \"A\" \"\" \"\" 1\n11 Suite \"B\" \"\" \"\" 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Walk(3, TR_CUSTOM_PRE, TR_INST_INSTALL_MODE));
    EXPECT_EQ("Error: can only install a suite or a custom list of suites\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("record pass=2 delete=0 package=p suite=A\n"
              "record pass=2 delete=0 package=q suite=B\n",
              Records());
}

TEST_F(ConfigWalk, WhichSuitesEachModeTouches)
{
    LoadTree("3 CusDlg \"T\" \"\" \"\" 1 10 11\n10 Suite \"A\" \"\" \"\" 1\n"
             "11 Suite \"B\" \"\" \"\" 0\n");
    Suite("A")->iInstalled = 1;
    Suite("B")->iInstalled = 1;
    EXPECT_EQ(0, Walk(3, TR_CUSTOM_PRE, TR_INST_INSTALL_MODE)); // both installed: nothing
    EXPECT_EQ(0, Walk(3, TR_CUSTOM_PRE, TR_INST_DELETE_MODE));  // B deselected: removed
    EXPECT_EQ(0, Walk(3, TR_CUSTOM_POST, TR_INST_DELETE_ALL_MODE));
    EXPECT_EQ("record pass=2 delete=1 package=q suite=B\n", Records());
}

// After a TR_CUSTOM_INIT pass every selected suite is in the history file,
// touched or not, in any mode; a deselected one is not.
TEST_F(ConfigWalk, InitPassRecordsSelectedSuites)
{
    LoadTree("3 CusDlg \"T\" \"\" \"\" 1 10 11\n10 Suite \"A\" \"\" \"\" 1\n"
             "11 Suite \"B\" \"\" \"\" 0\n");
    Suite("A")->iInstalled = 1;
    TR_InitHistoryFile(dest_.c_str(), "Prod Name", "3");
    EXPECT_EQ(0, Walk(3, TR_CUSTOM_INIT, TR_INST_DELETE_ALL_MODE));
    EXPECT_EQ(0, Walk(3, TR_CUSTOM_PRE, TR_INST_INSTALL_MODE));
    EXPECT_EQ(0, Walk(3, TR_CUSTOM_INIT, TR_INST_DELETE_MODE));
    ASSERT_EQ(0, TR_instCommitHistoryFile(dest_.c_str(), 0));
    EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ +
                  "\nPackage \"p\" Installed\nPackage \"p\" Installed\n",
              History());
    EXPECT_EQ("", Records());
}

// A selected suite without packages installs and removes nothing, and is
// no failure of the pass.
TEST_F(ConfigWalk, SuiteWithoutPackagesIsNoFailure)
{
    LoadTree("3 CusDlg \"T\" \"\" \"\" 1 10 12\n10 Suite \"A\" \"\" \"\" 1\n"
             "12 Suite \"Empty\" \"\" \"\" 1\n");
    EXPECT_EQ(0, Walk(3, TR_CUSTOM_PRE, TR_INST_INSTALL_MODE));
    Suite("Empty")->iInstalled = 1;
    TR_instGetConfigFromId(CDInstPtr, 12)->trSelected = 0;
    EXPECT_EQ(0, Walk(3, TR_CUSTOM_PRE, TR_INST_DELETE_MODE));
    EXPECT_EQ("record pass=2 delete=0 package=p suite=A\n", Records());
}

TEST_F(ConfigWalk, RefusesMissingConfigurationOrDestination)
{
    LoadTree("3 CusDlg \"T\" \"\" \"\" 1 10 99\n10 Suite \"A\" \"\" \"\" 1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Walk(3, TR_CUSTOM_PRE, TR_INST_INSTALL_MODE)); // 99 names nothing
    EXPECT_EQ(1, TR_instInstallConfig(CDInstPtr, TR_instGetConfigFromId(CDInstPtr, 3), nullptr,
                                      update_, TR_CUSTOM_PRE, TR_INST_INSTALL_MODE));
    EXPECT_EQ(2, CountOf(testing::internal::GetCapturedStderr(),
                         "Error: invalid input to function TR_instInstallConfig\n"));
    EXPECT_EQ("record pass=2 delete=0 package=p suite=A\n", Records());
}

// A hand-made tree that lists a configuration below itself still ends.
TEST_F(ConfigWalk, BackwardChildIdEnds)
{
    LoadTree("3 CusDlg \"T\" \"\" \"\" 1 10\n10 Suite \"A\" \"\" \"\" 1\n");
    TR_InstConfigList *top = TR_instGetConfigFromId(CDInstPtr, 3);
    top->pKindData.pDlgData->iChildIds[1] = 3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Walk(3, TR_CUSTOM_PRE, TR_INST_INSTALL_MODE));
    EXPECT_EQ("Error: config id 3 must be greater than 3\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("record pass=2 delete=0 package=p suite=A\n", Records());
}

}  // namespace
