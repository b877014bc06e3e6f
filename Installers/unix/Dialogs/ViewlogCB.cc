// The closing dialogs of a graphical run and the view-log dialog's
// callbacks.
#include "ViewlogCB.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include "MigrationDlgCB.h"
#include "TRcfunc.h"
#include "TRinstLogfile.h"
#include "TRinstUIUtils.h"
#include "Viewlogcr.h"
#include "uiut.h"

namespace {

// Set by Done; the dialog is shown once per process.
int ViewlogDone = 0;

}  // namespace

extern "C" {

void TR_instPopupAfterMoveDataDialogs(Widget w)
{
    (void)DoMigrate(w);
    if (CDInstPtr != nullptr && CDInstPtr->bDisplayLog)
        TR_instPopupViewlog(w);
}

void TR_instPopupViewlog(Widget w)
{
    Widget box = CreatembViewlog(w);
    ViewlogDone = 0;
    XtManageChild(box);
    TR_instMainLoop(box, &ViewlogDone);
    XtDestroyWidget(TR_instGetShell(box));
}

void TR_instViewlogMapCB(Widget w, XtPointer, XtPointer)
{
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_HELP_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(w, XmDIALOG_SEPARATOR));
    TR_instSetWindowTitle(w);
}

void TR_instViewlogCB(Widget w, XtPointer, XtPointer)
{
    ViewLogfile(TR_instGetShell(w));
}

void TR_instViewlogDoneCB(Widget, XtPointer, XtPointer)
{
    ViewlogDone = 1;
}

}  // extern "C"
