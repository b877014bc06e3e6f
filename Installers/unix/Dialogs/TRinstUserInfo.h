/* What the name and organization page and the reseller page share: their
 * user information files in the shared temporary folder, and the widget
 * trees of the two pages and of their two confirmations, which have the same
 * layout. */
#ifndef TRINSTUSERINFO_H
#define TRINSTUSERINFO_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
#include <string>
#include <vector>

namespace trinst {

// Name and organization; reseller name, phone and e-mail. The next run of
// the setup reads them back from here.
extern const char kUserInfoFile[];
extern const char kResellerInfoFile[];

// Up to count entries of a user information file, one a line: each line is
// read into 500 bytes, so a longer one is cut after 499 characters and its
// rest is the next entry; one trailing newline is removed. Fewer when the
// file ends first; none when it is missing, unreadable or not a regular
// file. A link in its place is not followed (the folder is everyone's), and
// a FIFO is not waited on.
std::vector<std::string> ReadUserInfo(const char *path, size_t count);

// The entries, each followed by a newline, as the whole content of path.
// They go into a new file beside it (permissions 0666 less the umask),
// which then takes the path's place: whatever lies there (a link, a hard
// link to another file, a FIFO, a device) is neither followed, truncated
// nor opened. false when that can't be done; the path is then as it was and
// nothing is left beside it.
bool WriteUserInfo(const char *path, const std::vector<std::string> &entries);

// The texts of the fields, in order ("" for a NULL field).
std::vector<std::string> FieldTexts(const std::vector<Widget> &fields);
// The entries into the fields, as many as there are of both; the other
// fields stay as they are.
void FillFields(const std::vector<Widget> &fields, const std::vector<std::string> &entries);

// A labelled row: a label of the left column and, beside it, the widget
// that shows the entry (a text field on a page, a label on a
// confirmation), stored in *global and cleared when it is destroyed.
struct EntryRow {
    const char *labelName, *labelText, *entryName;
    Widget *global;
};

// The callbacks of a page's or a confirmation's message box.
struct BoxCallbacks {
    XtCallbackProc map, ok, cancel;
};

// A page on parent: its dialog shell (full application modal for the
// window manager, at 4, 28 and of the size given, titled title) holding the
// message box (Cancel "Exit Setup", which also answers the window manager's
// Close), a frame and the rowColumn with the page's text above the
// labelled text fields of 30 columns. The box, unmanaged.
Widget CreateEntryPage(Widget parent, const char *shellName, const char *title, Dimension width,
                       Dimension height, const char *boxName, const BoxCallbacks &callbacks,
                       const char *textName, const char *text, const std::vector<EntryRow> &rows);

// A page's confirmation on its dialog shell: a full-application-modal
// message box (Cancel "Change", which also answers the window manager's
// Close) holding the confirmation text above a frame of labelled entries.
// The box, unmanaged.
Widget CreateEntryConfirmation(Widget pageShell, const char *shellName, const char *boxName,
                               const BoxCallbacks &callbacks, const char *textName,
                               const std::vector<EntryRow> &rows);

// The Map of the name page and of both confirmations: hides the box's
// separator and Help button and titles it "<product> setup".
void ShowAsWizardBox(Widget box);
// A confirmation's Change: destroys it, leaving the page as it was.
void DropConfirmation(Widget w);

// A page's OK: its confirmation made on the page's shell by create, Help
// hidden, each label (a global that create sets) showing its entry as
// typed (an empty one as a blank, so that it keeps its line), managed. Nothing while the page's confirmation is open (the first
// label is set).
void Confirm(Widget page, Widget (*create)(Widget), const std::vector<Widget *> &labels,
             const std::vector<std::string> &entries);

// A confirmation's OK: the page's fields written to path, the page (with
// its confirmation) destroyed, and next made on the main top-level shell,
// with its Help button hidden when hideHelp, and managed. However the
// write went: a file that can't be written holds nothing up.
void ConfirmAndGoOn(Widget confirmation, const char *path, const std::vector<Widget> &fields,
                    Widget (*next)(Widget), bool hideHelp);

}  // namespace trinst
#endif

#endif
