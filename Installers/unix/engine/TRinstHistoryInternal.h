// What a run did to each package, kept by the pass executor in the installer
// child, and the end of the run's history file built from it; not part of
// the exported interface.
#ifndef TRINSTHISTORYINTERNAL_H
#define TRINSTHISTORYINTERNAL_H

#include <stdio.h>

#include <string>
#include <unordered_set>

#include "TRcfunc.h"

namespace trinst {

// Forgets what an earlier run in this process recorded (the child starts as
// a copy of its parent). A stale scratch history goes when the run writes
// its own: every writer that begins the file makes it anew.
void BeginRunHistory();

// A package whose operations ran in pass and mode; failed when one of them
// reported a failure, counted in the status or not.
void NotePackageRun(const TR_InstPackage *package, TR_InstMode mode, TR_CustomPass pass,
                    bool failed);

// The packages the history named when the reader took it: those it marked
// installed and those of its 'Failed' lines. Remove all removes them all.
std::unordered_set<std::string> NamedByHistory(TR_instCDinst *setup);

// The history the run ends with, in the scratch file that the parent puts in
// place: the packages the run's suites hold (without those whose install
// failed), then the packages of the history file from before that this run
// neither removed nor failed to install (their files are still there), then
// a line 'Failed "<name>"' for each package whose install failed, which a
// later command-line run installs again. Remove all: only the packages whose
// removal failed, each named as the history named it; when there are none,
// no scratch file is written and the history file is deleted here (-1,
// without a line, should that fail: the parent's commit says so). 0, or -1
// after the error line "-1 Unable to open <scratch>" when the history could
// not be written whole (also when a writer of the run failed).
int FinishRunHistory(TR_instCDinst *setup, const char *destination, int removeAll,
                     FILE *update);

// The names of the 'Failed' lines of the history file that the reader took
// last: the packages whose install failed in the run that wrote it.
const std::unordered_set<std::string> &FailedInLastRun();

// Whether the reader's last refusal was of a history file whose source line
// names a folder that, resolved, holds a newline: every update line and the
// next history would carry it, so the callers refuse the destination.
bool HistorySourceHeldNewline();

// What the reader's last call found at a history's path, when that is not
// the installer's own (another user's file, one with a second name or
// writable by others, a link, a FIFO, a folder; or a link of another user
// on the way): the path, what it is and its owner. Empty when it found none.
// It read nothing from it, and the callers end the run with this text
// before anything is installed or removed.
const std::string &HistoryRefusal();

}  // namespace trinst

#endif
