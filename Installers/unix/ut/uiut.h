/*
 * The installer's thin layer over Motif: the main top-level shell (also the
 * installer's display test: NULL means command-line mode), nested modal
 * loops, the blocking message box and the notice box.
 */
#ifndef UIUT_H
#define UIUT_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Scheme arguments appended to the toolkit's argument vector (Scheme unit).
 * New vector of copies; *argc grows by 4. Free with TR_instFreeArgv. */
char **TR_instNewArgv(int *argc, char **argv);
void TR_instFreeArgv(int argc, char **argv);

/* The toolkit's locale: the language procedure that sets the locale from
 * the environment, so that texts outside ASCII (UTF-8 ones) convert
 * and show whole, and then puts LC_NUMERIC back to "C", so that no number
 * written or read changes with the language. Must come before a display is
 * opened. */
void TR_instSetLanguageProc(void);

/* In a multibyte locale (UTF-8), the default font list of the widgets
 * created after this call on w's display becomes a font set (the fixed font
 * at 14 pixels, other families where it lacks a character set), since a
 * single font draws such texts byte by byte. A font list of the user's
 * resources wins. Nothing in a single-byte locale. */
void TR_instSetLocaleFonts(Widget w);

/* Starts the toolkit as every process of the installer that shows windows
 * does: the language procedure, then the scheme arguments, the application
 * class "TREVALIS Setup", then the locale's fonts. The toolkit's top-level
 * widget; *app receives its context. Exits when the display can't be
 * opened. */
Widget TR_instInitToolkit(XtAppContext *app, int argc, char **argv);

Widget TR_instCreateMainTopLevelShell(Widget appShell);
/* NULL until TR_instCreateMainTopLevelShell ran: command-line mode. */
Widget TR_instGetMainTopLevelShell(void);

/* Dispatches events of w's application context until *done is non-zero;
 * returns at once for a NULL pointer. w is a widget of the dialog whose loop
 * this is: while it runs, the Close of every dialog given its Close before
 * that dialog is held off (see TR_instOnWindowClose). */
void TR_instMainLoop(Widget w, int *done);

/* A window manager's Close of w's shell runs proc(shell, clientData, ...)
 * and nothing else: by itself a Close would only unmap or destroy the
 * dialog and leave its modal loop waiting for ever. Every dialog that runs a
 * modal loop makes its Close answer as its Cancel (or its only button).
 * Like a click, a Close reaches only the dialog that takes input: while the
 * modal loop of a dialog given its Close later runs (a box or chooser that
 * the dialog opened), the Close does nothing. */
void TR_instOnWindowClose(Widget w, XtCallbackProc proc, XtPointer clientData);

/* Blocking box of up to three buttons: 0 ok, 1 cancel, 2 help; a window
 * manager's Close answers as Cancel, or as OK when there is no Cancel.
 * Without a parent it prints the message and "Returning <ok>" and answers 0.
 * Each call waits on an answer of its own, so a box opened from a timer or
 * an input callback while another waits gets its own answer. */
int TR_instOkCancelMessageBox(Widget parent, const char *message, const char *ok,
                              const char *cancel, const char *help);

/* Formats the message (exits 1 when that fails) and asks as above; without a
 * parent prints it on standard error and answers 0. */
int TR_instDisplayMessage(Widget parent, const char *ok, const char *cancel,
                          const char *help, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

/* What a box's button answers: the value and where the call waiting for it
 * looks. */
typedef struct {
    int *slot;
    int value;
} TR_instBoxAnswer;

/* Button callback of the boxes: destroys the box's shell and stores the
 * answer that client_data (a TR_instBoxAnswer) holds in its slot. */
void MessageBoxCB(Widget w, XtPointer client_data, XtPointer call_data);

/* A notice box without buttons that stays until removed, replaced or
 * closed through the window manager. */
void TR_instDisplayMessageBox(Widget parent, const char *message);
void TR_instRemoveMessageBox(void);

/* Sets labelString through the compound-string converter. */
void TR_instUpdateLabelString(Widget w, const char *text);

Widget TR_instGetShell(Widget w);
Widget TR_instGetTLShell(Widget w);
/* Widgets ended by NULL: all get the largest of their widths. */
void TR_makeAllWidgetSameMaxWidth(Widget first, ...);
Widget TR_instGetTopManager(Widget w);
void TR_instPopup(Widget w, const char *title, const char *iconName);
void TR_instCreateAndPopup(Widget (*create)(Widget));
void TR_instPopdown(Widget w);
/* Appends the command's output to the text widget; its close status, -1 when
 * it can't be started. */
int TR_instOutputCmdInTextWidget(Widget text, const char *command);

#ifdef __cplusplus
}

#include "strprint.h"

namespace trinst {
/* Escape on w (a message box, or a widget inside one that takes keys)
 * answers as the box's OK: for boxes without a Cancel, whose Escape would
 * otherwise do nothing. The box's buttons are gadgets, so the box itself
 * takes their keys. */
void EscapeAnswersOK(Widget w);

/* From now on every dialog that the main top-level shell pops up is
 * transient for owner, a window of another client (0: nothing changes): the
 * window manager keeps them above it, as it keeps a dialog above its own
 * parent. Dialogs of dialogs follow their parent as ever. */
void DialogsBelongTo(Window owner);

/* Whether a window of another client that is transient for w's shell (as
 * DialogsBelongTo makes them) is on screen. */
bool ForeignDialogOver(Widget w);
}

/* The format is checked as TR_instStrPrint's (strprint.h). */
#define TR_INST_FORMAT_ARG5(parent, ok, cancel, help, format, ...) format
#define TR_instDisplayMessage(...) \
    TR_INST_CHECKED_CALL(TR_instDisplayMessage, TR_INST_FORMAT_ARG5(__VA_ARGS__, 0), __VA_ARGS__)
#endif

#endif
