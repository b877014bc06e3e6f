// A small program on the installer's foundation that the preloaded driver is
// proven on, built the way setup builds its pages: the toolkit started by
// TR_instInitToolkit, the main top-level shell, a page (a message box in a
// dialog shell) with a text field, a toggle and a list. Its Next asks an
// outer question; an "error line" that arrives on a pipe meanwhile asks a
// nested one from the pipe's input callback, as the update-pipe reader asks
// while the progress dialog's Cancel question waits.
//
// Prints "page: <name>|<agree>|<suite>", then "inner=<answer>" and
// "outer=<answer>", and exits 0 after Yes, 10 after No or Exit Setup.
// With -child, Next first forks a child that opens a toolkit connection of
// its own, named "demo child", and asks its own question, as setup's
// installer child asks about a missing file; the page waits for it and
// prints "child=<exit status>".
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TRinstUtils.h"
#include "bxutils.h"

namespace {

Widget mainShell = nullptr;
Widget tfName = nullptr, tbAgree = nullptr, listSuites = nullptr;
int errorPipe[2] = {-1, -1};
XtInputId errorInput = 0;
bool withChild = false;

// The child's own connection; the parent's is never touched.
[[noreturn]] void childQuestion()
{
    close(ConnectionNumber(XtDisplay(mainShell)));
    static char name[] = "demo child";
    static char *args[] = {name, nullptr};
    XtAppContext app = nullptr;
    Widget top = TR_instInitToolkit(&app, 1, args);
    RegisterBxConverters(app);
    Widget shell = TR_instCreateMainTopLevelShell(top);
    std::exit(TR_instOkCancelMessageBox(shell, "Locate the missing file?", "Browse...", "Abort",
                                        nullptr));
}

void runChild()
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
        childQuestion();
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        std::exit(1);
    std::printf("child=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

void errorLineCB(XtPointer, int *fd, XtInputId *)
{
    char line[128];
    ssize_t n = read(*fd, line, sizeof line - 1);
    XtRemoveInput(errorInput);
    if (n <= 0)
        return;
    line[n] = '\0';
    int answer = TR_instDisplayMessage(mainShell, "Continue", "Abort", nullptr, "%s", line);
    std::printf("inner=%d\n", answer);
    std::fflush(stdout);
}

std::string selectedSuite()
{
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(listSuites, XmNselectedItems, &items, XmNselectedItemCount, &count, NULL);
    char *text = count > 0 ? static_cast<char *>(XmStringUnparse(
                                 items[0], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                 XmOUTPUT_ALL))
                           : nullptr;
    std::string suite = text ? text : "";
    XtFree(text);
    return suite;
}

void nextCB(Widget, XtPointer, XtPointer)
{
    char *name = XmTextFieldGetString(tfName);
    std::string who = name ? name : "";
    XtFree(name);
    std::string suite = selectedSuite();
    std::printf("page: %s|%d|%s\n", who.c_str(), XmToggleButtonGetState(tbAgree), suite.c_str());
    std::fflush(stdout);
    if (withChild)
        runChild();
    // The "installer child" reports an error while the question waits.
    errorInput = XtAppAddInput(XtWidgetToApplicationContext(mainShell), errorPipe[0],
                               reinterpret_cast<XtPointer>(XtInputReadMask), errorLineCB, nullptr);
    const char error[] = "Error: disk full\nContinue the installation?";
    if (write(errorPipe[1], error, sizeof error - 1) < 0)
        std::exit(1);
    int answer = TR_instDisplayMessage(mainShell, "Yes", "No", nullptr, "Install %s for %s?",
                                       suite.c_str(), who.c_str());
    std::printf("outer=%d\n", answer);
    std::exit(answer == 0 ? 0 : 10);
}

void exitCB(Widget, XtPointer, XtPointer)
{
    std::exit(10);
}

Widget createPage(Widget parent)
{
    Widget shell = XtVaCreatePopupShell("dsDemo", xmDialogShellWidgetClass, parent, XmNtitle,
                                        "Driver Demo", NULL);
    Widget box = XtVaCreateWidget("mbDemo", xmMessageBoxWidgetClass, shell, XmNautoUnmanage, False,
                                  XmNdialogType, XmDIALOG_MESSAGE, NULL);
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL),
                             ":::t\"Enter your name and pick a suite.\"\"Then press Next.\"");
    XtManageChild(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL));
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON), "Next");
    TR_instUpdateLabelString(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), "Exit Setup");
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    XtAddCallback(box, XmNokCallback, nextCB, nullptr);
    XtAddCallback(box, XmNcancelCallback, exitCB, nullptr);
    TR_instOnWindowClose(shell, exitCB, nullptr);

    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, box, NULL);
    tfName = XtVaCreateManagedWidget("tfName", xmTextFieldWidgetClass, form, XmNcolumns, 30,
                                     XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                     XmATTACH_FORM, NULL);
    tbAgree = XtVaCreateManagedWidget("tbAgree", xmToggleButtonWidgetClass, form, XmNtopAttachment,
                                      XmATTACH_WIDGET, XmNtopWidget, tfName, XmNleftAttachment,
                                      XmATTACH_FORM, NULL);
    TR_instUpdateLabelString(tbAgree, "I agree");
    XmString items[] = {XmStringCreateLocalized(const_cast<char *>("Base")),
                        XmStringCreateLocalized(const_cast<char *>("Docs")),
                        XmStringCreateLocalized(const_cast<char *>("Extras"))};
    listSuites = XmCreateScrolledList(form, const_cast<char *>("listSuites"), nullptr, 0);
    XtVaSetValues(listSuites, XmNitems, items, XmNitemCount, 3, XmNvisibleItemCount, 3, NULL);
    for (XmString s : items)
        XmStringFree(s);
    XtVaSetValues(XtParent(listSuites), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, tbAgree,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNbottomAttachment, XmATTACH_FORM, NULL);
    XtManageChild(listSuites);
    return box;
}

}  // namespace

int main(int argc, char **argv)
{
    if (pipe(errorPipe) != 0)
        return 1;
    if (argc > 1 && std::strcmp(argv[1], "-child") == 0) {
        withChild = true;
        argv[1] = argv[0];
        --argc, ++argv;
    }
    XtAppContext app = nullptr;
    Widget top = TR_instInitToolkit(&app, argc, argv);
    RegisterBxConverters(app);
    mainShell = TR_instCreateMainTopLevelShell(top);
    XtManageChild(createPage(mainShell));
    XtAppMainLoop(app);
    return 1;
}
