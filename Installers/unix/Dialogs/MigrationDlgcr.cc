// Widget creation of the preferences migration dialog.
#include "MigrationDlgcr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "MigrationDlgCB.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

extern "C" {

// Each of these is set only through keep(), so its destroy callback resets it to NULL. The
// callbacks in MigrationDlgCB test them for NULL before they touch them.
Widget textFieldUserRoot = nullptr;
Widget toggleButtonMigrate = nullptr;
Widget labelDescription2 = nullptr;
Widget migrationList = nullptr;
Widget textFieldPath = nullptr;
Widget pushButtonBrowse = nullptr;

}  // extern "C"

namespace {

using namespace trinst;

// Passed unchanged to TR_instUpdateLabelString as the label of labelDescription2.
const char *kDescription2 =
    ":::t\"Setup can automatically migrate any selected preferences from a previous version \""
    ":t\"of TREVALIS|LUM to the current installation.\":t\"\""
    ":t\"Please select a preferences path below or click 'Browse' to select a path from another \""
    "\"location.\"";

// Clears the global only while it still holds w. If a newer dialog has already stored its own
// widget there, destroying the older widget leaves the newer one in place.
void clearGlobalCB(Widget w, XtPointer global, XtPointer)
{
    Widget *g = static_cast<Widget *>(global);
    if (*g == w)
        *g = nullptr;
}

// Stores w in its global, which is cleared the moment w is destroyed.
Widget keep(Widget *global, Widget w)
{
    *global = w;
    // The global's address travels as client data, so this one callback serves every kept widget.
    XtAddCallback(w, XmNdestroyCallback, clearGlobalCB, global);
    return w;
}

// Creates a managed widget of class cls, aligned to the beginning. Its label is set afterwards
// through TR_instUpdateLabelString rather than through XmNlabelString.
Widget labelled(const char *name, WidgetClass cls, Widget parent, const char *text)
{
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNalignment, XmALIGNMENT_BEGINNING,
                                       nullptr);
    TR_instUpdateLabelString(w, text);
    return w;
}

// Creates a managed push button of fixed width whose activate callback gets NULL client data. Its
// label is set after creation, as in labelled().
Widget button(const char *name, Widget parent, const char *text, Dimension width,
              XtCallbackProc activate)
{
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNwidth, width,
                                       nullptr);
    TR_instUpdateLabelString(w, text);
    XtAddCallback(w, XmNactivateCallback, activate, nullptr);
    return w;
}

// These fields are not editable: their text comes only from code, through the creation callbacks,
// the list selection and the Browse callbacks.
Widget readOnlyField(const char *name, Widget parent)
{
    return XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNeditable, False,
                                   nullptr);
}

// Top, left and right to the form, offsets 10.
void acrossTop(Widget w)
{
    AttachSide(w, kTopSide, 10);
    AttachSide(w, kLeftSide, 10);
    AttachSide(w, kRightSide, 10);
}

// The user folder: its description, the field and its Browse.
Widget createUserRoot(Widget migrationDlg, Widget labelTitle)
{
    Widget frame1 = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, migrationDlg, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, frame1, nullptr);
    Widget labelDescription1 = labelled(
        "labelDescription1", xmLabelWidgetClass, form,
        "Click 'Browse' to change the default location of your user's preferences.");
    Widget field = keep(&textFieldUserRoot, readOnlyField("textFieldUserRoot", form));
    // The creation callback is called directly, after keep(), to fill the field with
    // GetDefaultUserHome().
    OnTextFieldUserRootCreate(field, nullptr, nullptr);
    Widget browse1 = button("pushButtonBrowse1", form, "Browse", 80, OnUserRootBrowseButton);

    // Placed 10 below labelTitle. Its bottom is left free, and the preferences frame is attached
    // under it.
    AttachSide(frame1, kTopSide, 10, labelTitle);
    AttachSide(frame1, kLeftSide, 10);
    AttachSide(frame1, kRightSide, 10);
    acrossTop(labelDescription1);
    // The field runs from the form's left edge to Browse and sits at the form's bottom, below the
    // description.
    AttachSide(field, kTopSide, 10, labelDescription1);
    AttachSide(field, kRightSide, 10, browse1);
    AttachSide(field, kLeftSide, 10);
    AttachSide(field, kBottomSide, 10);
    AttachSide(browse1, kBottomSide, 13);
    AttachSide(browse1, kRightSide, 10);
    return frame1;
}

