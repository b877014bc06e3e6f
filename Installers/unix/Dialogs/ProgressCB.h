/* The progress dialog's callbacks and the functions the update-pipe reader
 * drives it with. */
#ifndef PROGRESSCB_H
#define PROGRESSCB_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Text of the Cancel question. */
#define TR_PROGRESS_QUIT_QUESTION                                                          \
    "Setup is not yet completed.\n\nIf you quit now, the product will not be installed\n" \
    "properly.\n\nQuit Setup?"

/* Map: hides OK and Help (Cancel stays), empties the current-file line and
 * titles the window "<product> setup". */
void TR_instProgressMapCB(Widget w, XtPointer clientData, XtPointer callData);

/* The action line ("Removing files:", "Destination files:"). */
void TR_instProgressUpdateLabel(const char *text);

/* Shows text (may be NULL) as the current file, shortened to "..." and its
 * last part when longer than 60 characters, and draws the bar at percent
 * (above 100: 100; negative: the last one again) with "<n>% completed" over
 * it. A percent equal to the last one draws nothing. Nothing is drawn until
 * the bar's window exists; its expose draws the last percent then. */
void TR_instProgressUpdate(int percent, const char *text);

/* Expose of the bar: redraws the last percent. */
void TR_instProgressExposeCB(Widget w, XtPointer clientData, XtPointer callData);

/* Cancel (and the window manager's Close): stops the installer child (the
 * process id in w's userData) and asks whether to quit; "No" lets it go on,
 * "Yes" ends it and the setup with status 10. Nothing while another question
 * about the run is open. */
void TR_instProgressCancelCB(Widget w, XtPointer clientData, XtPointer callData);

#ifdef __cplusplus
}
#endif

#endif
