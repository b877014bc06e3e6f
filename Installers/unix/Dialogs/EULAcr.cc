// Widget creation of the licence-agreement page.
#include "EULAcr.h"

#include <Xm/DialogS.h>
#include <Xm/MessageB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "EULACB.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

extern "C" {

Widget txEULA = nullptr;

// Registers the converters, then builds the shell at a fixed 659 by 723 at 4, 28 and the box
// inside it, which stays unmanaged for the caller.
Widget CreatembEULA(Widget parent)
{
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    Widget shell = XtVaCreatePopupShell("dsEULA", xmDialogShellWidgetClass, parent, XmNtitle,
                                        "End User License Agreement", XmNx, 4, XmNy, 28,
                                        XmNwidth, 659, XmNheight, 723, NULL);
    // With XmNautoUnmanage off, the buttons leave the box up: TR_instEULAAcceptCB destroys the
    // shell itself, and TR_instEULADeclineCB either ends the process or asks the exit
    // confirmation.
    Widget box = XtVaCreateWidget("mbEULA", xmMessageBoxWidgetClass, shell, XmNautoUnmanage,
                                  False, XmNnoResize, True, XmNdialogStyle,
                                  XmDIALOG_FULL_APPLICATION_MODAL, NULL);
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), "I ACCEPT");
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), "I DECLINE");
    // The text is read by TR_instEULAMapCB on each mapping, not here.
    XtAddCallback(box, XmNmapCallback, TR_instEULAMapCB, nullptr);
    XtAddCallback(box, XmNokCallback, TR_instEULAAcceptCB, nullptr);
    XtAddCallback(box, XmNcancelCallback, TR_instEULADeclineCB, nullptr);
    // The window manager's Close asks first, as on every other page; only
    // the I DECLINE button leaves at once.
    TR_instOnWindowClose(shell, trinst::EULACloseCB, nullptr);

    // XmAPPLICATION_DEFINED lets the text widget scroll itself inside the window; with word wrap
    // on and horizontal scrolling off, long lines wrap at the text's width instead of scrolling
    // sideways.
    Widget scrolled = XtVaCreateManagedWidget("scrolledWindow", xmScrolledWindowWidgetClass, box,
                                              XmNscrollingPolicy, XmAPPLICATION_DEFINED, XmNx,
                                              11, XmNy, 25, XmNwidth, 637, XmNheight, 618, NULL);
    txEULA = XtVaCreateManagedWidget("txEULA", xmTextWidgetClass, scrolled, XmNeditMode,
                                     XmMULTI_LINE_EDIT, XmNeditable, False, XmNwordWrap, True,
                                     XmNcolumns, 75, XmNrows, 30, XmNscrollHorizontal, False,
                                     NULL);
    // This runs after txEULA holds the text widget.
    trinst::ClearWhenDestroyed(&txEULA);
    return box;
}

}  // extern "C"
