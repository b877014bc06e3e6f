// The installation run: what changes and how much, the checks before a run,
// and whole runs driven through TR_instCommandLineInstall: a first
// installation, a maintenance run that drops a suite, and remove all.
#include "TRinstCommandLine.h"

#include <chrono>
#include <cstring>
#include <thread>

// Before the X headers of Maintenancecr.h, whose macros gtest's names meet.
#include "TRinstCommandLine_test_util.h"
#include "TRinstFileOper_testutil.h"

#include "Maintenancecr.h"
#include "TRinst.h"
#include "TRinstHistory.h"
#include "TRinstSize.h"
#include "lock_holder.h"
#include "test_util.h"

using runtest::CountOf;
using runtest::Exists;
using runtest::Mode;
using runtest::ReadText;
using runtest::WriteText;

namespace {

std::string ReadLink(const std::string &path)
{
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n >= 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Two suites sharing package s: A lists a and s, B lists b and s.
const char *kTwoSuites =
    "Package \"a\" \"\"\nPackage \"b\" \"\"\nPackage \"s\" \"\"\n"
    "Suite \"A\" a s\nSuite \"B\" b s\n"
    "ConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n"
    "10 Suite \"A\" \"\" \"\" 1\n11 Suite \"B\" \"\" \"\" 1\nConfigEnd\n";

struct ChangeCase {
    const char *name;
    int aInstalled, aSelected, bInstalled, bSelected;
    int affected;
    int readAbsolute, readSigned, writeAbsolute;
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Changes : public runtest::ScratchTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(Changes, CountsChangingPackagesOnce)
{
    const ChangeCase &c = GetParam();
    ASSERT_NE(nullptr, Load(kTwoSuites));
    const struct { const char *name; int size; } sizes[] = {{"a", 100}, {"b", 20}, {"s", 3}};
    for (const auto &size : sizes) {
        TR_InstPackage *package = TR_instGetPackageFromName(CDInstPtr, size.name);
        package->iReadSize = size.size;
        package->iWriteSize = size.size * 10;
    }
    TR_InstConfigList *a = TR_instGetConfigFromId(CDInstPtr, 10);
    TR_InstConfigList *b = TR_instGetConfigFromId(CDInstPtr, 11);
    a->trInstalled = c.aInstalled;
    a->trSelected = c.aSelected;
    b->trInstalled = c.bInstalled;
    b->trSelected = c.bSelected;
    // The history marks the packages of installed suites.
    for (TR_InstConfigList *suite : {a, b})
        if (suite->trInstalled)
            for (TR_InstPackageNode *n = suite->pKindData.pSuiteData->pSuite->pPackageList; n;
                 n = n->pNext)
                n->pPackage->iInstalled = 1;

    TR_InstConfigList *top = TR_instGetConfigFromId(CDInstPtr, 2);
    EXPECT_EQ(c.readAbsolute, TR_instGetTrueSize(CDInstPtr, top, 1, 1)) << c.name;
    EXPECT_EQ(c.readSigned, TR_instGetTrueSize(CDInstPtr, top, 1, 0)) << c.name;
    EXPECT_EQ(c.writeAbsolute, TR_instGetTrueSize(CDInstPtr, top, 4096, 1)) << c.name;
    EXPECT_EQ(c.affected, TR_instNumPackagesAffected(CDInstPtr, top)) << c.name;
    // The marks are cleared again for the next sum.
    for (const auto &size : sizes)
        EXPECT_EQ(0, TR_instGetPackageFromName(CDInstPtr, size.name)->iCounted) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Run, Changes,
    ::testing::Values(
        // Only A is dropped: a goes, s stays for B.
        ChangeCase{"drop A", 1, 0, 1, 1, 1, 100, -100, 1000},
        // Two new suites: s is listed twice but installed, and counted, once.
        ChangeCase{"add both", 0, 1, 0, 1, 4, 123, 123, 1230},
        ChangeCase{"nothing changes", 1, 1, 0, 0, 0, 0, 0, 0},
        // A comes, B goes; s moves from B to A and does not change.
        ChangeCase{"swap", 0, 1, 1, 0, 2, 120, 80, 1200}),
    runtest::ByName());

class InUse : public runtest::ScratchTest {};

TEST_F(InUse, CountsSelectedListings)
{
    ASSERT_NE(nullptr, Load(kTwoSuites));
    TR_InstConfigList *top = TR_instGetConfigFromId(CDInstPtr, 2);
    TR_instGetConfigFromId(CDInstPtr, 11)->trSelected = 0;
    TR_instUpdateNumInUseFlag(CDInstPtr, top, 1);
    TR_instUpdateNumInUseFlag(CDInstPtr, top, 0);
    EXPECT_EQ(1, TR_instGetPackageFromName(CDInstPtr, "a")->iInUse);
    EXPECT_EQ(0, TR_instGetPackageFromName(CDInstPtr, "b")->iInUse);
    EXPECT_EQ(1, TR_instGetPackageFromName(CDInstPtr, "s")->iInUse);

    testing::internal::CaptureStdout();
    TR_instUpdateNumInUseFlag(CDInstPtr, nullptr, 1);
    EXPECT_EQ(0, TR_instNumPackagesAffected(nullptr, top));
    EXPECT_EQ(0, TR_instCountBytesToInstall(CDInstPtr, nullptr, 1, 1));
    EXPECT_EQ("Invalid args to UpdateNumInUseFlag\nInvalid args to NumPackagesAffected\n"
              "Invalid arguments to TR_instCountBytesToInstall\n",
              testing::internal::GetCapturedStdout());
}

struct CheckCase {
    const char *name;
    const char *prepare; // shell commands run in the scratch folder first
    int answer;
    const char *box;     // what the box prints, ROOT standing for the root
};

void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class PreInstallCheck : public runtest::ScratchTest,
                        public ::testing::WithParamInterface<CheckCase> {};

TEST_P(PreInstallCheck, RefusesWithABox)
{
    const CheckCase &c = GetParam();
    if (getuid() != 0 && std::strstr(c.prepare, "chmod") != nullptr)
        GTEST_SKIP() << "needs root: it writes below a directory without write permission";
    ASSERT_NE(nullptr, Load(kTwoSuites));
    ASSERT_EQ(0, std::system(("cd '" + dir_ + "' && " + c.prepare).c_str()));
    if (std::strcmp(c.name, "nothing changes") == 0)
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 2), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.answer, TR_instPreInstallCheck(CDInstPtr, TR_instGetConfigFromId(CDInstPtr, 2)));
    EXPECT_EQ(runtest::ReplaceAll(c.box, "ROOT", root_), testing::internal::GetCapturedStdout());
    // A run that may start has its destination made.
    if (c.answer == 1) {
        struct stat st;
        EXPECT_TRUE(stat(dest_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << dest_;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Run, PreInstallCheck,
    ::testing::Values(
        CheckCase{"nothing changes", "true", 0, "Nothing to Install/RemoveReturning OK\n"},
        CheckCase{"root is a file", "touch root", 0,
                  "Unable to create install directory:\nROOT/Prod/Returning OK\n"},
        CheckCase{"root not writable", "mkdir root && chmod 0500 root", 0,
                  "Install path does not have read/write permissions:\nROOT/Returning OK\n"},
        CheckCase{"root made", "true", 1, ""}),
    runtest::ByName());

// A medium with three suites' worth of packages for whole runs: "base"
// carries a stand-in for the installed setup program and the module itself,
// the two protected files of a removal.
const char *kRunMedium =
    "Package \"base\" \"\"\n"
    "Mkdir \"dir\" 0755 0 0\nMkdir \"dir/sub\" 0755 0 0\n"
    "Copy \"f.txt\" \"dir/sub/f.txt\" 5 0640 0 0\n"
    "Copy \"setup\" \"setup\" 6 0755 0 0\n"
    "Copy \"SetupFiles/run_record.so\" \"\" 1 0755 0 0\n"
    "Function \"record\" \"run_record.so\" \"base\"\n"
    "Package \"extra\" \"\"\n"
    "Mkdir \"extra\" 0755 0 0\n"
    "Copy \"g.txt\" \"extra/g.txt\" 4 0644 0 0\n"
    "Function \"record\" \"run_record.so\" \"extra\"\n"
    "Package \"shared\" \"\"\n"
    "Copy \"s.txt\" \"shared.txt\" 3 0644 0 0\n"
    "Suite \"Base\" base shared\nSuite \"Extra\" extra shared\n"
    "ConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10 11\n3 CusDlg \"Typical\" \"\" \"\" 1 10 11\n"
    "10 Suite \"Base\" \"\" \"\" 1\n11 Suite \"Extra\" \"\" \"\" 1\nConfigEnd\n";

class WholeRun : public runtest::ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        WriteText(medium_ + "/f.txt", "hello");
        WriteText(medium_ + "/setup", "setup\n");
        WriteText(medium_ + "/g.txt", "gggg");
        WriteText(medium_ + "/s.txt", "sss");
    }

    void TearDown() override
    {
        mbMaintenance = nullptr;
        ScratchTest::TearDown();
    }

    // Loads the medium afresh and reads the destination's history against
    // configuration 2, as a maintenance start does.
    int LoadInstalled(const std::string &medium = kRunMedium, int configId = 2)
    {
        if (CDInstPtr != nullptr)
            TR_instFreeCDinst(CDInstPtr);
        CDInstPtr = nullptr;
        EXPECT_NE(nullptr, Load(medium));
        testing::internal::CaptureStdout();
        std::string dest = TR_instGetDestinationDirectory();
        int found = TR_UpdateSuiteHistory(CDInstPtr, TR_instGetConfigFromId(CDInstPtr, configId),
                                          CDInstPtr->pSuiteList, dest.c_str(),
                                          CDInstPtr->pProductName, CDInstPtr->pProductVersion);
        testing::internal::GetCapturedStdout();
        return found;
    }

    // The run's standard output, the child's included, goes to out when given.
    int Install(int configId, int removeAll, std::string *out = nullptr)
    {
        EXPECT_EQ(0, TR_instSetSizes(CDInstPtr));
        testing::internal::CaptureStdout();
        int result = TR_instCommandLineInstall(
            CDInstPtr, TR_instGetConfigFromId(CDInstPtr, configId), removeAll);
        std::string text = testing::internal::GetCapturedStdout();
        if (out != nullptr)
            *out = text;
        return result;
    }

    void FirstInstall()
    {
        ASSERT_NE(nullptr, Load(kRunMedium));
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
        ASSERT_EQ(0, Install(3, 0));
        ASSERT_TRUE(Exists(dest_ + "extra/g.txt"));
        std::remove(record_.c_str());
    }

    std::string History() { return ReadText(dest_ + "SetupFiles/.prod.his"); }
    std::string Log() { return ReadText(dest_ + "SetupFiles/setup.log"); }
};

TEST_F(WholeRun, MaintenanceRunRemovesTheDeselectedSuite)
{
    FirstInstall();
    ASSERT_EQ(1, LoadInstalled());
    TR_instGetConfigFromId(CDInstPtr, 11)->trSelected = 0;
    mbMaintenance = reinterpret_cast<Widget>(this);
    EXPECT_EQ(0, Install(2, 0));

    EXPECT_FALSE(Exists(dest_ + "extra"));
    EXPECT_TRUE(Exists(dest_ + "shared.txt")); // still used by Base
    EXPECT_TRUE(Exists(dest_ + "dir/sub/f.txt"));
    EXPECT_EQ("record pass=2 delete=1 package=extra suite=Extra\n"
              "record pass=3 delete=1 package=extra suite=Extra\n"
              "record pass=5 delete=1 package=extra suite=Extra\n",
              Records());
    std::string kept = "Package \"base\" Installed\nPackage \"shared\" Installed\n";
    EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\n" + kept + kept, History());
    EXPECT_NE(std::string::npos, Log().find("Starting Installation\nRunning in Maintenance mode\n"
                                            "Installation Completed\n"));
}

TEST_F(WholeRun, RemoveAllLeavesOnlyProtectedFiles)
{
    FirstInstall();
    ASSERT_EQ(1, LoadInstalled());
    // As when the copy of the installer in the destination runs: the module
    // is loaded from the destination, which must not delete it.
    TR_instSetSourceDirectory(dest_.c_str());
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 2), 0);
    mbMaintenance = reinterpret_cast<Widget>(this);
    EXPECT_EQ(0, Install(2, 1));

    EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his"));
    EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his.lock"));
    EXPECT_FALSE(Exists(dest_ + "cdinst.dat"));
    EXPECT_FALSE(Exists(dest_ + "dir")); // dir/sub went first
    EXPECT_FALSE(Exists(dest_ + "extra"));
    EXPECT_FALSE(Exists(dest_ + "shared.txt"));
    EXPECT_TRUE(Exists(dest_ + "setup"));
    EXPECT_TRUE(Exists(dest_ + "SetupFiles/run_record.so"));
    EXPECT_EQ("record pass=2 delete=1 package=base suite=Base\n"
              "record pass=2 delete=1 package=extra suite=Extra\n"
              "record pass=3 delete=1 package=base suite=Base\n"
              "record pass=3 delete=1 package=extra suite=Extra\n"
              "record pass=5 delete=1 package=base suite=Base\n"
              "record pass=5 delete=1 package=extra suite=Extra\n",
              Records());
    std::string log = Log();
    EXPECT_NE(std::string::npos,
              log.find("Starting Installation\nRunning in Maintenance mode\nRemoving All Files\n"
                       "Installation Completed\n"));
    // Remove all writes no toolchest line: the one of the first run stays alone.
    EXPECT_EQ(1, CountOf(ReadText(dir_ + "/.auxchestrc"), "sinclude "));
}

