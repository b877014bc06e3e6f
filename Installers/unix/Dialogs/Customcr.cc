// Widget creation of the custom options dialog and of its rows.
#include "Customcr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <initializer_list>
#include <string>

#include "CustomCB.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

using trinst::AttachSide;
using trinst::kBottomSide;
using trinst::kLeftSide;
using trinst::kRightSide;
using trinst::kTopSide;

// Text of the laCustom label that heads the dialog's form; its embedded newlines set where the
// label breaks, since a Motif label does not wrap on its own.
const char kInstructions[] =
    "In the Options list, select the items you want installed; clear the items you do not want "
    "installed.\n"
    "\n"
    "If the Change Option button is present, it indicated that only part of the component will "
    "be installed. To\n"
    "select all components in the Options list. click Select All.";

// A managed form with default resources and no size of its own; createTree gives it its extent
// through attachments alone.
Widget form(const char *name, Widget parent)
{
    return XtVaCreateManagedWidget(name, xmFormWidgetClass, parent, NULL);
}

// Height of one line of text in w's render table, measured on the sample "Xy" so that both a
// capital's height and a descender count; CreatefoCustomOptionsItem uses it to size the toggle's
// indicator.
Dimension textHeight(Widget w)
{
    XmRenderTable table = nullptr;
    XtVaGetValues(w, XmNrenderTable, &table, NULL);
    // XmStringCreateLocalized takes a non-const char *, hence the cast; the compound string is
    // freed right after it is measured.
    XmString sample = XmStringCreateLocalized(const_cast<char *>("Xy"));
    Dimension height = XmStringHeight(table, sample);
    XmStringFree(sample);
    return height;
}

// Applies the same offset to every listed side through the AttachSide form without a reference
// widget, e.g. toForm(w, {kTopSide, kLeftSide}, 10) makes two calls, one per side.
void toForm(Widget w, std::initializer_list<trinst::FormSide> sides, int offset)
{
    for (trinst::FormSide side : sides)
        AttachSide(w, side, offset);
}

// The two rows of a value beside its caption, in a form of their own:
// "Space required:" over "Space available:", or the counters.
void valuePair(Widget parent, const char *suffix, const char *upper, const char *lower,
               const char *value, Widget *upperValue, Widget *lowerValue)
{
    // The suffix goes on every widget name so both pairs in one dialog differ: "1" gives
    // laCustomRequired1, laCustomRequiredValue1, laCustomAvailable1 and laCustomAvailableValue1,
    // and "" gives the same names without it. The value labels start with the text in value and
    // are end-aligned, so their numbers sit flush against the form's right edge.
    std::string s = suffix;
    *lowerValue = trinst::CreateLabel(("laCustomAvailableValue" + s).c_str(), parent, value,
                                      XmALIGNMENT_END);
    Widget lowerCaption = trinst::CreateLabel(("laCustomAvailable" + s).c_str(), parent, lower);
    *upperValue = trinst::CreateLabel(("laCustomRequiredValue" + s).c_str(), parent, value,
                                      XmALIGNMENT_END);
    Widget upperCaption = trinst::CreateLabel(("laCustomRequired" + s).c_str(), parent, upper);
    // Upper row: the caption sits at the top left and its value at the top right, stretched
    // leftward to 10 pixels past the caption.
    toForm(upperCaption, {kTopSide, kLeftSide}, 10);
    toForm(*upperValue, {kTopSide, kRightSide}, 10);
    AttachSide(*upperValue, kLeftSide, 10, upperCaption);
    // Lower row: the caption sits under the upper caption and also pins the form's bottom, so the
    // form is as tall as the two rows and their offsets; the lower value lines up under the upper
    // one the same way.
    AttachSide(lowerCaption, kTopSide, 10, upperCaption);
    toForm(lowerCaption, {kBottomSide, kLeftSide}, 10);
    AttachSide(*lowerValue, kTopSide, 10, *upperValue);
    AttachSide(*lowerValue, kLeftSide, 10, lowerCaption);
    toForm(*lowerValue, {kBottomSide, kRightSide}, 10);
}

