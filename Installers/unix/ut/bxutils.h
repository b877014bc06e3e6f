/*
 * Support code of the GUI builder that laid out the dialogs: the
 * compound-string converters and CONVERT, widget lookup by name, pixmaps
 * from XPM data, and small helpers for generated code.
 *
 * Compound-string text: a text that begins with "::" is a list of segments,
 * each an optional tag ("#tag"), optional modifiers (":t" line break after
 * the segment, ":r" right-to-left, ":t:r" both) and a quoted text; a
 * backslash escapes the next character (\n \t \r \f \v \\ as in C). Any
 * other text is plain, a newline breaking the line.
 */
#ifndef BXUTILS_H
#define BXUTILS_H

#include <Xm/Xm.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One application default, see InitAppDefaults. An array ends with a
 * record whose wName is NULL. */
typedef struct {
    char *cName;     /* class name */
    char *wName;     /* widget name; "" for any */
    char *cInstName; /* instance name of the class; NULL or "" for none */
    char *wRsc;      /* resource name */
    char *value;     /* NULL for none */
} UIAppDefault;

/* Registers the String to XmString and String to XmStringTable converters
 * for the context, in place of the toolkit's own. Repeating it is harmless:
 * call it before creating widgets. */
void RegisterBxConverters(XtAppContext appContext);

/* Converts the text (not NULL) to the resource type through the toolkit's
 * converters. *success is 1 on success, 0 on failure (result NULL). String,
 * Double and Float give the address of the value; other types the value
 * itself (1- and 2-byte values sign-extended). An XmString or XmStringTable
 * result belongs to the caller: XmStringFree it (for a table each entry,
 * then XtFree the table) after the call that consumed it. to_size is
 * ignored. */
XtPointer CONVERT(Widget w, const char *from_string, const char *to_type, int to_size,
                  Boolean *success);

/* The converters, with the toolkit's converter signature. */
Boolean CvtStringToXmString(Display *dpy, XrmValue *args, Cardinal *num_args, XrmValue *from,
                            XrmValue *to, XtPointer *converter_data);
Boolean CvtStringToXmStringTable(Display *dpy, XrmValue *args, Cardinal *num_args,
                                 XrmValue *from, XrmValue *to, XtPointer *converter_data);
/* Their destructors: free the compound string, or each string of the table
 * and then the table. */
void XmStringCvtDestroy(XtAppContext app, XrmValue *to, XtPointer converter_data,
                        XrmValue *args, Cardinal *num_args);
void XmStringTableCvtDestroy(XtAppContext app, XrmValue *to, XtPointer converter_data,
                             XrmValue *args, Cardinal *num_args);

/* The compound string of a segment list (the text after "::"). Caller
 * frees with XmStringFree. NULL for NULL. Not reentrant. */
XmString StringToXmString(const char *str);

/* The widgets named in a list "a, b" or "[a, b]", each searched as "*name"
 * from ref and then from each of its ancestors. A name not found is
 * reported on standard output under cbName and left out. NULL-terminated;
 * caller frees with XtFree. */
Widget *BxWidgetIdsFromNames(Widget ref, const char *cbName, const char *stringList);

/* A pixmap of in-memory XPM data for w's depth and colormap; caller frees
 * it. XmUNSPECIFIED_PIXMAP (after the warning "Could not create pixmap.")
 * when the data can't be made into one. */
Pixmap XPM_PIXMAP(Widget w, char **pixmapName);

/* Event handler that posts the popup menu mw when its whichButton is
 * pressed over p. */
void MENU_POST(Widget p, XtPointer mw, XEvent *ev, Boolean *dispatch);

/* Appends (background, bg_color) to args at *argcnt and counts it. */
void SET_BACKGROUND_COLOR(Widget w, ArgList args, Cardinal *argcnt, Pixel bg_color);

/* The topmost ancestor of start (start itself without a parent). */
Widget BxFindTopShell(Widget start);

/* Newly allocated cells holding val, for resources passed by address.
 * Caller frees. NULL when memory runs out. */
float *SINGLE(float val);
double *DOUBLE(double val);

/* Merges "*<_name><spec>" for each spec of the NULL-terminated array into
 * the resource database of w's display, keeping entries already there.
 * Lines longer than 999 characters are left out. */
void setDefaultResources(const char *_name, Widget w, char **resourceSpec);

/* Fills each record's value from the resource database of parent's display
 * (a new copy, which the caller frees with free). */
void InitAppDefaults(Widget parent, UIAppDefault *defs);

/* Writes each record that has a value into the resource database of w's
 * display, below w's widget path, keeping entries already there. Nothing
 * for a NULL inst_name, nor for a path or line longer than 999 characters. */
void SetAppDefaults(Widget w, UIAppDefault *defs, const char *inst_name);

#ifdef __cplusplus
}
#endif

#endif