TEST_F(WholeRun, ReturnsOneWhenTheChildFails)
{
    ASSERT_NE(nullptr, Load(std::string(kRunMedium) +
                            "Package \"bad\" \"\"\nFunction \"record_fail\" \"run_record.so\" \"x\"\n"
                            "Suite \"Bad\" bad\nConfigBegin\n4 CusDlg \"Bad\" \"\" \"\" 1 12\n"
                            "12 Suite \"Bad\" \"\" \"\" 1\nConfigEnd\n"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(4, 0));
    EXPECT_EQ("Error: record_fail: x failed in pass 2\nError: record_fail: x failed in pass 3\n"
              "Error: record_fail: x failed in pass 4\nError: record_fail: x failed in pass 5\n",
              testing::internal::GetCapturedStderr());
    EXPECT_NE(std::string::npos, Log().find("Error during the installation\n"));
}

// kRunMedium and a suite Bad whose module fails in every pass, offered with
// the others by configuration 4.
const std::string kBadMedium = std::string(kRunMedium) +
                               "Package \"bad\" \"\"\nFunction \"record_fail\" \"run_record.so\" \"x\"\n"
                               "Suite \"Bad\" bad\nConfigBegin\n4 CusDlg \"All\" \"\" \"\" 1 10 11 12\n"
                               "12 Suite \"Bad\" \"\" \"\" 1\nConfigEnd\n";

// A run that reaches its end with failures records what it left installed:
// every package it installed or kept, none whose install failed (a line
// 'Failed' names those for a later command-line run), and the packages of
// the history before that are still there. It still fails.
TEST_F(WholeRun, AFailedFirstInstallationRecordsWhatItInstalled)
{
    ASSERT_NE(nullptr, Load(kBadMedium));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(4, 0));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Exists(dest_ + "extra/g.txt"));
    std::string pass = "Package \"base\" Installed\nPackage \"shared\" Installed\n"
                       "Package \"extra\" Installed\nPackage \"shared\" Installed\n";
    EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\n" + pass + pass +
                  "Failed \"bad\"\n",
              History());
    EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his.new"));

    // The next start finds the installation, with the failed suite not in it.
    ASSERT_EQ(1, LoadInstalled(kBadMedium, 4));
    EXPECT_EQ(1, TR_instGetConfigFromId(CDInstPtr, 10)->trInstalled);
    EXPECT_EQ(1, TR_instGetConfigFromId(CDInstPtr, 11)->trInstalled);
    EXPECT_EQ(0, TR_instGetConfigFromId(CDInstPtr, 12)->trInstalled);
}

