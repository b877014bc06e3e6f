// A custom options page of 256 entries in maintenance: how long the dialog
// takes to open (filling and first display), to be built again (Select
// All's filling) and to follow one check box (the counters and the space
// fields), each time until the X server has drawn the result. Prints the
// median and the slowest of ROUNDS of each, in milliseconds.
//
//   bench_custom_page [ROUNDS]
//
// Needs a display (bench/custom_page.sh runs it under Xvfb). Writes its
// setup description into a scratch folder below TMPDIR.
#include <unistd.h>

#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CustomCB.h"
#include "Customcr.h"
#include "MaintenanceCB.h"
#include "TRcfunc.h"
#include "TRinst.h"
#include "TRinstCustomFill.h"
#include "TRinstNavigation.h"
#include "TRinstParse.h"
#include "TRinstSize.h"
#include "TRinstUICB.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

const int kEntries = 256;

// 256 suites of one package each on the page of configuration 2; every
// other one counts as installed, so that each check box changes a count.
std::string description()
{
    std::string text = "SetupVersion 1\nProductName Bench Product\nProductVersion 1\n"
                       "ProductDirectory Bench\nLogFile setup.log\nHistoryFile bench\n";
    for (int i = 0; i < kEntries; ++i)
        text += "Package \"p" + std::to_string(i) + "\" \"\"\nCopy \"files/f" + std::to_string(i) +
                "\" \"f" + std::to_string(i) + "\" " + std::to_string(1000 * (i + 1)) +
                " 0644 0 0\n";
    for (int i = 0; i < kEntries; ++i)
        text += "Suite \"Suite " + std::to_string(i) + "\" p" + std::to_string(i) + "\n";
    text += "ConfigBegin\n2 CusDlg \"Custom\" \"\" \"\" 1";
    for (int i = 0; i < kEntries; ++i)
        text += " " + std::to_string(10 + i);
    text += "\n";
    for (int i = 0; i < kEntries; ++i)
        text += std::to_string(10 + i) + " Suite \"Suite " + std::to_string(i) +
                "\" \"The suite numbered " + std::to_string(i) + "\" \"\" 1\n";
    return text + "ConfigEnd\n";
}

// Until the server has done everything asked of it and every event that
// came back (exposures, configures) has been handled.
void settle(XtAppContext app, Widget w)
{
    for (int round = 0; round < 2; ++round) {
        XSync(XtDisplay(w), False);
        while (XtAppPending(app) & (XtIMXEvent | XtIMTimer))
            XtAppProcessEvent(app, XtIMXEvent | XtIMTimer);
    }
}

template <typename Act>
double timed(XtAppContext app, Widget w, Act act)
{
    auto start = std::chrono::steady_clock::now();
    act();
    settle(app, w);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-32s median %7.1f ms  slowest %7.1f ms  (%zu rounds)\n", what,
                times[times.size() / 2], times.back(), times.size());
}

Widget toggleOfRow(int n)
{
    WidgetList rows = nullptr;
    Cardinal count = 0;
    XtVaGetValues(rcCustomOptions, XmNchildren, &rows, XmNnumChildren, &count, NULL);
    return XtNameToWidget(rows[n], "tbCustomItem");
}

}  // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds < 1)
        rounds = 1;
    const char *tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/trinst-bench.XXXXXX";
    if (mkdtemp(&scratch[0]) == nullptr)
        return 1;
    std::string setupPath = scratch + "/cdinst.dat", root = scratch + "/root";
    std::ofstream(setupPath) << description();

    char program[] = "setup", noroot[] = "-noroot", from[] = "-from", dest[] = "-dest";
    char *args[] = {program, noroot, from, &setupPath[0], dest, &root[0], nullptr};
    char *path = nullptr, *destination = nullptr;
    TR_instProcessArgs(6, args, &path, &destination);
    XtAppContext app = nullptr;
    Widget top = TR_instInitToolkit(&app, 1, args);
    RegisterBxConverters(app);
    Widget shell = TR_instCreateMainTopLevelShell(top);
    CDInstPtr = TR_instReadCDinst(path, nullptr);
    if (CDInstPtr == nullptr)
        return 1;
    std::free(CDInstPtr->pInstallDirectory);
    CDInstPtr->pInstallDirectory = destination;
    if (TR_instSetSizes(CDInstPtr) != 0)
        return 1;
    TR_InstConfigList *page = TR_instGetConfigFromId(CDInstPtr, 2);
    for (int i = 0; i < kEntries; i += 2)
        TR_instGetConfigFromId(CDInstPtr, 10 + i)->trInstalled = 1;
    TR_instInstallationMode = 1;

    std::vector<double> open, fill, check;
    for (int r = 0; r < rounds; ++r) {
        open.push_back(timed(app, shell, [page] {
            TR_instConfigureCustomDlgCB(nullptr, page, nullptr);
        }));
        for (int k = 0; k < 3; ++k) {
            fill.push_back(timed(app, shell, [] { TR_instRebuildCustomDlg(); }));
            Widget box = toggleOfRow((r * 3 + k) % kEntries);
            check.push_back(timed(app, shell, [box] {
                XmToggleButtonSetState(box, !XmToggleButtonGetState(box), True);
            }));
        }
        // Gone as Cancel takes it, with the last config the open saved.
        XtDestroyWidget(XtParent(mbCustom));
        TR_instRestoreSelectedFlags(page);
        page->pPrevious = nullptr;
        settle(app, shell);
        TR_instRestoreLastDlg();
    }
    std::printf("custom options page of %d entries:\n", kEntries);
    report("open (create, fill, show)", open);
    report("fill again (Select All)", fill);
    report("one check box", check);
    std::string clean = "rm -rf '" + scratch + "'";
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
