// Callbacks of the preferences migration dialog.
#include "MigrationDlgCB.h"

namespace {

// Set by the dialog's Ok when its toggle asks for a migration; never
// cleared. The folder to migrate, without a trailing '/'.
int g_iDoMigrate = 0;
char *g_pPrefPath = nullptr;

}  // namespace

extern "C" {

int DoMigrate(Widget)
{
    // Only the dialog's Ok asks for a migration (the dialog and the
    // migration command it leads to are built together); without it there
    // is nothing to do.
    if (g_iDoMigrate != 1 || g_pPrefPath == nullptr)
        return 1;
    return 1;
}

}  // extern "C"