TEST_F(WholeRun, AFailedMaintenanceRunRecordsWhatItLeft)
{
    FirstInstall();
    ASSERT_EQ(1, LoadInstalled(kBadMedium, 4));
    TR_instGetConfigFromId(CDInstPtr, 11)->trSelected = 0;
    TR_instGetConfigFromId(CDInstPtr, 12)->trSelected = 1;
    mbMaintenance = reinterpret_cast<Widget>(this);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(4, 0));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Exists(dest_ + "extra"));
    std::string kept = "Package \"base\" Installed\nPackage \"shared\" Installed\n";
    EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\n" + kept + kept +
                  "Failed \"bad\"\n",
              History());
}

// Remove all keeps in the record what it could not remove, named as the
// record named it (installed, or failed: a package whose install failed is
// removed too), so that a later run finds it again; everything else is gone
// from it.
TEST_F(WholeRun, AFailedRemoveAllKeepsWhatItCouldNotRemove)
{
    for (const char *line : {"Package \"bad\" Installed", "Failed \"bad\""}) {
        SCOPED_TRACE(line);
        if (CDInstPtr != nullptr)
            TR_instFreeCDinst(CDInstPtr);
        FirstInstall();
        WriteText(dest_ + "SetupFiles/.prod.his", History() + line + "\n");
        ASSERT_EQ(1, LoadInstalled(kBadMedium, 4));
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 0);
        mbMaintenance = reinterpret_cast<Widget>(this);
        testing::internal::CaptureStderr();
        EXPECT_EQ(1, Install(4, 1));
        EXPECT_EQ("Error: record_fail: x failed in pass 2\nError: record_fail: x failed in pass 3\n"
                  "Error: record_fail: x failed in pass 5\n",
                  testing::internal::GetCapturedStderr());
        EXPECT_FALSE(Exists(dest_ + "extra"));
        EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\n" + line + "\n", History());
        mbMaintenance = nullptr;
    }
}

// A removal that leaves its file fails: the file stays, an error line names
// it and why, its package stays named by the history and the run ends with
// 1, in Remove all and in a run that drops a suite alike.
TEST_F(WholeRun, AFileThatStaysIsAFailedRemoval)
{
    struct Case {
        const char *stuck, *package;
        int removeAll;
    } cases[] = {{"shared.txt", "shared", 1}, {"extra/g.txt", "extra", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stuck);
        ASSERT_EQ(0, std::system(("rm -rf '" + root_ + "'").c_str()));
        if (CDInstPtr != nullptr)
            TR_instFreeCDinst(CDInstPtr);
        FirstInstall();
        opstest::Immutable immutable;
        if (!immutable.set(dest_ + c.stuck))
            GTEST_SKIP() << "the file system can't make files immutable here";
        ASSERT_EQ(1, LoadInstalled());
        if (c.removeAll)
            TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 2), 0);
        else
            TR_instGetConfigFromId(CDInstPtr, 11)->trSelected = 0;
        mbMaintenance = reinterpret_cast<Widget>(this);
        testing::internal::CaptureStderr();
        EXPECT_EQ(1, Install(2, c.removeAll));
        EXPECT_EQ("Error: Can't remove " + dest_ + c.stuck + ": Operation not permitted\n",
                  testing::internal::GetCapturedStderr());
        mbMaintenance = nullptr;
        EXPECT_TRUE(Exists(dest_ + c.stuck));
        EXPECT_NE(std::string::npos,
                  History().find(std::string("Package \"") + c.package + "\" Installed\n"));
        if (c.removeAll) {
            EXPECT_FALSE(Exists(dest_ + "dir"));
            EXPECT_EQ(std::string::npos, History().find("\"base\""));
        }
    }
}

