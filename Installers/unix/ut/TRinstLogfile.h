/*
 * The installation log. Only its path is kept: every write opens the file
 * for appending, writes and closes it, so that the parent and the installer
 * child (which share no stream) can both append to it.
 */
#ifndef TRINSTLOGFILE_H
#define TRINSTLOGFILE_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the log path. 0 when it can be opened for appending; -1 for a NULL,
 * empty or over-long path, or when it can't (the path stays set then). */
int TR_instInitLogfile(const char *path);

/* TR_instInitLogfile, then the time-stamp banner. -1 when set-up fails. */
int TR_instInitLogfileAndTimeStamp(const char *path);

/* Appends printf-formatted text. -1 for a NULL format, else 0. */
int TR_instUpdateLogfile(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* The log opened for appending; caller closes it. NULL without a log or when
 * it can't be opened. */
FILE *TR_instOpenLogfile(void);

#ifdef __cplusplus
}
#endif

#endif