// The description, with Change Option and Select All below it.
void descriptionArea(Widget foCustomDescription)
{
    // The inner form is XmRESIZE_NONE, so changes to its children, such as a new description text,
    // do not make it ask the frame for another size.
    Widget frame = XtVaCreateManagedWidget("frCustomDescription", xmFrameWidgetClass,
                                           foCustomDescription, NULL);
    Widget item = XtVaCreateManagedWidget("foCustomDescriptionItem", xmFormWidgetClass, frame,
                                          XmNresizePolicy, XmRESIZE_NONE, NULL);
    // Change Option starts insensitive and gets no callback here; it is kept in a global so other
    // code can reach it.
    pbCustomChangeOption = XtVaCreateManagedWidget("pbCustomChangeOption",
                                                   xmPushButtonWidgetClass, item, XmNsensitive,
                                                   False, NULL);
    TR_instUpdateLabelString(pbCustomChangeOption, "Change Option");
    Widget selectAll = XtVaCreateManagedWidget("pbCustomDescriptionItem",
                                               xmPushButtonWidgetClass, item, NULL);
    TR_instUpdateLabelString(selectAll, "Select All");
    // Select All runs TR_instCustomSelectAllCB with no client data.
    XtAddCallback(selectAll, XmNactivateCallback, TR_instCustomSelectAllCB, nullptr);
    // Created with no text given; it is kept in the global laCustomDescriptionItem for other code
    // to fill.
    laCustomDescriptionItem = trinst::CreateLabel("laCustomDescriptionItem", item, nullptr);
    Widget caption = trinst::CreateLabel("laCustomDescription", foCustomDescription,
                                         "Description:");

    // Outside the frame, the caption heads the area and the frame fills the rest below it. Inside,
    // the description label hangs from the top, while Select All lies along the bottom with Change
    // Option 5 pixels above it, both spanning the width.
    toForm(caption, {kTopSide, kLeftSide, kRightSide}, 10);
    AttachSide(frame, kTopSide, 0, caption);
    toForm(frame, {kBottomSide, kLeftSide, kRightSide}, 10);
    toForm(laCustomDescriptionItem, {kTopSide, kLeftSide, kRightSide}, 10);
    toForm(selectAll, {kBottomSide, kLeftSide, kRightSide}, 10);
    AttachSide(pbCustomChangeOption, kBottomSide, 5, selectAll);
    toForm(pbCustomChangeOption, {kLeftSide, kRightSide}, 10);
}

// The list of rows in its scrolled window, under "Options:".
void optionsArea(Widget foCustomOptions)
{
    // XmAUTOMATIC makes the scrolled window supply scroll bars and clip its child itself, so
    // rcCustomOptions, which holds the rows, can grow taller than the visible area.
    swCustomOptions = XtVaCreateManagedWidget("swCustomOptions", xmScrolledWindowWidgetClass,
                                              foCustomOptions, XmNscrollingPolicy, XmAUTOMATIC,
                                              NULL);
    // Fixed at 375 pixels wide with XmNresizeWidth off, so adding rows never widens the list; only
    // its height follows the rows.
    rcCustomOptions = XtVaCreateManagedWidget("rcCustomOptions", xmRowColumnWidgetClass,
                                              swCustomOptions, XmNresizeWidth, False, XmNwidth,
                                              375, NULL);
    // The "Options:" caption heads the area, and the scrolled window fills the rest, 10 pixels in
    // from the other three sides.
    Widget caption = trinst::CreateLabel("laCustomOptions", foCustomOptions, "Options:");
    toForm(caption, {kTopSide, kLeftSide, kRightSide}, 10);
    AttachSide(swCustomOptions, kTopSide, 0, caption);
    toForm(swCustomOptions, {kBottomSide, kLeftSide, kRightSide}, 10);
}