// Links that another user planted below the root are not followed, before
// a first installation as after one: nothing outside is written or removed,
// the installer's own files neither, an error line names the link and the
// run ends with 1; what could not be removed stays named.
TEST_F(WholeRun, NothingIsReachedThroughALinkOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make links of another user";
    const std::string outside = dir_ + "/outside";
    auto plant = [&](const std::string &link) {
        ASSERT_EQ(0, std::system(("rm -rf '" + link + "' '" + outside + "' && mkdir -p '" +
                                  outside + "/sub'").c_str()));
        WriteText(outside + "/g.txt", "theirs");
        WriteText(outside + "/c/one.txt", "their c");
        WriteText(outside + "/setup.log", "their log\n");
        ASSERT_EQ(0, chmod((outside + "/setup.log").c_str(), 0666));
        ASSERT_EQ(0, symlink(outside.c_str(), link.c_str()));
        ASSERT_EQ(0, lchown(link.c_str(), 65534, 65534));
    };
    auto untouched = [&] {
        EXPECT_EQ("theirs", ReadText(outside + "/g.txt"));
        EXPECT_EQ("their c", ReadText(outside + "/c/one.txt"));
        EXPECT_EQ("their log\n", ReadText(outside + "/setup.log"));
        EXPECT_EQ(0666, Mode(outside + "/setup.log"));
        EXPECT_EQ("c\ng.txt\nsetup.log\nsub\n", runtest::Listing(outside));
    };

    // After an installation: the folder of a package, and the common
    // destination that an archive went into, replaced by a link. Through a
    // link of root in their place, Remove all removes what is there.
    const std::string medium = std::string(kRunMedium) +
        "Package \"common\" \"\"\nUntar2 \"<CommonDest>\" \"c.tar\" 10240 \"c/one.txt\" 3\n"
        "Suite \"Common\" common\nConfigBegin\n4 CusDlg \"All\" \"\" \"\" 1 10 11 12\n"
        "12 Suite \"Common\" \"\" \"\" 1\nConfigEnd\n";
    ASSERT_EQ(0, std::system(("cd '" + dir_ + "' && mkdir -p stage/c && printf abc > stage/c/one.txt"
                              " && tar -cf medium/c.tar -C stage c/one.txt").c_str()));
    const struct {
        std::string link;
        const char *package, *file;
    } after[] = {{dest_ + "extra", "extra", "g.txt"}, {root_ + "/Trevalis", "common", "c/one.txt"}};
    for (const auto &c : after) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(0, std::system(("rm -rf '" + root_ + "' && mkdir -p '" + root_ + "/Trevalis'").c_str()));
        ASSERT_EQ(0, LoadInstalled(medium, 4));
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 1);
        ASSERT_EQ(0, Install(4, 0));
        plant(c.link);
        ASSERT_EQ(1, LoadInstalled(medium, 4));
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 0);
        mbMaintenance = reinterpret_cast<Widget>(this);
        testing::internal::CaptureStderr();
        EXPECT_EQ(1, Install(4, 1));
        EXPECT_EQ("Error: Not following " + c.link + ": a link that another user made\n",
                  testing::internal::GetCapturedStderr());
        untouched();
        EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\nPackage \"" + c.package +
                      "\" Installed\n",
                  History());

        ASSERT_EQ(0, lchown(c.link.c_str(), 0, 0));
        ASSERT_EQ(1, LoadInstalled(medium, 4));
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 0);
        EXPECT_EQ(0, Install(4, 1));
        EXPECT_FALSE(Exists(outside + "/" + c.file));
        EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his"));
        mbMaintenance = nullptr;
    }

    // Before a first installation: a folder of package files, and the folder
    // of the installer's own files.
    for (const char *name : {"dir", "SetupFiles"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(0, std::system(("rm -rf '" + root_ + "' && mkdir -p '" + dest_ + "'").c_str()));
        plant(dest_ + name);
        TR_instFreeCDinst(CDInstPtr);
        ASSERT_NE(nullptr, Load(kRunMedium));
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(1, TR_instCommandLineInstall(CDInstPtr, TR_instGetConfigFromId(CDInstPtr, 3), 0));
        std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        untouched();
        if (std::string(name) == "dir") {
            EXPECT_NE(std::string::npos,
                      err.find("Error: Not following " + dest_ + "dir: a link that another user made\n"))
                << err;
            EXPECT_NE(std::string::npos, History().find("Failed \"base\"\n"));
            EXPECT_TRUE(Exists(dest_ + "extra/g.txt"));
        } else {
            EXPECT_NE(std::string::npos, err.find("Error: can't lock the destination")) << err;
        }
    }
}

// Remove all removes every package the history names, whatever becomes of
// their suites: suite Mixed holds an installed package beside one whose
// install failed (its second file was missing), so it is not whole; both go,
// the failed one's file that never came counts as gone, and the history
// with them.
TEST_F(WholeRun, RemoveAllRemovesEveryPackageTheHistoryNames)
{
    const std::string medium = std::string(kRunMedium) +
        "Package \"whole\" \"\"\nCopy \"g.txt\" \"whole.txt\" 4 0644 0 0\n"
        "Package \"half\" \"\"\nMkdir \"half\" 0755 0 0\nCopy \"s.txt\" \"half/one.txt\" 3 0644 0 0\n"
        "Copy \"gone.txt\" \"half/two.txt\" 3 0644 0 0\nSuite \"Mixed\" whole half\n"
        "ConfigBegin\n4 CusDlg \"All\" \"\" \"\" 1 10 11 12\n12 Suite \"Mixed\" \"\" \"\" 1\nConfigEnd\n";
    ASSERT_NE(nullptr, Load(medium));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(4, 0));
    testing::internal::GetCapturedStderr();
    ASSERT_NE(std::string::npos, History().find("Package \"whole\" Installed\nFailed \"half\"\n"));
    ASSERT_TRUE(Exists(dest_ + "half/one.txt"));

    ASSERT_EQ(1, LoadInstalled(medium, 4));
    EXPECT_EQ(0, TR_instGetConfigFromId(CDInstPtr, 12)->trInstalled);
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 0);
    mbMaintenance = reinterpret_cast<Widget>(this);
    EXPECT_EQ(0, Install(4, 1));
    for (const char *gone : {"whole.txt", "half", "extra", "dir", "shared.txt",
                             "SetupFiles/.prod.his", "SetupFiles/.prod.his.new"})
        EXPECT_FALSE(Exists(dest_ + gone)) << gone;
}

// A newer medium whose configuration 2 no longer offers suite Extra, and
// that lists its package in no suite: Remove all removes what the history
// names all the same, the package no suite lists under the empty suite
// name, after the tree.
TEST_F(WholeRun, RemoveAllRemovesAPackageNoSuiteListsAnyMore)
{
    FirstInstall();
    std::string newer = kRunMedium;
    newer = newer.substr(0, newer.find("Suite \"Base\"")) +
            "Suite \"Base\" base shared\nConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1 10\n"
            "3 CusDlg \"Typical\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\nConfigEnd\n";
    ASSERT_EQ(1, LoadInstalled(newer));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 2), 0);
    mbMaintenance = reinterpret_cast<Widget>(this);
    EXPECT_EQ(0, Install(2, 1));
    std::string expected;
    for (int pass : {2, 3, 5})
        expected += "record pass=" + std::to_string(pass) + " delete=1 package=base suite=Base\n" +
                    "record pass=" + std::to_string(pass) + " delete=1 package=extra suite=\n";
    EXPECT_EQ(expected, Records());
    EXPECT_FALSE(Exists(dest_ + "extra"));
    EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his"));
}

