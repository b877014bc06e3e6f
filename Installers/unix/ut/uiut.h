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

Widget TR_instCreateMainTopLevelShell(Widget appShell);
/* NULL until TR_instCreateMainTopLevelShell ran: command-line mode. */
Widget TR_instGetMainTopLevelShell(void);

/* Dispatches events of w's application context until *done is non-zero;
 * returns at once for a NULL pointer. */
void TR_instMainLoop(Widget w, int *done);

/* Blocking box of up to three buttons: 0 ok, 1 cancel, 2 help. Without a
 * parent it prints the message and "Returning <ok>" and answers 0. One answer
 * slot per process: never open a box while another one waits. */
int TR_instOkCancelMessageBox(Widget parent, const char *message, const char *ok,
                              const char *cancel, const char *help);

/* Formats the message (exits 1 when that fails) and asks as above; without a
 * parent prints it on standard error and answers 0. */
int TR_instDisplayMessage(Widget parent, const char *ok, const char *cancel,
                          const char *help, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

/* Button callback of the boxes: destroys the box's shell and stores the
 * client data (1, 2 or 3) in the answer slot. */
void MessageBoxCB(Widget w, XtPointer client_data, XtPointer call_data);

/* A notice box without buttons that stays until removed or replaced. */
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

/* The format is checked as TR_instStrPrint's (strprint.h). */
#define TR_INST_FORMAT_ARG5(parent, ok, cancel, help, format, ...) format
#define TR_instDisplayMessage(...) \
    TR_INST_CHECKED_CALL(TR_instDisplayMessage, TR_INST_FORMAT_ARG5(__VA_ARGS__, 0), __VA_ARGS__)
#endif

#endif
