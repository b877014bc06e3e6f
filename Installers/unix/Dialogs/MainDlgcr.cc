// Widget creation of the main choice dialog.
#include "MainDlgcr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <initializer_list>
#include <string>

#include "MainDlgCB.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

namespace {

using trinst::AttachSide;
using trinst::kBottomSide;
using trinst::kLeftSide;
using trinst::kRightSide;
using trinst::kTopSide;

// The buttons' picture until a configuration's icon replaces it: the
// medium itself, a disc with its hub, in black lines on white.
const char *const kPlaceholder[] = {
    "64 64 2 1",
    ". c white",
    "# c black",
    "................................................................",
    "................................................................",
    "...........................##########...........................",
    ".......................##################.......................",
    "....................#######..........#######....................",
    "..................#####..................#####..................",
    "................####........................####................",
    "...............###............................###...............",
    ".............####..............................####.............",
    "............###..................................###............",
    "...........###....................................###...........",
    "..........###......................................###..........",
    ".........###........##..............................###.........",
    "........###.......##.................................###........",
    "........##.......##...................................##........",
    ".......##.......#......................................##.......",
    "......###......#.......##..............................###......",
    "......##......#......##.................................##......",
    ".....##......##.....##...................................##.....",
    ".....##......#.....#.....................................##.....",
    "....##......#.....#.......................................##....",
    "....##......#....##........##########.....................##....",
    "....##.....#.....#........###......###....................##....",
    "...##......#....#.......###..........###...................##...",
    "...##.....#.....#......##..............##..................##...",
    "...##.....#....#.......#................#..................##...",
    "...##..........#......##................##.................##...",
    "..##...........#.....##.......####.......##.................##..",
    "..##.................##.....########.....##.................##..",
    "..##.................#......##....##......#.................##..",
    "..##.................#.....##......##.....#.................##..",
    "..##.................#.....##......##.....#.................##..",
    "..##.................#.....##......##.....#.................##..",
    "..##.................#.....##......##.....#.................##..",
    "..##.................#......##....##......#.................##..",
    "..##.................##.....########.....##.................##..",
    "..##.................##.......####.......##.................##..",
    "...##.................##................##.................##...",
    "...##..................#................#..................##...",
    "...##..................##..............##..................##...",
    "...##...................###..........###...................##...",
    "....##....................###......###....................##....",
    "....##.....................##########.....................##....",
    "....##....................................................##....",
    ".....##..................................................##.....",
    ".....##..................................................##.....",
    "......##................................................##......",
    "......###..............................................###......",
    ".......##..............................................##.......",
    "........##............................................##........",
    "........###..........................................###........",
    ".........###........................................###.........",
    "..........###......................................###..........",
    "...........###....................................###...........",
    "............###..................................###............",
    ".............####..............................####.............",
    "...............###............................###...............",
    "................####........................####................",
    "..................#####..................#####..................",
    "....................#######..........#######....................",
    ".......................##################.......................",
    "...........................##########...........................",
    "................................................................",
    "................................................................"};

// One picture for every dialog of the process: the display does not change.
Pixmap placeholder(Widget parent)
{
    // Cached for the process, with XmUNSPECIFIED_PIXMAP meaning not yet made: only the first
    // caller's parent is used to create it, and every later call returns the same pixmap.
    static Pixmap pixmap = XmUNSPECIFIED_PIXMAP;
    if (pixmap == XmUNSPECIFIED_PIXMAP)
        pixmap = XPM_PIXMAP(parent, const_cast<char **>(kPlaceholder));
    return pixmap;
}

// Row n: the big button, and beside it the product over its description.
void row(Widget rowColumn, int n, Pixmap picture)
{
    // Every widget of a row carries n in its name, e.g. n = 3 gives rcMainDlg3, pbMainDlg3,
    // laMainDlg3Product and laMainDlg3Description; rows 2 to 4 are found by these names, so they
    // must not change.
    std::string number = std::to_string(n);
    Widget rc = XtVaCreateManagedWidget(("rcMainDlg" + number).c_str(), xmRowColumnWidgetClass,
                                        rowColumn, XmNorientation, XmHORIZONTAL, NULL);
    Widget button = XtVaCreateManagedWidget(("pbMainDlg" + number).c_str(),
                                            xmPushButtonWidgetClass, rc, XmNlabelType, XmPIXMAP,
                                            XmNlabelPixmap, picture, NULL);
    // The text column is named by 2 * n, so rows 1 to 4 give rowColumn2, rowColumn4, rowColumn6
    // and rowColumn8; none of these clashes with rowColumn9 of the folder area.
    Widget texts = XtVaCreateManagedWidget(("rowColumn" + std::to_string(2 * n)).c_str(),
                                           xmRowColumnWidgetClass, rc, NULL);
    // "Product" is only a default until the dialog is filled; the description starts with no text.
    Widget product = trinst::CreateLabel(("laMainDlg" + number + "Product").c_str(), texts, "Product");
    Widget description = trinst::CreateLabel(("laMainDlg" + number + "Description").c_str(), texts,
                                        nullptr);
    // Only row 1 is kept in globals; the widgets of the other rows stay reachable by name alone.
    if (n == 1) {
        pbMainDlg1 = button;
        laMainDlg1Product = product;
        laMainDlg1Description = description;
    }
}

// The frame below the rows: the folder with Change Destination, and the
// free space under it.
void folderArea(Widget rowColumn)
{
    Widget frame = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, rowColumn, NULL);
    // XmRESIZE_GROW lets the form widen for a longer folder or space text but never shrink back.
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, frame, XmNresizePolicy,
                                          XmRESIZE_GROW, NULL);
    // Starts at "0KB"; the map callback puts in the real free space of the destination.
    laMainDlgAvailableSpace = trinst::CreateLabel("laMainDlgAvailableSpace", form, "0KB");
    Widget label = trinst::CreateLabel("label", form, "Available space:");
    Widget folderRow = XtVaCreateManagedWidget("rowColumn9", xmRowColumnWidgetClass, form,
                                               XmNorientation, XmHORIZONTAL, NULL);
    // Not editable: the folder changes only through Change Destination, which shows the new value
    // here; 40 columns set its width.
    txMainDlgFolder = XtVaCreateManagedWidget("txMainDlgFolder", xmTextFieldWidgetClass,
                                              folderRow, XmNcolumns, 40, XmNeditable, False,
                                              NULL);
    Widget change = XtVaCreateManagedWidget("pbMainDlgFolder", xmPushButtonWidgetClass,
                                            folderRow, NULL);
    TR_instUpdateLabelString(change, "Change Destination");
    // No clientData: the callback works from the widget it is given.
    XtAddCallback(change, XmNactivateCallback, TR_instMainDlgChangeFolderCB, nullptr);

    // The folder row takes the top of the form with a 10 pixel margin on three sides; the caption
    // and the space value hang below it.
    for (trinst::FormSide side : {kTopSide, kLeftSide, kRightSide})
        AttachSide(folderRow, side, 10);
    // The caption sits under the folder row, against the form's left and bottom edges.
    AttachSide(label, kTopSide, 10, folderRow);
    AttachSide(label, kBottomSide, 10);
    AttachSide(label, kLeftSide, 10);
    // The value follows the caption to its right and runs to the right edge; since both labels
    // reach the bottom, the form is one folder row plus one label line plus the offsets high.
    AttachSide(laMainDlgAvailableSpace, kTopSide, 10, folderRow);
    AttachSide(laMainDlgAvailableSpace, kLeftSide, 10, label);
    AttachSide(laMainDlgAvailableSpace, kBottomSide, 10);
    AttachSide(laMainDlgAvailableSpace, kRightSide, 10);
}

}  // namespace