// After a first installation in which the package holding most of the
// bytes failed (its second file was missing), Remove all measures what it
// removes: its total is the bytes of every package the history names plus
// the setup description's, and the terminal's status ends near 100%.
TEST_F(WholeRun, RemoveAllMeasuresWhatItRemoves)
{
    const std::string medium = std::string(kRunMedium) +
        "Package \"big\" \"\"\nCopy \"big.txt\" \"big.txt\" 20000 0644 0 0\n"
        "Copy \"gone.txt\" \"gone.txt\" 3 0644 0 0\nSuite \"Big\" big\n"
        "ConfigBegin\n4 CusDlg \"All\" \"\" \"\" 1 10 11 12\n12 Suite \"Big\" \"\" \"\" 1\nConfigEnd\n";
    WriteText(medium_ + "/big.txt", std::string(20000, 'x'));
    ASSERT_NE(nullptr, Load(medium));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(4, 0));
    testing::internal::GetCapturedStderr();
    ASSERT_NE(std::string::npos, History().find("Failed \"big\"\n"));

    ASSERT_EQ(1, LoadInstalled(medium, 4));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 0);
    mbMaintenance = reinterpret_cast<Widget>(this);
    std::string out;
    EXPECT_EQ(0, Install(4, 1, &out));
    EXPECT_FALSE(Exists(dest_ + "big.txt"));
    unsigned int named = 0;
    for (const char *name : {"base", "extra", "shared", "big"})
        named += static_cast<unsigned int>(TR_instGetPackageFromName(CDInstPtr, name)->iReadSize);
    struct stat st;
    ASSERT_EQ(0, stat((medium_ + "/cdinst.dat").c_str(), &st));
    EXPECT_EQ(named + static_cast<unsigned int>(st.st_size), GetProgressBarTotalSize());
    size_t last = out.rfind("Status:");
    ASSERT_NE(std::string::npos, last) << out;
    double percent = std::strtod(out.c_str() + last + 7, nullptr);
    EXPECT_GE(percent, 99.0) << out.substr(last);
    EXPECT_LE(percent, 101.0) << out.substr(last);
}

// Remove all whose scratch history can't be written (a directory planted
// there): when everything went, the history goes all the same, no scratch
// file being needed; only when a removal failed does the history from
// before stay, naming more than is left, never less.
TEST_F(WholeRun, RemoveAllPastAScratchThatCantBeWritten)
{
    const std::string scratch = dest_ + "SetupFiles/.prod.his.new";
    FirstInstall();
    ASSERT_EQ(0, mkdir(scratch.c_str(), 0755));
    ASSERT_EQ(1, LoadInstalled());
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 2), 0);
    mbMaintenance = reinterpret_cast<Widget>(this);
    EXPECT_EQ(0, Install(2, 1));
    EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his"));
    EXPECT_FALSE(Exists(dest_ + "extra"));
    EXPECT_TRUE(Exists(scratch));  // not the installer's to remove

    TR_instFreeCDinst(CDInstPtr);
    ASSERT_EQ(0, rmdir(scratch.c_str()));
    FirstInstall();
    ASSERT_EQ(0, mkdir(scratch.c_str(), 0755));
    WriteText(dest_ + "SetupFiles/.prod.his", History() + "Package \"bad\" Installed\n");
    std::string before = History();
    ASSERT_EQ(1, LoadInstalled(kBadMedium, 4));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(4, 1));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("Error: Unable to open " + dest_ +
                                                            "/SetupFiles/.prod.his.new\n"));
    EXPECT_FALSE(Exists(dest_ + "extra"));
    EXPECT_EQ(before, History());
}

// An error line fails the run even when the operation that wrote it does not
// count in the child's status (a CopyZ copy here); its package is not
// recorded as installed.
TEST_F(WholeRun, AnErrorLineFailsTheRunTheChildCallsDone)
{
    ASSERT_NE(nullptr, Load("Package \"z\" \"\"\nCopyZ \"gone.z\" \"\" 10 0644 0 0\n"
                            "Suite \"Z\" z\nConfigBegin\n3 CusDlg \"T\" \"\" \"\" 1 10\n"
                            "10 Suite \"Z\" \"\" \"\" 1\nConfigEnd\n"));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(3, 0));
    EXPECT_EQ("Error: Copyfile can't open file: gone.z\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, installError);
    EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\nFailed \"z\"\n", History());
}

// The user declined the installation found in a folder and kept the folder:
// what was installed there before is still there, so the first installation
// keeps it in its record, and Remove all later removes it too.
TEST_F(WholeRun, AFirstInstallationOverADeclinedOneKeepsItsPackages)
{
    FirstInstall();
    TR_instFreeCDinst(CDInstPtr);
    ASSERT_NE(nullptr, Load(kRunMedium));  // no history read: as after the refusal
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
    TR_instGetConfigFromId(CDInstPtr, 11)->trSelected = 0;
    EXPECT_EQ(0, Install(3, 0));
    std::string base = "Package \"base\" Installed\nPackage \"shared\" Installed\n";
    EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\n" + base + base +
                  "Package \"extra\" Installed\n",
              History());

    ASSERT_EQ(1, LoadInstalled());
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 2), 0);
    mbMaintenance = reinterpret_cast<Widget>(this);
    EXPECT_EQ(0, Install(2, 1));
    EXPECT_FALSE(Exists(dest_ + "extra"));
    EXPECT_FALSE(Exists(dest_ + "dir"));
    EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his"));
}

