/*
 * The terminal's reader of the update pipe: the command-line parent of an
 * installation run turns the child's update lines into a "Status:" line on
 * standard output and error lines on standard error.
 */
#ifndef TRINSTUPDATEREADER_H
#define TRINSTUPDATEREADER_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes of the terminal parent's line buffer: lines of at most
 * TR_UPDATE_LINE_MAX - 2 characters before their newline arrive whole. */
#define TR_UPDATE_LINE_MAX 4096

/* One update line without its newline. NULL: resets the sum and the
 * completion mark; "", and every line after the line with which the
 * child's own end closes the run (TR_instIsRunEndLine), that line itself
 * included: nothing but the mark (and installError set when that line
 * reports a failure). An error line (one that begins with '-', or
 * whose leading number is negative) prints "Error: <rest>" on standard error,
 * the rest being what follows its leading number and blanks, and sets
 * installError; any other adds its leading number (0 when it has none) to the
 * 64-bit sum and rewrites "Status:" with the sum against total (100% for a
 * total of 0). */
void TR_instProcessUpdate(const char *line, unsigned int total);

/* The account of the line with which the child's own end closes the run
 * (a TR_instRunEnd, TR_instIsRunEndLine) when it came since the last reset:
 * the child reached the end of its run; TR_RUN_NOT_ENDED when it did not.
 * "# Installation completed" alone, which a module may write too, is not
 * that line. */
int TR_instUpdateCompleted(void);

/* Reads update lines from the descriptor and hands each one to
 * TR_instProcessUpdate, every complete line already read before waiting
 * again, until the child's own end line (TR_instUpdateCompleted), the end
 * of the pipe, or the end of the installer child (its process id above 0;
 * TR_instChildEnded, looked at once a second), after which it takes what
 * the pipe holds then: 0 in each case, without waiting for any other
 * holder of the pipe. Once interrupt (a descriptor; -1 for none) is
 * readable, it takes what the pipe holds then and returns 0 when that
 * held the end line, else 1: the run is to be broken off. -1 when waiting
 * or reading fails. A longer line is handled by its first
 * TR_UPDATE_LINE_MAX - 2 characters; the rest of it is dropped. The
 * descriptors stay open. */
int TR_instReadUpdatePipe(int fd, unsigned int total, pid_t child, int interrupt);

#ifdef __cplusplus
}
#endif

#endif
