/*
 * The graphical road of an installation run: its start from a dialog, and
 * the parent's reader of the update pipe, which drives the progress dialog,
 * asks the user about every error line, shows the registry notice and the
 * closing dialogs, and ends the process when the run is over.
 */
#ifndef TRINSTGRAPHICALRUN_H
#define TRINSTGRAPHICALRUN_H

#include <sys/types.h>

#include <X11/Intrinsic.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the run of config from the dialog of w: checks the disk space
 * (of a suite configuration itself, of the page shown for another) and that
 * the run may go ahead; on a refusal returns 0 with the dialog left as it is
 * (the user has seen why). Otherwise destroys w's shell and returns what
 * TR_instCommandLineInstall returns (0; a run that can't start ends the
 * process). A configuration that is not a suite and whose previous one is
 * a custom dialog or a suite: "*** Unable to move files", exit 1. */
int TR_instMoveFiles(Widget w, TR_InstConfigList *config);

/* Bytes of the reader's unfinished text: lines of at most
 * TR_GRAPHICAL_LINE_MAX - 2 characters before their newline arrive whole; a
 * longer one is handled by that many characters, the rest dropped. */
#define TR_GRAPHICAL_LINE_MAX 5000

/* The toolkit's input procedure on the pipe's read end. Every line is
 * handled up to the line with which the child's own end closes the run
 * (TR_instIsRunEndLine; "# Installation completed" alone never does): on
 * it the pipe is closed, whatever else still holds it, the child is
 * collected and the run settled: exit 0 after the closing dialogs of a
 * clean run, exit 1 after them when an error was seen or the end line
 * reports a failure. When the pipe ends without it, or the child is gone
 * without it (the child crashed, was killed, was ended by a module or could
 * not open its display; a command it started may hold the pipe still):
 * exit 1 after the box "Setup did not complete successfully". Also exit 1 when the user declines to go on after an error
 * line, and after "-1 abort". */
void UpdateProgressBar(XtPointer clientData, int *source, XtInputId *id);

/* What the graphical parent of a run does: creates the progress dialog
 * (hidden, the child's process id in its userData) on parent, unless
 * TR_instProgressWindow made it already, watches fd with
 * UpdateProgressBar and, for a child above 0, looks twice a second whether
 * the child is gone (TR_instChildEnded). The input id. */
XtInputId TR_instCreateProgressBar(Widget parent, int fd, pid_t child);

/* Before the fork of a graphical run: the progress dialog created hidden on
 * parent with its window made, so that the installer child, on a display
 * connection of its own, can have its questions kept above it. The window
 * of the dialog's shell. */
Window TR_instProgressWindow(Widget parent);

/* While the user is asked about the run (an error line, Cancel): stops
 * watching the pipe and stops the child (no signal to a process id of 0 or
 * less). 0, doing nothing, when a question holds the run already. */
int TR_instHoldRun(pid_t child);
/* After the question: the child goes on and the pipe is watched again. */
void TR_instResumeRun(pid_t child);

#ifdef __cplusplus
}
#endif

#endif