// A module's package stands by the module's return value: an error line it
// writes, in whatever way, or a source it skips through the exported
// question, fails the run (its error line reaches the parent as any other),
// not its package, also after a completion line that it wrote early.
TEST_F(WholeRun, AModulesErrorLineFailsTheRunNotItsPackage)
{
    struct Case {
        const char *function, *argument, *error;
    };
    for (const Case &c : {Case{"record_write", "fprintf -1 own trouble", "own trouble"},
                          Case{"record_write", "send -1 own trouble", "own trouble"},
                          Case{"record_write", "write -1 own trouble", "own trouble"},
                          Case{"record_write", "dup2 -1 own trouble", "own trouble"},
                          Case{"record_write", "system -1 own trouble", "own trouble"},
                          Case{"record_write", "query gone.txt", "record_write can't find: gone.txt"},
                          Case{"record_say", "1|# Installation completed|-1 own trouble",
                               "own trouble"}}) {
        SCOPED_TRACE(c.argument);
        if (CDInstPtr != nullptr)
            TR_instFreeCDinst(CDInstPtr);
        ASSERT_NE(nullptr, Load("Package \"say\" \"\"\nCopy \"f.txt\" \"say.txt\" 5 0644 0 0\n"
                                "Function \"" + std::string(c.function) + "\" \"run_record.so\" \"" +
                                c.argument + "\"\nPackage \"quiet\" \"\"\n"
                                "Copy \"g.txt\" \"quiet.txt\" 4 0644 0 0\n"
                                "Suite \"S\" say quiet\nConfigBegin\n3 CusDlg \"T\" \"\" \"\" 1 10\n"
                                "10 Suite \"S\" \"\" \"\" 1\nConfigEnd\n"));
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(1, Install(3, 0));
        EXPECT_EQ("Error: " + std::string(c.error) + "\n", testing::internal::GetCapturedStderr());
        std::string both = "Package \"say\" Installed\nPackage \"quiet\" Installed\n";
        EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\n" + both + both, History());
    }
}

// Only the update pipe's lines are error lines: a module that writes a list
// item into the log with the line primitive fails nothing.
TEST_F(WholeRun, ADashLineInTheLogIsNoError)
{
    ASSERT_NE(nullptr, Load("Package \"say\" \"\"\nFunction \"record_write\" \"run_record.so\" "
                            "\"log - a list item\"\nSuite \"S\" say\nConfigBegin\n"
                            "3 CusDlg \"T\" \"\" \"\" 1 10\n10 Suite \"S\" \"\" \"\" 1\nConfigEnd\n"));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, Install(3, 0));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ +
                  "\nPackage \"say\" Installed\nPackage \"say\" Installed\n",
              History());
    std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("\n- a list item\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Installation Completed\n")) << log;
}

// kRunMedium and a suite Quit whose module writes the completion line and
// ends the installer child itself, with the given status, in the install
// TR_CUSTOM_INIT pass; configuration 4 offers it with the others.
std::string QuitMedium(const char *status)
{
    return std::string(kRunMedium) + "Package \"quit\" \"\"\nFunction \"record_exit\" " +
           "\"run_record.so\" \"3 0 " + status + "\"\nSuite \"Quit\" quit\nConfigBegin\n" +
           "4 CusDlg \"All\" \"\" \"\" 1 10 11 12\n12 Suite \"Quit\" \"\" \"\" 1\nConfigEnd\n";
}

// Only the child's own end finishes a run: a module that writes the
// completion line and ends the child, whatever the status, breaks the run
// off. A first installation then records nothing, a maintenance run keeps
// the history from before.
TEST_F(WholeRun, AModuleThatEndsTheChildBreaksTheRunOff)
{
    for (const char *status : {"0", "1"}) {
        SCOPED_TRACE(status);
        ASSERT_EQ(0, std::system(("rm -rf '" + root_ + "'").c_str()));
        if (CDInstPtr != nullptr)
            TR_instFreeCDinst(CDInstPtr);
        ASSERT_NE(nullptr, Load(QuitMedium(status)));
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 1);
        EXPECT_EQ(1, Install(4, 0));
        EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his"));
        EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his.new"));

        TR_instFreeCDinst(CDInstPtr);
        FirstInstall();
        std::string before = History();
        ASSERT_EQ(1, LoadInstalled(QuitMedium(status), 4));
        TR_instGetConfigFromId(CDInstPtr, 12)->trSelected = 1;
        mbMaintenance = reinterpret_cast<Widget>(this);
        EXPECT_EQ(1, Install(4, 0));
        mbMaintenance = nullptr;
        EXPECT_EQ(before, History());
        EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his.new"));
    }
}