Widget createTree(Widget shell)
{
    // Created unmanaged, as CreatembCustom returns it; with XmNautoUnmanage off, Continue and
    // Cancel do not unmanage the box, leaving that to their callbacks.
    mbCustom = XtVaCreateWidget("mbCustom", xmMessageBoxWidgetClass, shell, XmNautoUnmanage,
                                False, XmNnoResize, True, NULL);
    // Only the OK button is renamed; Cancel keeps its default label.
    TR_instUpdateLabelString(XmMessageBoxGetChild(mbCustom, XmDIALOG_OK_BUTTON), "Continue");
    // The map callback runs each time the box is mapped, not only the first time.
    XtAddCallback(mbCustom, XmNmapCallback, TR_instCustomMapCB, nullptr);
    XtAddCallback(mbCustom, XmNokCallback, TR_instCustomOKCB, nullptr);
    XtAddCallback(mbCustom, XmNcancelCallback, TR_instCustomCancelCB, nullptr);

    // As the message box's child form, foCustom becomes its work area and holds every part created
    // below; XmNy 25 is only its initial position.
    foCustom = XtVaCreateManagedWidget("foCustom", xmFormWidgetClass, mbCustom, XmNy, 25, NULL);
    foCustomComponentCount = XtVaCreateManagedWidget("foCustomComponentCount", xmFormWidgetClass,
                                                     foCustom, XmNwidth, 400, NULL);
    valuePair(foCustomComponentCount, "1", "Components to Add:", "Components to Remove:", "0",
              &laCustomRequiredValue1, &laCustomAvailableValue1);
    // The buttons form gets no children here; XmRESIZE_NONE keeps its size fixed if any are added.
    Widget buttons = XtVaCreateManagedWidget("foCustomButtons", xmFormWidgetClass, foCustom,
                                             XmNresizePolicy, XmRESIZE_NONE, NULL);
    Widget selected = form("foCustomSelected", foCustom);
    Widget space = form("foCustomSpace", foCustom);
    valuePair(space, "", "Space required:", "Space available:", "0K", &laCustomRequiredValue,
              &laCustomAvailableValue);
    // The folder caption, and under it a framed form whose only child, laCustomFolderPath, starts
    // as "Destination path" and is attached on all four sides.
    Widget folder = trinst::CreateLabel("laCustomFolder", foCustom,
                                        "Folder for Currently Selected Options:");
    Widget folderFrame = XtVaCreateManagedWidget("frCustomFolder", xmFrameWidgetClass, foCustom,
                                                 NULL);
    Widget folderForm = XtVaCreateManagedWidget("foCustomFolder", xmFormWidgetClass, folderFrame,
                                                XmNresizePolicy, XmRESIZE_NONE, NULL);
    laCustomFolderPath = trinst::CreateLabel("laCustomFolderPath", folderForm, "Destination path");
    // The description and options areas are both 400 by 260 and sit side by side under the
    // instructions.
    Widget description = XtVaCreateManagedWidget("foCustomDescription", xmFormWidgetClass,
                                                  foCustom, XmNwidth, 400, XmNheight, 260, NULL);
    descriptionArea(description);
    Widget options = XtVaCreateManagedWidget("foCustomOptions", xmFormWidgetClass, foCustom,
                                             XmNwidth, 400, XmNheight, 260, NULL);
    optionsArea(options);
    Widget instructions = trinst::CreateLabel("laCustom", foCustom, kInstructions);

    // Vertical order from the top: instructions; then options on the left with the description to
    // its right up to the right edge; then the folder caption and frame under the options; then
    // the space and counters row under the frame. The buttons form alone is pinned to the bottom.
    toForm(instructions, {kTopSide, kLeftSide, kRightSide}, 10);
    AttachSide(options, kTopSide, 10, instructions);
    AttachSide(options, kLeftSide, 10);
    AttachSide(description, kTopSide, 10, instructions);
    AttachSide(description, kLeftSide, 10, options);
    AttachSide(description, kRightSide, 10);
    AttachSide(folder, kTopSide, 10, options);
    AttachSide(folder, kLeftSide, 10);
    AttachSide(folderFrame, kTopSide, 0, folder);
    toForm(folderFrame, {kLeftSide, kRightSide}, 10);
    toForm(laCustomFolderPath, {kTopSide, kBottomSide, kLeftSide, kRightSide}, 10);
    // The space form ends 410 pixels from the form's left edge; the counters
    // (and the empty form of the selection) take the rest of the row.
    AttachSide(space, kTopSide, 10, folderFrame);
    AttachSide(space, kLeftSide, 10);
    // With XmATTACH_OPPOSITE_FORM the right edge is measured from the form's left edge, and a
    // negative offset moves it rightward, here by 410.
    XtVaSetValues(space, XmNrightAttachment, XmATTACH_OPPOSITE_FORM, XmNrightOffset, -410, NULL);
    // Both forms get the same three attachments, so they overlap in one area, from 10 pixels past
    // the space form to the right edge.
    for (Widget beside : {foCustomComponentCount, selected}) {
        AttachSide(beside, kTopSide, 10, folderFrame);
        AttachSide(beside, kLeftSide, 10, space);
        AttachSide(beside, kRightSide, 10);
    }
    // The buttons form has no top attachment, so it keeps its own height and stays at the form's
    // bottom.
    toForm(buttons, {kBottomSide, kLeftSide, kRightSide}, 10);
    // This is the same widget as the global mbCustom, which CreatembCustom returns.
    return mbCustom;
}

}  // namespace