extern "C" {

// Each creation overwrites these with the newest dialog's widgets; an older dialog still on screen
// keeps its widgets but is no longer reachable through them.
Widget mbMainDlg = nullptr;
Widget laMainDlg = nullptr;
Widget pbMainDlg1 = nullptr;
Widget laMainDlg1Product = nullptr;
Widget laMainDlg1Description = nullptr;
Widget laMainDlgAvailableSpace = nullptr;
Widget txMainDlgFolder = nullptr;

Widget CreatembMainDlg(Widget parent)
{
    // Called on every creation, before any widget of the dialog is made.
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    // The shell's position and size are fixed here, 538 by 617 at 215, 59.
    Widget shell = XtVaCreatePopupShell("dsMainDlg", xmDialogShellWidgetClass, parent, XmNx, 215,
                                        XmNy, 59, XmNwidth, 538, XmNheight, 617, NULL);
    // With autoUnmanage off, Cancel does not take the box down by itself; the exit callback
    // decides whether it stays, goes back or asks for confirmation. noResize removes the window
    // manager's resize control.
    mbMainDlg = XtVaCreateWidget("mbMainDlg", xmMessageBoxWidgetClass, shell, XmNautoUnmanage,
                                 False, XmNnoResize, True, NULL);
    // Both callbacks get no clientData; they find everything else through w.
    XtAddCallback(mbMainDlg, XmNmapCallback, TR_instMainDlgMapCB, nullptr);
    // Escape and the Cancel button come through XmNcancelCallback to the same callback that Close
    // uses.
    XtAddCallback(mbMainDlg, XmNcancelCallback, TR_instMainDlgExitCB, nullptr);
    // The window manager's Close answers as Cancel.
    TR_instOnWindowClose(shell, TR_instMainDlgExitCB, nullptr);

    Widget rowColumn = XtVaCreateManagedWidget("rowColumn", xmRowColumnWidgetClass, mbMainDlg,
                                               XmNspacing, 10, NULL);
    laMainDlg = trinst::CreateLabel("laMainDlg", rowColumn,
                               "To choose the installation you want, click on the following "
                               "buttons");
    // One pixmap serves all four rows, and every later main dialog too.
    Pixmap picture = placeholder(parent);
    // All four rows are always built, in order, so the widget names run from 1 to 4 down the
    // column.
    for (int n = 1; n <= 4; ++n)
        row(rowColumn, n, picture);
    // Added after the rows, so the folder frame is the last child of the column.
    folderArea(rowColumn);

    // Registered only after every global holds its widget, so each is reset to NULL when its
    // widget is destroyed, e.g. when the exit callback destroys the shell.
    for (Widget *global : {&mbMainDlg, &laMainDlg, &pbMainDlg1, &laMainDlg1Product,
                           &laMainDlg1Description, &laMainDlgAvailableSpace, &txMainDlgFolder})
        trinst::ClearWhenDestroyed(global);
    // Unmanaged, because the box was created with XtVaCreateWidget; whoever fills it must manage
    // it to show it.
    return mbMainDlg;
}

}  // extern "C"
