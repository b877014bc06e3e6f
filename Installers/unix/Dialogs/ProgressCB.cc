// The progress dialog's callbacks: the action and current-file lines, the
// bar, and the Cancel question.
#include "ProgressCB.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "Progresscr.h"
#include "TRinstCommandLine.h"
#include "TRinstGraphicalRun.h"
#include "TRinstLasting.h"
#include "TRinstUIUtils.h"
#include "uiut.h"

namespace {

// What was shown last: the current file and the percentage drawn.
trinst::Lasting<std::string> oldDestStore;
std::string &oldDest = *oldDestStore;
int oldPercent = 0;

// The current-file line: whole up to 60 characters, otherwise "..." and
// the last 58, from their first '/' on when that leaves more than the '/'.
std::string ShortenedFile(const std::string &text)
{
    if (text.size() <= 60) return text;
    std::string tail = text.substr(text.size() - 58);
    size_t slash = tail.find('/');
    if (slash != std::string::npos && tail.size() - slash > 1) tail = tail.substr(slash);
    return "..." + tail;
}

// A graphics context of the bar's own: the toolkit's shared ones must not
// be left with another function or colour.
struct PrivateGC {
    Display *dpy;
    GC gc;
    PrivateGC(Display *d, Window w) : dpy(d), gc(XCreateGC(d, w, 0, nullptr)) {}
    ~PrivateGC() { XFreeGC(dpy, gc); }
    PrivateGC(const PrivateGC &) = delete;
    PrivateGC &operator=(const PrivateGC &) = delete;
};

void DrawBar(int percent)
{
    Display *dpy = XtDisplay(daProgress);
    Window window = XtWindow(daProgress);
    Dimension width = 0, height = 0;
    Pixel areaForeground = 0, areaBackground = 0, labelBackground = 0;
    XmFontList fontList = nullptr;
    XtVaGetValues(daProgress, XmNwidth, &width, XmNheight, &height, XmNforeground,
                  &areaForeground, XmNbackground, &areaBackground, nullptr);
    XtVaGetValues(laProgressDestination, XmNbackground, &labelBackground, XmNfontList,
                  &fontList, nullptr);
    Pixel fill = labelBackground != areaBackground ? labelBackground : areaForeground;

    PrivateGC bar(dpy, window);
    XSetFunction(dpy, bar.gc, GXcopy);
    XSetForeground(dpy, bar.gc, fill);
    int x = percent * width / 100;
    XClearArea(dpy, window, x, 0, width - x, height, False);
    if (x > 0) XFillRectangle(dpy, window, bar.gc, 0, 0, (unsigned)x, height);

    char text[32];
    snprintf(text, sizeof text, "%d%% completed", percent);
    XmString label = XmStringCreate(text, (char *)XmFONTLIST_DEFAULT_TAG);
    Dimension textWidth = 0, textHeight = 0;
    XmStringExtent(fontList, label, &textWidth, &textHeight);
    // The exclusive-or with both colours at once: over the background the
    // text shows in the bar's colour, over the bar in the background's.
    XSetFunction(dpy, bar.gc, GXxor);
    XSetForeground(dpy, bar.gc, fill ^ areaBackground);
    // Centred across; the baseline lies half the text's height below the
    // middle, and the string is drawn from the top of its first line.
    Position left = (Position)(width / 2 - textWidth / 2);
    int baseline = height / 2 + textHeight / 2;
    Position top = (Position)(baseline - XmStringBaseline(fontList, label));
    XmStringDraw(dpy, window, fontList, label, bar.gc, left, top, textWidth,
                 XmALIGNMENT_BEGINNING, XmSTRING_DIRECTION_L_TO_R, nullptr);
    XmStringFree(label);
}

}  // namespace

extern "C" {

void TR_instProgressMapCB(Widget w, XtPointer, XtPointer)
{
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_HELP_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_OK_BUTTON));
    TR_instUpdateLabelString(laProgressDestination, "");
    TR_instSetWindowTitle(w);
}

void TR_instProgressUpdateLabel(const char *text)
{
    TR_instUpdateLabelString(laProgressAction, text);
}

void TR_instProgressUpdate(int percent, const char *text)
{
    if (daProgress == nullptr) return;
    if (percent > 100) percent = 100;
    if (text != nullptr && oldDest != text) {
        TR_instUpdateLabelString(laProgressDestination, ShortenedFile(text).c_str());
        oldDest = text;
    }
    if (percent < 0) {
        percent = oldPercent;
    } else if (percent == oldPercent) {
        return;
    } else {
        oldPercent = percent;
    }
    // Progress comes before the dialog is shown: its first expose draws it.
    if (XtIsRealized(daProgress)) DrawBar(percent);
}

void TR_instProgressExposeCB(Widget, XtPointer, XtPointer)
{
    TR_instProgressUpdate(-1, nullptr);
}

void TR_instProgressCancelCB(Widget w, XtPointer, XtPointer)
{
    XtPointer data = nullptr;
    XtVaGetValues(w, XmNuserData, &data, nullptr);
    pid_t child = (pid_t)(intptr_t)data;
    // An error question (or this one) already holds the run, or the child
    // asks about a missing file in a window of its own: one question at a
    // time, and a child stopped under its own question could not take the
    // answer.
    if (trinst::ForeignDialogOver(w) || !TR_instHoldRun(child)) return;
    // Over the dialog itself, so that raising the dialog raises it too.
    int answer = TR_instOkCancelMessageBox(TR_instGetShell(w), TR_PROGRESS_QUIT_QUESTION, "Yes",
                                           "No", nullptr);
    if (answer != 0) {
        TR_instResumeRun(child);
        return;
    }
    TR_instBreakOffRun(child);
    exit(10);
}

}  // extern "C"