// The preferences: the toggle, its description, the list, the path field
// and its Browse. The frame's bottom is attached once the separator exists.
Widget createPreferences(Widget migrationDlg, Widget frame1)
{
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, migrationDlg, nullptr);
    Widget form1 = XtVaCreateManagedWidget("form1", xmFormWidgetClass, frame, nullptr);
    // Starts unset. OnMigrationDlgMap reads this state when the dialog is mapped to set the
    // sensitivity of the preferences widgets.
    Widget toggle = keep(&toggleButtonMigrate,
                         XtVaCreateManagedWidget("toggleButtonMigrate", xmToggleButtonWidgetClass,
                                                 form1, XmNalignment, XmALIGNMENT_BEGINNING,
                                                 XmNset, False, nullptr));
    TR_instUpdateLabelString(toggle, "Migrate");
    XtAddCallback(toggle, XmNvalueChangedCallback, OnToggleMigrateValueChanged, nullptr);
    Widget description = keep(&labelDescription2, labelled("labelDescription2", xmLabelWidgetClass,
                                                           form1, kDescription2));
    Widget scrolledWindow1 = XtVaCreateManagedWidget("scrolledWindow1",
                                                     xmScrolledWindowWidgetClass, form1,
                                                     XmNscrollingPolicy, XmAPPLICATION_DEFINED,
                                                     nullptr);
    // Kept before OnListCreate and before the path field is made. OnCreateTextFieldPathCreate
    // reads migrationList's selected item, so the list must already be filled, with its first
    // entry selected, when the field is created.
    Widget list = keep(&migrationList,
                       XtVaCreateManagedWidget("migrationList", xmListWidgetClass, scrolledWindow1,
                                               XmNwidth, 702, XmNheight, 251, nullptr));
    // Called directly as the creation step. It adds the preference folders found under the home
    // directory and, when there is at least one, selects the first and stores it as the folder to
    // migrate.
    OnListCreate(list, nullptr, nullptr);
    XtAddCallback(list, XmNbrowseSelectionCallback, OnListBrowseSelect, nullptr);
    Widget path = keep(&textFieldPath, readOnlyField("textFieldPath", form1));
    OnCreateTextFieldPathCreate(path, nullptr, nullptr);
    Widget browse = keep(&pushButtonBrowse,
                         button("pushButtonBrowse", form1, "Browse", 80, OnBrowseButton));
    // Browse starts insensitive, like the toggle's other dependants. The map callback then sets
    // all four from the toggle's state.
    XtSetSensitive(browse, False);

    AttachSide(frame, kTopSide, 10, frame1);
    AttachSide(frame, kLeftSide, 10);
    AttachSide(frame, kRightSide, 10);
    acrossTop(toggle);
    AttachSide(description, kTopSide, 10, toggle);
    AttachSide(description, kLeftSide, 10);
    AttachSide(description, kRightSide, 10);
    // The scrolled list is stretched between the description and the path field, so it takes
    // whatever height the frame has left over.
    AttachSide(scrolledWindow1, kTopSide, 10, description);
    AttachSide(scrolledWindow1, kBottomSide, 10, path);
    AttachSide(scrolledWindow1, kLeftSide, 10);
    AttachSide(scrolledWindow1, kRightSide, 10);
    AttachSide(path, kBottomSide, 10);
    AttachSide(path, kLeftSide, 10);
    AttachSide(path, kRightSide, 10, browse);
    AttachSide(browse, kBottomSide, 13);
    AttachSide(browse, kRightSide, 10);
    return frame;
}

}  // namespace

extern "C" {

Widget CreatemigrationDlg(Widget parent)
{
    // Converters are registered on parent's application context before any widget is made.
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    Widget migrationShell = XtVaCreatePopupShell("migrationShell", xmDialogShellWidgetClass,
                                                 parent, XmNtitle, "TREVALIS|Setup", XmNx, 7,
                                                 XmNy, 31, XmNwidth, 748, XmNheight, 688, nullptr);
    // Not unmanaged by its own buttons: Exit Setup may be resumed, and a
    // refused Ok leaves the dialog for another choice.
    Widget migrationDlg = XtVaCreateWidget("migrationDlg", xmFormWidgetClass, migrationShell,
                                           XmNresizePolicy, XmRESIZE_GROW, XmNautoUnmanage, False,
                                           XmNx, 7, XmNy, 31, XmNwidth, 748, XmNheight, 688,
                                           nullptr);
    // On each map, the sensitivity that follows the toggle, the path field and the window title
    // are refreshed.
    XtAddCallback(migrationDlg, XmNmapCallback, OnMigrationDlgMap, nullptr);

    Widget labelTitle = labelled("labelTitle", xmLabelWidgetClass, migrationDlg,
                                 "User's preferences :");
    acrossTop(labelTitle);
    // The dialog is built from the top down: the title, then the user folder frame under it, then
    // the preferences frame under that frame.
    Widget frame1 = createUserRoot(migrationDlg, labelTitle);
    Widget frame = createPreferences(migrationDlg, frame1);
    Widget exitSetup = button("pushButtonExitSetup", migrationDlg, "Exit Setup", 100,
                              OnExitSetupButton);
    Widget ok = button("pushButtonOk", migrationDlg, "Ok", 100, OnOkButton);
    Widget separator = XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, migrationDlg,
                                               nullptr);

    // The bottom row is laid out from the form's bottom upward: Exit Setup at the bottom right, Ok
    // 20 to its left, the separator 10 above Ok, and the preferences frame's open bottom 10 above
    // the separator.
    AttachSide(frame, kBottomSide, 10, separator);
    AttachSide(exitSetup, kBottomSide, 10);
    AttachSide(exitSetup, kRightSide, 10);
    AttachSide(ok, kBottomSide, 10);
    AttachSide(ok, kRightSide, 20, exitSetup);
    AttachSide(separator, kBottomSide, 10, ok);
    AttachSide(separator, kLeftSide, 10);
    AttachSide(separator, kRightSide, 10);

    // Escape and the window manager's Close are the exit button.
    XtVaSetValues(migrationDlg, XmNcancelButton, exitSetup, nullptr);
    TR_instOnWindowClose(migrationShell, OnExitSetupButton, nullptr);
    return migrationDlg;
}

}  // extern "C"