extern "C" {

// These are filled while createTree runs, either directly or through valuePair's pointer arguments
// and the area helpers; CreatembCustom then ties each one to its widget's destruction.
Widget mbCustom = nullptr;
Widget foCustom = nullptr;
Widget foCustomComponentCount = nullptr;
Widget laCustomRequiredValue1 = nullptr;
Widget laCustomAvailableValue1 = nullptr;
Widget laCustomRequiredValue = nullptr;
Widget laCustomAvailableValue = nullptr;
Widget laCustomFolderPath = nullptr;
Widget pbCustomChangeOption = nullptr;
Widget laCustomDescriptionItem = nullptr;
Widget swCustomOptions = nullptr;
Widget rcCustomOptions = nullptr;

Widget CreatembCustom(Widget parent)
{
    // The converters are registered before any widget of the dialog exists.
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    // The shell has a fixed size and place, 852 by 635 at 4, 28; createTree then builds the whole
    // box inside it.
    Widget shell = XtVaCreatePopupShell("dsCustomDlg", xmDialogShellWidgetClass, parent,
                                        XmNtitle, "TREVALIS|Setup", XmNx, 4, XmNy, 28, XmNwidth,
                                        852, XmNheight, 635, NULL);
    createTree(shell);
    // The window manager's Close answers as Cancel.
    TR_instOnWindowClose(shell, TR_instCustomCancelCB, nullptr);
    // This runs after createTree, once all twelve globals hold their widgets.
    for (Widget *global :
         {&mbCustom, &foCustom, &foCustomComponentCount, &laCustomRequiredValue1,
          &laCustomAvailableValue1, &laCustomRequiredValue, &laCustomAvailableValue,
          &laCustomFolderPath, &pbCustomChangeOption, &laCustomDescriptionItem, &swCustomOptions,
          &rcCustomOptions})
        trinst::ClearWhenDestroyed(global);
    return mbCustom;
}

// Both the row's focus callback and the toggle's value-changed callback get the entry pointer
// itself as client data.
Widget CreatefoCustomOptionsItem(Widget parent, TR_InstConfigList *entry, const char *name,
                                 const char *size, Boolean nameSensitive)
{
    // The row is created unmanaged, while its three children are managed.
    Widget row = XtVaCreateWidget("foCustomOptionsItem", xmFormWidgetClass, parent, NULL);
    XtAddCallback(row, XmNfocusCallback, TR_instCustomItemFocusCB, entry);
    // The size and name labels are both end-aligned.
    Widget sizeLabel = trinst::CreateLabel("laCustomItemSize", row, size, XmALIGNMENT_END);
    Widget nameLabel = trinst::CreateLabel("laCustomItemName", row, name, XmALIGNMENT_END);
    // A False nameSensitive dims only the name label; the box and the size label stay sensitive.
    XtSetSensitive(nameLabel, nameSensitive);
    // The box is set only when trSelected is exactly 1; 0, or any other value such as 2, leaves it
    // unset.
    Widget box = XtVaCreateManagedWidget("tbCustomItem", xmToggleButtonWidgetClass, row,
                                         XmNalignment, XmALIGNMENT_BEGINNING, XmNset,
                                         entry->trSelected == 1 ? XmSET : XmUNSET, NULL);
    // The label is empty so the box shows only its indicator; the name is the separate nameLabel
    // to its right.
    TR_instUpdateLabelString(box, "");
    // Without a text the box would shrink to the empty label's height: it
    // keeps the size of a box beside a line of the row's text.
    XtVaSetValues(box, XmNindicatorSize, textHeight(box), NULL);
    XtAddCallback(box, XmNvalueChangedCallback, TR_instCustomTBChangeCB, entry);
    // All three span the row's full height with no offset.
    for (Widget w : {sizeLabel, nameLabel, box})
        toForm(w, {kTopSide, kBottomSide}, 0);
    // Across the row: the box is 5 pixels from the left, the name 5 pixels right of the box, and
    // the size 5 pixels from the right edge. The name has no right attachment, so it is only as
    // wide as its text.
    AttachSide(sizeLabel, kRightSide, 5);
    AttachSide(nameLabel, kLeftSide, 5, box);
    AttachSide(box, kLeftSide, 5);
    return row;
}

}  // extern "C"
