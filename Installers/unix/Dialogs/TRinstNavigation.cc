// The navigation state of the main and custom dialogs (see the header).
#include "TRinstNavigation.h"

#include <cstdio>

namespace {

const int kStoreTop = 100;

TR_InstConfigList *lastConfig = nullptr;
// Saved earlier values of lastConfig; iConfigNum of them stand.
TR_InstConfigList *slConfigs[kStoreTop + 1] = {};
int iConfigNum = 0;

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

}  // namespace

extern "C" {

TR_InstConfigList *TR_InstGetLastConfig(void)
{
    return lastConfig;
}

TR_InstConfigList *TR_instSetLastDlg(TR_InstConfigList *config)
{
    slConfigs[iConfigNum] = lastConfig;
    if (++iConfigNum > kStoreTop) {
        say("Overflow in config store");
        iConfigNum = kStoreTop;
    }
    lastConfig = config;
    return config;
}

TR_InstConfigList *TR_instRestoreLastDlg(void)
{
    if (--iConfigNum < 0) {
        say("Underflow in config store");
        iConfigNum = 0;
    }
    lastConfig = slConfigs[iConfigNum];
    return lastConfig;
}

TR_InstConfigList *TR_instRestoreLastDlgChain(void)
{
    // The store never holds more than its slots, so a longer chain (a
    // pPrevious loop) has nothing left to restore.
    int left = kStoreTop + 1;
    for (TR_InstConfigList *c = lastConfig; c != nullptr && left > 0; c = c->pPrevious, --left)
        TR_instRestoreLastDlg();
    return lastConfig;
}

}  // extern "C"
