// The user information files and the trees shared by the name and
// organization page, the reseller page and their confirmations.
#include "TRinstUserInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Xm/DialogS.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/MwmUtil.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "TRinstFileUtils.h"
#include "TRinstUIUtils.h"
#include "bxutils.h"
#include "uiut.h"

namespace trinst {

const char kUserInfoFile[] = "/usr/tmp/.setupinfo-tr-user";
const char kResellerInfoFile[] = "/usr/tmp/.setupinfo-tr-reseller";

namespace {

// The room of one entry: 499 characters and the NUL.
const int kEntryBuffer = 500;

const char kConfirmationText[] =
    ":::t\"Confirm that the information you entered is correct. If it is,\""
    ":t\"click OK. To change any of the information, click Change.\"";

struct FileCloser {
    void operator()(FILE *fp) const { std::fclose(fp); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The file for reading when it is a regular file: opened without following
// a link and without blocking, so that a FIFO planted in its place is only
// looked at.
File openRegular(const char *path)
{
    return File(TR_instFopenForRead(path, 0));
}

// A new file beside path, made for this write alone (never one that was
// there); its name in *scratch.
File createBeside(const std::string &path, std::string *scratch)
{
    std::string name = path + ".XXXXXX";
    int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // mkostemp makes it 0600; a user information file is made as any other.
    mode_t mask = umask(0);
    umask(mask);
    File fp(fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "w") : nullptr);
    if (fp == nullptr) {
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    *scratch = name;
    return fp;
}

void hide(Widget box, unsigned char child)
{
    XtUnmanageChild(XmMessageBoxGetChild(box, child));
}

void addCallbacks(Widget box, const BoxCallbacks &callbacks)
{
    XtAddCallback(box, XmNmapCallback, callbacks.map, nullptr);
    XtAddCallback(box, XmNokCallback, callbacks.ok, nullptr);
    XtAddCallback(box, XmNcancelCallback, callbacks.cancel, nullptr);
    // The window manager's Close answers as the box's Cancel.
    TR_instOnWindowClose(XtParent(box), callbacks.cancel, nullptr);
}

// The labels of the rows in one column and beside them, in another, the
// entries' widgets: text fields of a page (field) or labels.
void createRows(Widget labels, Widget entries, const std::vector<EntryRow> &rows, bool field)
{
    for (const EntryRow &row : rows) {
        CreateLabel(row.labelName, labels, row.labelText);
        Widget entry = field ? XtVaCreateManagedWidget(row.entryName, xmTextFieldWidgetClass,
                                                       entries, XmNcolumns, 30, XmNeditable, True,
                                                       NULL)
                             : CreateLabel(row.entryName, entries, nullptr);
        *row.global = entry;
        ClearWhenDestroyed(row.global);
    }
}

Widget rowColumn(const char *name, Widget parent, unsigned char orientation)
{
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNorientation,
                                   orientation, NULL);
}

}  // namespace

std::vector<std::string> ReadUserInfo(const char *path, size_t count)
{
    std::vector<std::string> entries;
    File fp = openRegular(path);
    char line[kEntryBuffer];
    while (fp != nullptr && entries.size() < count && std::fgets(line, sizeof line, fp.get())) {
        size_t length = std::strlen(line);
        if (length > 0 && line[length - 1] == '\n')
            line[length - 1] = '\0';
        entries.emplace_back(line);
    }
    return entries;
}

bool WriteUserInfo(const char *path, const std::vector<std::string> &entries)
{
    std::string scratch;
    File fp = createBeside(path, &scratch);
    if (fp == nullptr)
        return false;
    for (const std::string &entry : entries)
        std::fprintf(fp.get(), "%s\n", entry.c_str());
    bool written = std::ferror(fp.get()) == 0;
    // rename replaces whatever lies at the path, never what it leads to.
    if (std::fclose(fp.release()) == 0 && written && rename(scratch.c_str(), path) == 0)
        return true;
    unlink(scratch.c_str());
    return false;
}

std::vector<std::string> FieldTexts(const std::vector<Widget> &fields)
{
    std::vector<std::string> texts;
    for (Widget field : fields) {
        char *text = field != nullptr ? XmTextFieldGetString(field) : nullptr;
        texts.emplace_back(text != nullptr ? text : "");
        XtFree(text);
    }
    return texts;
}

void FillFields(const std::vector<Widget> &fields, const std::vector<std::string> &entries)
{
    for (size_t i = 0; i < fields.size() && i < entries.size(); ++i)
        if (fields[i] != nullptr)
            XmTextFieldSetString(fields[i], const_cast<char *>(entries[i].c_str()));
}

Widget CreateEntryPage(Widget parent, const char *shellName, const char *title, Dimension width,
                       Dimension height, const char *boxName, const BoxCallbacks &callbacks,
                       const char *textName, const char *text, const std::vector<EntryRow> &rows)
{
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    Widget shell = XtVaCreatePopupShell(shellName, xmDialogShellWidgetClass, parent, XmNtitle,
                                        title, XmNx, 4, XmNy, 28, XmNwidth, width, XmNheight,
                                        height, NULL);
    Widget box = XtVaCreateWidget(boxName, xmMessageBoxWidgetClass, shell, XmNautoUnmanage, False,
                                  XmNnoResize, True, NULL);
    // A box sets its shell's input mode from its own (modeless) dialog
    // style as it is made: the page's mode goes on afterwards.
    XtVaSetValues(shell, XmNmwmInputMode, MWM_INPUT_FULL_APPLICATION_MODAL, NULL);
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), "Exit Setup");
    addCallbacks(box, callbacks);

    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, box, NULL);
    Widget column = XtVaCreateManagedWidget("rowColumn", xmRowColumnWidgetClass, frame, NULL);
    CreateLabel(textName, column, text);
    Widget rowColumn3 = rowColumn("rowColumn3", column, XmHORIZONTAL);
    Widget rowColumn1 = XtVaCreateManagedWidget("rowColumn1", xmRowColumnWidgetClass, rowColumn3,
                                                XmNorientation, XmVERTICAL, XmNmarginHeight, 11,
                                                XmNspacing, 18, NULL);
    Widget rowColumn2 = rowColumn("rowColumn2", rowColumn3, XmVERTICAL);
    createRows(rowColumn1, rowColumn2, rows, true);
    return box;
}

