/*
 * Help in an external HTML browser, started as a separate process that is
 * never waited for. When the browser is missing the user is asked to locate
 * one; that choice lasts for the rest of the process.
 */
#ifndef HTMLHELP_H
#define HTMLHELP_H

#include <X11/Intrinsic.h>

#include "TRinstFileUtils.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The directory that holds the help pages ("Setup/Help/" on the medium). */
extern char helpDirectory[TR_PATH_MAX + 1];

/* Stores the help directory; one longer than TR_PATH_MAX characters is
 * refused with a message and the old one kept. */
void TR_instSetHelpDirectory(const char *directory);

/* Toolkit callback form: client_data a page name in the help directory or
 * NULL, call_data a complete address or NULL (neither: the fallback
 * address). Returns once the browser is forked or the request has ended. */
void TR_instHtmlHelpCB(Widget w, XtPointer client_data, XtPointer call_data);

/* The modal search for a browser program. */
void createAndPopupBrowserSelection(Widget parent);
void htmlHelpOKCB(Widget w, XtPointer client_data, XtPointer call_data);
void htmlHelpCancelCB(Widget w, XtPointer client_data, XtPointer call_data);

#ifdef __cplusplus
}
#endif

#endif
