/*
 * The installation log. Only its path is kept: every write opens the file
 * for appending, writes and closes it, so that the parent and the installer
 * child (which share no stream) can both append to it.
 */
#ifndef TRINSTLOGFILE_H
#define TRINSTLOGFILE_H

#include <stdio.h>
#include <sys/types.h>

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

/* The viewer's functions take Xt's types spelled out (Widget is struct
 * _WidgetRec *, XtPointer void *, XtIntervalId unsigned long), so that this
 * header stays free of X11's macros. */
struct _WidgetRec;

/* The modal, read-only log viewer over parent: shows the log as it is now
 * and returns when Done has been pressed. A missing log shows an empty
 * text (after "Unable to open <path>" on standard output). */
void ViewLogfile(struct _WidgetRec *parent);

/* The viewer's Help button: the online help in the browser. */
void HelpCB(struct _WidgetRec *w, void *client_data, void *call_data);

/* A live viewer of the file in a forked process with a toolkit connection
 * of its own, on parentShell's display; its File menu's Quit ends it with
 * status 0. The viewer keeps no descriptor of the caller's (its standard
 * input, output and error are /dev/null) and ends without running the
 * caller's exit handlers. The child's pid for the caller; -1 when the fork
 * fails. */
pid_t ViewFile(struct _WidgetRec *parentShell, const char *fileName);
void menuCB(struct _WidgetRec *w, void *client_data, void *call_data);
void KillViewer(void);
/* Timer of the live viewer: refills the text (client_data) from the file
 * when it changed and fires again 1.5 s later. */
void TR_instCheckLogfile(void *client_data, unsigned long *id);

#ifdef __cplusplus
}
#endif

#endif