Widget CreateEntryConfirmation(Widget pageShell, const char *shellName, const char *boxName,
                               const BoxCallbacks &callbacks, const char *textName,
                               const std::vector<EntryRow> &rows)
{
    RegisterBxConverters(XtWidgetToApplicationContext(pageShell));
    Widget shell = XtVaCreatePopupShell(shellName, xmDialogShellWidgetClass, pageShell, NULL);
    Widget box = XtVaCreateWidget(boxName, xmMessageBoxWidgetClass, shell, XmNautoUnmanage, False,
                                  XmNnoResize, True, XmNdialogStyle,
                                  XmDIALOG_FULL_APPLICATION_MODAL, NULL);
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), "Change");
    addCallbacks(box, callbacks);

    Widget rowColumn4 = XtVaCreateManagedWidget("rowColumn4", xmRowColumnWidgetClass, box, NULL);
    CreateLabel(textName, rowColumn4, kConfirmationText);
    Widget frame1 = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, rowColumn4, NULL);
    Widget rowColumn5 = XtVaCreateManagedWidget("rowColumn5", xmRowColumnWidgetClass, frame1,
                                                NULL);
    Widget rowColumn6 = rowColumn("rowColumn6", rowColumn5, XmHORIZONTAL);
    Widget rowColumn7 = rowColumn("rowColumn7", rowColumn6, XmVERTICAL);
    Widget rowColumn8 = rowColumn("rowColumn8", rowColumn6, XmVERTICAL);
    createRows(rowColumn7, rowColumn8, rows, false);
    return box;
}

void ShowAsWizardBox(Widget box)
{
    hide(box, XmDIALOG_SEPARATOR);
    hide(box, XmDIALOG_HELP_BUTTON);
    TR_instSetWindowTitle(box);
}

void DropConfirmation(Widget w)
{
    XtDestroyWidget(TR_instGetShell(w));
}

void Confirm(Widget page, Widget (*create)(Widget), const std::vector<Widget *> &labels,
             const std::vector<std::string> &entries)
{
    if (labels.empty() || *labels[0] != nullptr)
        return;
    Widget box = create(TR_instGetShell(page));
    hide(box, XmDIALOG_HELP_BUTTON);
    // An empty label would shrink to nothing and lift the entries below it
    // beside the wrong labels: a blank keeps its line.
    for (size_t i = 0; i < labels.size() && i < entries.size(); ++i)
        TR_instUpdateLabelString(*labels[i], entries[i].empty() ? " " : entries[i].c_str());
    XtManageChild(box);
}

void ConfirmAndGoOn(Widget confirmation, const char *path, const std::vector<Widget> &fields,
                    Widget (*next)(Widget), bool hideHelp)
{
    WriteUserInfo(path, FieldTexts(fields));
    Widget top = TR_instGetTLShell(confirmation);
    // The page's shell holds the confirmation's: both go.
    XtDestroyWidget(TR_instGetShell(XtParent(TR_instGetShell(confirmation))));
    Widget page = next(top);
    if (hideHelp)
        hide(page, XmDIALOG_HELP_BUTTON);
    XtManageChild(page);
}

}  // namespace trinst
