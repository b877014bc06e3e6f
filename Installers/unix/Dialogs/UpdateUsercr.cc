// Widget creation of the user-account update dialog and of its user list,
// and the unit's own text conversion.
#include "UpdateUsercr.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "UpdateUserCB.h"
#include "bxutils.h"
#include "uiut.h"

extern "C" {

Widget txUpdateUserUsername = nullptr;
Widget pbUpdateUserSelectUser = nullptr;
Widget listUpdateUserUsernames = nullptr;
Widget ExistingUser = nullptr;

}  // extern "C"

namespace {

// An argument list whose compound strings live until the widget that takes
// them is created.
class Args {
  public:
    Args() = default;
    // Copying is disabled because two copies would free the same compound strings twice in their
    // destructors.
    Args(const Args &) = delete;
    Args &operator=(const Args &) = delete;
    ~Args()
    {
        for (XmString s : strings_)
            XmStringFree(s);
    }
    // Appends one name/value pair and returns *this, so several settings chain in one statement,
    // as in createNameRow.
    Args &set(const char *name, XtArgVal value)
    {
        Arg arg;
        // The const_cast is needed only because XtSetArg's name field is a non-const String.
        XtSetArg(arg, const_cast<char *>(name), value);
        args_.push_back(arg);
        return *this;
    }
    // A text through CONVERT, set only when it converts.
    Args &text(Widget w, const char *name, const char *text)
    {
        Boolean ok = False;
        XmString s = reinterpret_cast<XmString>(CONVERT(w, text, XmRXmString, 0, &ok));
        // When the conversion fails, the resource is left unset and the widget keeps its default,
        // and nothing is stored for the destructor to free.
        if (ok) {
            strings_.push_back(s);
            set(name, reinterpret_cast<XtArgVal>(s));
        }
        return *this;
    }
    // The pointer is into args_, and a later set can reallocate the vector, so take it only right
    // before the widget is created.
    ArgList list() { return args_.data(); }
    Cardinal count() const { return static_cast<Cardinal>(args_.size()); }

  private:
    std::vector<Arg> args_;
    std::vector<XmString> strings_;
};

// The client data is the address of the global to clear, as keep registers it.
void clearGlobalCB(Widget, XtPointer global, XtPointer)
{
    *static_cast<Widget *>(global) = nullptr;
}

// Stores w in its global, which is cleared the moment w is destroyed.
Widget keep(Widget *global, Widget w)
{
    *global = w;
    // The callback is registered on w itself, so the global is nulled while w is being destroyed
    // and a null test on it is enough before touching w.
    XtAddCallback(w, XmNdestroyCallback, clearGlobalCB, global);
    return w;
}

Widget create(const char *name, WidgetClass cls, Widget parent, Args &args)
{
    // XtCreateWidget leaves the widget unmanaged, so each caller manages it once its children are
    // in place.
    return XtCreateWidget(name, cls, parent, args.list(), args.count());
}

Widget create(const char *name, WidgetClass cls, Widget parent)
{
    return XtCreateWidget(name, cls, parent, nullptr, 0);
}

std::vector<std::string> lines(const char *text)
{
    // Starts with one empty line, so an empty text gives one item, and "a\nb\n" gives three: "a",
    // "b" and an empty one.
    std::vector<std::string> out(1);
    for (const char *p = text; *p; p++) {
        if (*p == '\n')
            out.emplace_back();
        else
            out.back() += *p;
    }
    return out;
}

// The name field beside the Select User button, in frame2.
void createNameRow(Widget rowColumn1)
{
    Args frameArgs;
    frameArgs.set(XmNwidth, 472).set(XmNheight, 64);
    Widget frame2 = create("frame2", xmFrameWidgetClass, rowColumn1, frameArgs);
    Widget form = create("form", xmFormWidgetClass, frame2);
    Args textArgs;
    // The field can't be typed into, so a name gets there only by choosing it from the list.
    textArgs.set(XmNeditable, False);
    Widget text = keep(&txUpdateUserUsername,
                       create("txUpdateUserUsername", xmTextFieldWidgetClass, form, textArgs));
    Args buttonArgs;
    buttonArgs.text(form, XmNlabelString, "Select User")
        .set(XmNtopAttachment, XmATTACH_FORM)
        .set(XmNbottomAttachment, XmATTACH_FORM)
        .set(XmNleftAttachment, XmATTACH_FORM)
        .set(XmNtopOffset, 10)
        .set(XmNbottomOffset, 10)
        .set(XmNleftOffset, 10);
    Widget button = keep(&pbUpdateUserSelectUser, create("pbUpdateUserSelectUser",
                                                         xmPushButtonWidgetClass, form, buttonArgs));
    XtAddCallback(button, XmNactivateCallback, UpdateUserSelectUserCB, nullptr);
    // The text's attachments are set only now because its XmNleftWidget must name the button,
    // which is created after the text.
    XtVaSetValues(text, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET,
                  XmNleftWidget, button, XmNtopOffset, 10, XmNbottomOffset, 10, XmNrightOffset, 10,
                  XmNleftOffset, 10, NULL);
    XtManageChild(text);
    XtManageChild(button);
    XtManageChild(form);
    XtManageChild(frame2);
}

// The toggle in frame3.
void createCopyChoice(Widget rowColumn1)
{
    Widget frame3 = create("frame3", xmFrameWidgetClass, rowColumn1);
    Args radioArgs;
    radioArgs.set(XmNradioBehavior, True);
    Widget rowColumn3 = create("rowColumn3", xmRowColumnWidgetClass, frame3, radioArgs);
    Args toggleArgs;
    // With radio behavior and XmNset True, the single toggle starts checked.
    toggleArgs.text(rowColumn3, XmNlabelString, "Copy .lum_2.01 file in user account from $TR_HOME")
        .set(XmNset, True);
    XtManageChild(create("toggleButton", xmToggleButtonWidgetClass, rowColumn3, toggleArgs));
    XtManageChild(rowColumn3);
    XtManageChild(frame3);
}

}  // namespace