// The run is over at the child's own end: a command that a module left in
// the background, which writes an error line on the pipe once the child has
// ended (its end line written before) and then holds the pipe for a minute,
// neither holds the run nor changes its outcome, however fast the machine.
TEST_F(WholeRun, ACommandHoldingThePipeAfterTheChildsEndChangesNothing)
{
    trinst_test::EndsSpawnedGroup spawned{dir_ + "/spawned"};
    WriteText(dir_ + "/late.sh", trinst_test::kAfterTheChildsEnd);
    ASSERT_NE(nullptr, Load(std::string(kRunMedium) +
                            "Package \"late\" \"\"\nFunction \"record_system\" \"run_record.so\" "
                            "\"3 0 sh " + dir_ + "/late.sh $PPID " + dir_ + "/wrote & echo $! > " +
                            spawned.pidFile +
                            "\"\nSuite \"Late\" late\nConfigBegin\n"
                            "4 CusDlg \"All\" \"\" \"\" 1 10 11 12\n12 Suite \"Late\" \"\" \"\" 1\n"
                            "ConfigEnd\n"));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 4), 1);
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, Install(4, 0));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 40);
    std::string pass = "Package \"base\" Installed\nPackage \"shared\" Installed\n"
                       "Package \"extra\" Installed\nPackage \"shared\" Installed\n"
                       "Package \"late\" Installed\n";
    EXPECT_EQ("HistoryFileVersion 2\nProd Name\n3\n" + medium_ + "\n" + pass + pass, History());
    EXPECT_NE(std::string::npos, Log().find("Installation Completed\n"));
    // The line went out, after the run: within a minute, however slow.
    for (int i = 0; i < 600 && !Exists(dir_ + "/wrote"); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(Exists(dir_ + "/wrote")) << "the command never wrote its line";
}

// A history that can't be written fails the run, and what stood in its way
// never becomes the history file.
TEST_F(WholeRun, AHistoryThatCantBeWrittenFailsTheRun)
{
    ASSERT_NE(nullptr, Load(kRunMedium));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
    ASSERT_EQ(0, std::system(("mkdir -p '" + dest_ + "SetupFiles/.prod.his.new'").c_str()));
    testing::internal::CaptureStderr();
    std::string out;
    EXPECT_EQ(1, Install(3, 0, &out));
    std::string scratch = dest_ + "/SetupFiles/.prod.his.new";
    // The child says it could not write its history: nothing is put in place.
    EXPECT_EQ("Error: Unable to open " + scratch + "\n", testing::internal::GetCapturedStderr());
    // Said once by the writers, however many of them meet it.
    EXPECT_EQ(1, CountOf(out, "Unable to open " + scratch + "\n")) << out;
    EXPECT_TRUE(Exists(scratch));
    EXPECT_FALSE(Exists(dest_ + "SetupFiles/.prod.his"));
    EXPECT_NE(std::string::npos, Log().find("Error during the installation\n"));
}

// A second run into a destination whose lock is held changes nothing.
TEST_F(WholeRun, ALockedDestinationRefusesTheRun)
{
    ASSERT_NE(nullptr, Load(kRunMedium));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
    opstest::LockHolder other(dest_);
    ASSERT_TRUE(other.held());
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(3, 0));
    EXPECT_EQ("Error: another installation into " + dest_ + " is running\n",
              testing::internal::GetCapturedStderr());
    EXPECT_FALSE(Exists(dest_ + "SetupFiles/setup.log"));
    EXPECT_FALSE(Exists(dest_ + "dir"));
    other.release();
    EXPECT_EQ(0, Install(3, 0));
    EXPECT_TRUE(Exists(dest_ + "SetupFiles/.prod.his"));
}

TEST_F(WholeRun, RefusesMissingArguments)
{
    ASSERT_NE(nullptr, Load(kRunMedium));
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, TR_instCommandLineInstall(CDInstPtr, nullptr, 0));
    EXPECT_EQ(1, TR_instCommandLineInstall(nullptr, TR_instGetConfigFromId(CDInstPtr, 3), 0));
    CDInstPtr->pInstallDirectory[0] = '\0';
    EXPECT_EQ(1, TR_instCommandLineInstall(CDInstPtr, TR_instGetConfigFromId(CDInstPtr, 3), 0));
    EXPECT_EQ(3, CountOf(testing::internal::GetCapturedStderr(),
                         "Invalid arguments to CommandLineInstall\n"));
}

TEST_F(WholeRun, RegistryFileBecomesReadable)
{
    EXPECT_EQ(0, TR_instChangeResgitryPermission(nullptr));
    WriteText(dest_ + "Application/registry", "");
    ASSERT_EQ(0, chmod((dest_ + "Application/registry").c_str(), 0600));
    EXPECT_EQ(0, TR_instChangeResgitryPermission(dest_.c_str()));
    EXPECT_EQ(0644, Mode(dest_ + "Application/registry"));
}

// A link in place of the registry hands its mode to nothing: the file it
// names keeps its own, and the link stays.
TEST_F(WholeRun, RegistryLinkIsNotFollowed)
{
    const std::string victim = dir_ + "/secret";
    WriteText(victim, "secret");
    ASSERT_EQ(0, chmod(victim.c_str(), 0600));
    WriteText(dest_ + "Application/other", "");
    ASSERT_EQ(0, symlink(victim.c_str(), (dest_ + "Application/registry").c_str()));
    EXPECT_EQ(-1, TR_instChangeResgitryPermission(dest_.c_str()));
    EXPECT_EQ(0600, Mode(victim));
    EXPECT_EQ(victim, ReadLink(dest_ + "Application/registry"));
}

// The copy of the setup description is checked like every other copy: one
// that can't be made fails the run.
TEST_F(WholeRun, AFailedCopyOfTheSetupDescriptionFailsTheRun)
{
    ASSERT_NE(nullptr, Load(kRunMedium));
    TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, 3), 1);
    ASSERT_EQ(0, std::system(("mkdir -p '" + dest_ + "cdinst.dat'").c_str()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Install(3, 0));
    EXPECT_EQ("Error: Copyfile can't create file " + dest_ + "cdinst.dat\n",
              testing::internal::GetCapturedStderr());
    EXPECT_NE(std::string::npos, Log().find("Error during the installation\n"));
}

}  // namespace
