// The navigation state of the main and custom dialogs: journeys through the
// pages as the dialogs drive them, and what stands afterwards: the last
// config, the entries left in the store (counted by restoring until the
// store underflows) and what was printed. Each case runs in a process of its
// own, as the state lives for the whole process.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "TRinstCommandLine_test_util.h"
#include "TRinstNavigation.h"

namespace {

// Configurations by id 0 to 9; only their identity and pPrevious matter.
struct Configs {
    TR_InstConfigList c[10] = {};
    Configs()
    {
        for (int i = 0; i < 10; ++i)
            c[i].iId = i;
    }
    TR_InstConfigList *at(int id) { return id > 0 ? &c[id] : nullptr; }
};

// A journey, one step a word:
//   S<id>      entering the page of a configuration (the save), <id> times
//              n with S<id>x<n>
//   P<id>:<p>  the configuration's pPrevious becomes <p> (0: none)
//   R          going back (one restore)
//   C          leaving for the maintenance dialog (the chain of restores)
struct Journey {
    const char *name;
    const char *steps;
    int last;       // id of the last config afterwards, 0 for none
    int standing;   // entries left in the store
    int overflows;  // "Overflow in config store" lines printed
    int underflows; // "Underflow in config store" lines printed by the steps
};

void PrintTo(const Journey &j, std::ostream *os)
{
    *os << j.name;
}

class Navigation : public ::testing::TestWithParam<Journey> {};

void walk(Configs &configs, const std::string &steps)
{
    std::istringstream words(steps);
    std::string w;
    while (words >> w) {
        if (w[0] == 'S') {
            size_t times = w.find('x');
            int n = times == std::string::npos ? 1 : std::stoi(w.substr(times + 1));
            TR_InstConfigList *config = configs.at(std::stoi(w.substr(1)));
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(config, TR_instSetLastDlg(config));
        } else if (w[0] == 'P') {
            size_t colon = w.find(':');
            configs.at(std::stoi(w.substr(1)))->pPrevious = configs.at(std::stoi(w.substr(colon + 1)));
        } else if (w == "R") {
            TR_InstConfigList *got = TR_instRestoreLastDlg();
            EXPECT_EQ(got, TR_InstGetLastConfig());
        } else if (w == "C") {
            TR_InstConfigList *got = TR_instRestoreLastDlgChain();
            EXPECT_EQ(got, TR_InstGetLastConfig());
        } else {
            FAIL() << "unknown step " << w;
        }
    }
}

TEST_P(Navigation, LeavesTheStateThePagesOnTheWayGive)
{
    const Journey &j = GetParam();
    Configs configs;
    EXPECT_EQ(nullptr, TR_InstGetLastConfig());

    testing::internal::CaptureStdout();
    walk(configs, j.steps);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(configs.at(j.last), TR_InstGetLastConfig());
    EXPECT_EQ(j.overflows, runtest::CountOf(printed, "Overflow in config store\n"));
    EXPECT_EQ(j.underflows, runtest::CountOf(printed, "Underflow in config store\n"));
    // Nothing else is printed.
    EXPECT_EQ(printed.size(), j.overflows * std::strlen("Overflow in config store\n") +
                                  j.underflows * std::strlen("Underflow in config store\n"))
        << "printed: " << printed;

    int standing = 0;
    for (;; ++standing) {
        testing::internal::CaptureStdout();
        TR_instRestoreLastDlg();
        if (!testing::internal::GetCapturedStdout().empty())
            break;
        ASSERT_LE(standing, 100);
    }
    EXPECT_EQ(j.standing, standing);
}

const Journey kJourneys[] = {
    {"nothing entered", "", 0, 0, 0, 0},
    // The first filling saved the NULL of the start: going back gives it.
    {"restore right after the first filling", "S1 R", 0, 0, 0, 0},
    {"restore with nothing stored", "R", 0, 0, 0, 1},
    {"restore below the bottom twice", "S1 R R R", 0, 0, 0, 2},
    // The store keeps 100 entries: the 101st save overflows once, each
    // further save again; the count stays 100.
    {"100 pages fill the store", "S1x100", 1, 100, 0, 0},
    {"101 pages overflow once", "S1x100 S2", 2, 100, 1, 0},
    {"each further page overflows again", "S1x100 S2 S3 S4", 4, 100, 3, 0},
    // The top entry is overwritten by each overflowing save: going back
    // from the overflow gives the value the 100th save stored.
    {"back after an overflow", "S1x99 S2 S3 S4 R", 1, 99, 2, 0},
    // Main dialog of 1, a custom dialog (5) below it, Cancel.
    {"main, custom below, cancel", "S1 P5:1 S5 R P5:0", 1, 1, 0, 0},
    // Main dialog of 1, a nested main dialog (4), Change Destination into
    // maintenance: two restores, the state of a start in maintenance.
    {"nested main dialog, change destination", "S1 P4:1 S4 C", 0, 0, 0, 0},
    {"custom below nested main, change destination", "S1 P4:1 S4 P6:4 S6 C", 0, 0, 0, 0},
    // Maintenance Add/Remove on 2, Change Option on entry 7, Continue back
    // to 2, Cancel on the maintenance page.
    {"add remove, change option, continue, cancel", "P2:0 S2 P7:2 S7 R P7:0 R", 0, 0, 0, 0},
    // ... and a second Add/Remove then finds 2 without a previous one.
    {"second add remove", "P2:0 S2 P7:2 S7 R P7:0 R P2:0 S2", 2, 1, 0, 0},
    // The chain is walked on the links as they stand: an unlinked page in
    // the middle ends it.
    {"chain ends at a page without a previous one", "S1 S4 P4:0 S6 P6:4 C", 1, 1, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Journeys, Navigation, ::testing::ValuesIn(kJourneys), runtest::ByName());

}  // namespace
