/* Callbacks of the preferences migration dialog: what runs after the
 * installation. */
#ifndef MIGRATIONDLGCB_H
#define MIGRATIONDLGCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* After an installation: migrates the preferences folder chosen in the
 * migration dialog, when its Ok asked for it (boxes under w's shell). 1 when
 * there was nothing to do or the migration succeeded, 0 when it failed. */
int DoMigrate(Widget w);

#ifdef __cplusplus
}
#endif

#endif