extern "C" {

Widget CreatembUpdateUser(Widget parent)
{
    // Converters are registered before any Args::text call converts a label.
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    // Each class is initialised before any conversion, so the resource converters that the classes
    // register are present when the labels are converted.
    for (WidgetClass cls : {xmDialogShellWidgetClass, xmMessageBoxWidgetClass, xmRowColumnWidgetClass,
                            xmFrameWidgetClass, xmFormWidgetClass, xmTextFieldWidgetClass,
                            xmPushButtonWidgetClass, xmToggleButtonWidgetClass})
        XtInitializeWidgetClass(cls);

    Args shellArgs;
    shellArgs.set(XmNtitle, reinterpret_cast<XtArgVal>("Update User"))
        .set(XmNx, 512)
        .set(XmNy, 32)
        .set(XmNwidth, 500)
        .set(XmNheight, 493);
    // The popup shell is not managed; the dialog appears when the caller manages the returned box.
    Widget dsUpdateUser = XtCreatePopupShell("dsUpdateUser", xmDialogShellWidgetClass, parent,
                                             shellArgs.list(), shellArgs.count());
    Args boxArgs;
    // With autoUnmanage off, Update leaves the dialog up so several users can be updated in turn,
    // and only Continue ends it.
    boxArgs.set(XmNautoUnmanage, False)
        .set(XmNnoResize, True)
        .set(XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL)
        .text(dsUpdateUser, XmNokLabelString, "Update")
        .text(dsUpdateUser, XmNcancelLabelString, "Continue");
    Widget mbUpdateUser = create("mbUpdateUser", xmMessageBoxWidgetClass, dsUpdateUser, boxArgs);
    XtAddCallback(mbUpdateUser, XmNokCallback, UpdateUserUpdateCB, nullptr);
    XtAddCallback(mbUpdateUser, XmNcancelCallback, UpdateUserContinueCB, nullptr);
    // A Close would only unmap the dialog and leave its loop waiting.
    TR_instOnWindowClose(mbUpdateUser, UpdateUserContinueCB, nullptr);

    // A child of the message box that is not a button becomes its work area, above the Update and
    // Continue buttons.
    Widget rowColumn1 = create("rowColumn1", xmRowColumnWidgetClass, mbUpdateUser);
    createNameRow(rowColumn1);
    createCopyChoice(rowColumn1);
    XtManageChild(rowColumn1);
    return mbUpdateUser;
}

Widget CreateswUpdateUserUserList(Widget parent)
{
    RegisterBxConverters(XtWidgetToApplicationContext(parent));
    XtInitializeWidgetClass(xmScrolledWindowWidgetClass);
    XtInitializeWidgetClass(xmListWidgetClass);

    Args windowArgs;
    // With an application-defined policy the list does its own scrolling inside the window.
    windowArgs.set(XmNscrollingPolicy, XmAPPLICATION_DEFINED);
    Widget sw = keep(&ExistingUser, create("swUpdateUserUserList", xmScrolledWindowWidgetClass,
                                           parent, windowArgs));
    Args listArgs;
    listArgs.set(XmNselectionPolicy, XmSINGLE_SELECT);
    // The empty text: no items, the list starts empty.
    const char *items = "";
    Boolean ok = False;
    // For the empty text MAIN_CONVERT returns NULL with ok False, so count stays 0, no items are
    // set and the list starts empty.
    XmString *table = static_cast<XmString *>(MAIN_CONVERT(sw, items, XmRXmStringTable, 0, &ok));
    // The count comes from lines() because the table was built with one entry per line and has no
    // terminating entry.
    size_t count = ok ? lines(items).size() : 0;
    if (ok)
        listArgs.set(XmNitems, reinterpret_cast<XtArgVal>(table)).set(XmNitemCount, count);
    Widget list = keep(&listUpdateUserUsernames,
                       create("listUpdateUserUsernames", xmListWidgetClass, sw, listArgs));
    // XmList keeps its own copies of the items, so the table and its strings are freed as soon as
    // the list exists.
    for (size_t i = 0; i < count; i++)
        XmStringFree(table[i]);
    XtFree(reinterpret_cast<char *>(table));
    XtAddCallback(list, XmNsingleSelectionCallback, user_sel_name_ok, nullptr);
    XtManageChild(list);
    return sw;
}

XtPointer MAIN_CONVERT(Widget w, const char *from_string, const char *to_type, int to_size,
                       Boolean *success)
{
    Boolean dummy;
    // The local stands in for success, so callers may pass NULL.
    if (!success)
        success = &dummy;
    *success = False;
    if (!to_type)
        return nullptr;
    // The input pointer itself is returned, not a copy, and the caller must not free it.
    if (!strcmp(to_type, XmRString)) {
        *success = True;
        return const_cast<char *>(from_string);
    }
    if (!strcmp(to_type, XmRXmStringTable)) {
        if (!from_string || !*from_string)
            return nullptr;
        std::vector<std::string> items = lines(from_string);
        XmString *table = reinterpret_cast<XmString *>(XtMalloc(items.size() * sizeof(XmString)));
        for (size_t i = 0; i < items.size(); i++)
            table[i] = XmStringCreateSimple(const_cast<char *>(items[i].c_str()));
        *success = True;
        return table;
    }
    if (!w || !from_string)
        return nullptr;

    // Example: to_size 0 with "1" gives size 1, "ab" gives 2, and "True" or "12345" gives 4.
    size_t size = to_size != 0 ? static_cast<size_t>(to_size) : strlen(from_string);
    size = size == 1 || size == 2 ? size : 4;
    // The buffer is zeroed so that a converter writing fewer bytes than size leaves the rest as
    // zero.
    unsigned char value[4] = {0, 0, 0, 0};
    // The source size counts the terminating NUL.
    XrmValue from = {static_cast<unsigned int>(strlen(from_string) + 1),
                     const_cast<XPointer>(from_string)};
    XrmValue to = {static_cast<unsigned int>(size), reinterpret_cast<XPointer>(value)};
    if (!XtConvertAndStore(w, XmRString, &from, to_type, &to)) {
        // A converter that needs room of another size says so in to.size.
        if (to.size == size || to.size == 0)
            return nullptr;
        char *buffer = XtCalloc(1, to.size);
        XrmValue again = {to.size, buffer};
        if (!XtConvertAndStore(w, XmRString, &from, to_type, &again)) {
            XtFree(buffer);
            return nullptr;
        }
        *success = True;
        return buffer;
    }
    *success = True;
    // memcpy reads the bytes without an alignment or aliasing problem, and the value is then
    // zero-extended into the pointer, so a one-byte 1 comes back as the pointer value 1.
    uint8_t byte;
    uint16_t half;
    uint32_t word;
    switch (size) {
    case 1:
        memcpy(&byte, value, 1);
        return reinterpret_cast<XtPointer>(static_cast<uintptr_t>(byte));
    case 2:
        memcpy(&half, value, 2);
        return reinterpret_cast<XtPointer>(static_cast<uintptr_t>(half));
    default:
        memcpy(&word, value, 4);
        return reinterpret_cast<XtPointer>(static_cast<uintptr_t>(word));
    }
}

}  // extern "C"
