// The user-account update dialog's callbacks: the user list built from the
// password file and the NIS map, and the copy of the user environment file
// into a user's home.
//
// The installer runs as root, and a user's home is the user's to arrange:
// the copy is made by a child that has taken on the user's identity before
// it opens anything there, and it never follows a link, so root writes
// nothing through a link or into a file that the user planted. The list's
// scratch files live in a private folder of their own, so that no planted
// link redirects them and two installers never share them.
#include "UpdateUserCB.h"

#include <Xm/List.h>
#include <Xm/MwmUtil.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "HtmlHelp.h"
#include "TRinstProcess.h"
#include "TRinstSettings.h"
#include "TRinstText.h"
#include "TRinstToolchest.h"
#include "UpdateUsercr.h"
#include "strprint.h"
#include "uiut.h"

extern "C" {

int UpdateUserExit = 0;
char destinationDirectory[TR_PATH_MAX + 1] = "";

}  // extern "C"

namespace {

using trinst::CText;
using trinst::ShellQuote;

const char *kUserFile = "LUM_FILE";
const char *kYpwhich = "/usr/bin/ypwhich";
const char *kYpcat = "/usr/bin/ypcat";
// Each line cut down to its account name: nothing is left of comment lines
// and NIS inclusion lines.
const char *kNamesOnly = " | cut -d# -f1 | cut -d: -f1 | cut -d+ -f1 ";

// A folder of our own (mode 0700) in the environment's temporary folder,
// removed with the files handed out in it.
class ScratchFolder {
  public:
    ScratchFolder()
    {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trinst-users.XXXXXX";
        if (mkdtemp(&pattern[0]))
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        if (path_.empty())
            return;
        for (const std::string &file : files_)
            unlink(file.c_str());
        rmdir(path_.c_str());
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool made() const { return !path_.empty(); }
    std::string file(const char *name)
    {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

  private:
    std::string path_;
    std::vector<std::string> files_;
};

// Failures of a shell command show as a shorter list, or as no file.
void runShell(const std::string &command)
{
    int status = system(command.c_str());
    (void)status;
}

// The file's blank-separated words (at most 4095 bytes each); the file is
// removed once read. False when it can't be opened.
bool readWords(const std::string &path, std::vector<std::string> *words)
{
    FILE *fp = fopen(path.c_str(), "r");
    if (!fp)
        return false;
    char word[4096];
    while (fscanf(fp, "%4095s", word) == 1)
        words->push_back(word);
    fclose(fp);
    unlink(path.c_str());
    return true;
}

// The sorted, unique names of the password file and, when NIS answers, of
// its password map. False when the list could not be made on disk.
bool collectUserNames(std::vector<std::string> *names)
{
    ScratchFolder folder;
    if (!folder.made())
        return false;
    std::string raw = folder.file(".lum_install_tmp_names1");
    std::string sorted = folder.file(".lum_install_tmp_names");
    runShell(std::string("/bin/cat /etc/passwd") + kNamesOnly + ">" + ShellQuote(raw.c_str()));
    if (check_if_yp() == 1 && check_if_file_exist(kYpcat) == 0)
        runShell(std::string(kYpcat) + " passwd" + kNamesOnly + ">>" + ShellQuote(raw.c_str()));
    runShell("/bin/sort -u " + ShellQuote(raw.c_str()) + " > " + ShellQuote(sorted.c_str()));
    unlink(raw.c_str());
    return readWords(sorted, names);
}

[[noreturn]] void diskFull()
{
    fputs("\a\n\nFATAL ERROR:  Couldn't write on disk.  Please verify available space.\n\n", stdout);
    fflush(stdout);
    exit(1);
}

void showUserList(Widget button, const std::vector<std::string> &names)
{
    Widget shell = XtVaCreatePopupShell(
        "tlsUpdateUserExistingUsers", topLevelShellWidgetClass, TR_instGetShell(button),
        XmNmwmFunctions, MWM_FUNC_MOVE | MWM_FUNC_RESIZE, XmNwidth, 200, XmNheight, 600, XmNtitle,
        "User List", NULL);
    Widget sw = CreateswUpdateUserUserList(shell);
    for (const std::string &name : names) {
        XmString item = XmStringCreate(const_cast<char *>(name.c_str()),
                                       const_cast<char *>(XmSTRING_DEFAULT_CHARSET));
        XmListAddItemUnselected(listUpdateUserUsernames, item, 0);
        XmStringFree(item);
    }
    XtManageChild(sw);
    // Only the list takes input until a name is chosen.
    XtPopup(shell, XtGrabExclusive);
}

// A box of the dialog with one OK button; the fallback when the text could
// not be formatted.
void tell(Widget w, char *message, const char *fallback)
{
    TR_instOkCancelMessageBox(TR_instGetShell(w), message ? message : fallback, "OK", nullptr,
                              nullptr);
    free(message);
}

std::string fieldText()
{
    if (!txUpdateUserUsername)
        return "";
    char *value = XmTextFieldGetString(txUpdateUserUsername);
    std::string text = value ? value : "";
    XtFree(value);
    return text;
}

// --- The copy -------------------------------------------------------------------

// Where the copy stopped, as the child reports it.
enum CopyStep { kIdentity = 1, kOpenTarget, kReadSource, kWriteTarget, kGiveTarget };
struct CopyFailure {
    int step;
    int error;
};

// The groups the user belongs to, looked up before the fork.
std::vector<gid_t> userGroups(const char *user, gid_t gid)
{
    std::vector<gid_t> groups(1, gid);
    if (!user)
        return groups;
    int count = 32;
    for (int tries = 0; tries < 4; tries++) {
        groups.resize(count);
        int wanted = count;
        if (getgrouplist(user, gid, groups.data(), &wanted) >= 0) {
            groups.resize(wanted);
            return groups;
        }
        count = wanted > count ? wanted : count * 2;
    }
    return std::vector<gid_t>(1, gid);
}

bool copyBytes(int in, int out, CopyFailure *failure)
{
    char buffer[65536];
    for (;;) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *failure = {kReadSource, errno};
            return false;
        }
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(out, buffer + done, got - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                *failure = {kWriteTarget, errno};
                return false;
            }
            done += put;
        }
    }
}

// In the child: become the user (when root), then copy. A copy that broke
// off takes its partial file away.
CopyFailure copyAsUser(int in, const std::string &target, mode_t mode, uid_t uid, gid_t gid,
                       const std::vector<gid_t> &groups)
{
    if (geteuid() == 0 &&
        (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
        return {kIdentity, errno};
    int out = TR_instOpenForWrite(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode, 0);
    if (out < 0)
        return {kOpenTarget, errno};
    CopyFailure failure = {0, 0};
    if (!copyBytes(in, out, &failure)) {
        close(out);
        unlink(target.c_str());
        return failure;
    }
    if (fchown(out, uid, gid) != 0)
        failure = {kGiveTarget, errno};
    if (close(out) != 0 && failure.step == 0) {
        failure = {kWriteTarget, errno};
        unlink(target.c_str());
    }
    return failure;
}

std::string reason(int error)
{
    if (error == ELOOP)
        return "a symbolic link is in its place";
    if (error == ENXIO)
        return "it is not a regular file";
    return strerror(error);
}

std::string describe(const CopyFailure &f, const std::string &source, const std::string &target)
{
    switch (f.step) {
    case kIdentity:
        return "can't take on the user's identity (" + reason(f.error) + ")";
    case kOpenTarget:
    case kWriteTarget:
        return "can't write " + target + " (" + reason(f.error) + ")";
    case kReadSource:
        return "can't read " + source + " (" + reason(f.error) + ")";
    case kGiveTarget:
        return "can't give " + target + " to the user (" + reason(f.error) + ")";
    default:
        return "the copy ended abnormally";
    }
}

// The source opened by the installer, a regular file only (no FIFO waited
// on); -1 with errno set.
int openSource(const std::string &source, struct stat *st)
{
    int fd = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        errno = ENXIO;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Runs the copy in a child with the user's identity; its failure, if any.
CopyFailure copyInChild(int in, const std::string &target, mode_t mode, uid_t uid, gid_t gid,
                        const std::vector<gid_t> &groups)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return {-1, errno};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        int error = errno;
        close(report[0]);
        close(report[1]);
        return {-1, error};
    }
    if (pid == 0) {
        close(report[0]);
        CopyFailure failure = copyAsUser(in, target, mode, uid, gid, groups);
        if (failure.step != 0 && write(report[1], &failure, sizeof failure) < 0)
            _exit(2);
        _exit(failure.step != 0 ? 1 : 0);
    }
    close(report[1]);
    CopyFailure failure = {0, 0};
    ssize_t got;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    int status = 0;
    (void)trinst::WaitForChild(pid, &status);
    if (got != static_cast<ssize_t>(sizeof failure))
        failure = {0, 0};
    if (failure.step == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        failure = {-2, 0};
    return failure;
}

// Copies directory/LUM_FILE into home as the user; false with the cause
// (also written on standard error).
bool copyUserFile(const char *home, const char *directory, uid_t uid, gid_t gid, const char *user,
                  std::string *cause)
{
    CText formatted(TR_instStrPrint("%s/%s", directory ? directory : "", kUserFile));
    std::string source = formatted ? formatted.get() : "";
    if (source.empty() || check_if_file_exist(source.c_str()) != 0) {
        fprintf(stderr, "ERROR: Can't find file: %s\n", source.c_str());
        *cause = "can't find file: " + source;
        return false;
    }
    std::string target = std::string(home ? home : "") + "/" + kUserFile;
    struct stat st;
    int in = openSource(source, &st);
    CopyFailure failure = {kReadSource, errno};
    if (in >= 0) {
        failure = copyInChild(in, target, st.st_mode & 0777, uid, gid, userGroups(user, gid));
        close(in);
    }
    if (failure.step == 0)
        return true;
    if (failure.step == -1)
        *cause = std::string("can't start the copy (") + strerror(failure.error) + ")";
    else
        *cause = describe(failure, source, target);
    fprintf(stderr, "ERROR: %s\n", cause->c_str());
    return false;
}

}  // namespace

extern "C" {

void TR_instUpdateUser(Widget parent, const char *destination)
{
    if (!parent) {
        fputs("Error: the user-account update needs a display\n", stderr);
        return;
    }
    if (!destination)
        destination = "";
    if (strlen(destination) > TR_PATH_MAX) {
        fprintf(stderr, "Error: destination longer than %d characters: %s\n", TR_PATH_MAX,
                destination);
        return;
    }
    UpdateUserExit = 0;
    snprintf(destinationDirectory, sizeof destinationDirectory, "%s", destination);
    Widget mbUpdateUser = CreatembUpdateUser(parent);
    XtManageChild(mbUpdateUser);
    TR_instMainLoop(mbUpdateUser, &UpdateUserExit);
    XtDestroyWidget(TR_instGetShell(mbUpdateUser));
}

void UpdateUserSelectUserCB(Widget w, XtPointer, XtPointer)
{
    std::vector<std::string> names;
    if (!collectUserNames(&names))
        diskFull();
    // An empty list under an exclusive grab could never be left.
    if (names.empty()) {
        TR_instOkCancelMessageBox(TR_instGetShell(w), "No users were found.", "OK", nullptr,
                                  nullptr);
        return;
    }
    showUserList(w, names);
}

void user_sel_name_ok(Widget w, XtPointer, XtPointer call_data)
{
    XmListCallbackStruct *cbs = static_cast<XmListCallbackStruct *>(call_data);
    char *text = nullptr;
    if (cbs && cbs->item &&
        XmStringGetLtoR(cbs->item, const_cast<char *>(XmSTRING_DEFAULT_CHARSET), &text)) {
        set_value(txUpdateUserUsername, text);
        XtFree(text);
    }
    XtDestroyWidget(TR_instGetShell(w));
}

void UpdateUserUpdateCB(Widget w, XtPointer, XtPointer)
{
    std::string name = fieldText();
    if (name.empty()) {
        set_value(txUpdateUserUsername, "");
        return;
    }
    struct passwd *pw = getpwnam(name.c_str());
    if (!pw) {
        tell(w, TR_instStrPrint("ERROR: User %s doesn't exist.", name.c_str()),
             "Error: internal in UpdateUserUpdateCB");
        set_value(txUpdateUserUsername, "");
        return;
    }
    std::string home = pw->pw_dir ? pw->pw_dir : "";
    uid_t uid = pw->pw_uid;
    gid_t gid = pw->pw_gid;
    std::string cause;
    if (copyUserFile(home.c_str(), destinationDirectory, uid, gid, name.c_str(), &cause))
        tell(w, TR_instStrPrint("User %s updated.", name.c_str()),
             "Error: internal error in UpdateUserUpdateCB");
    else
        tell(w, TR_instStrPrint("ERROR: User %s not updated: %s.", name.c_str(), cause.c_str()),
             "Error: internal error in UpdateUserUpdateCB");
    set_value(txUpdateUserUsername, "");
}

void UpdateUserContinueCB(Widget, XtPointer, XtPointer)
{
    UpdateUserExit = 1;
}

int check_if_yp(void)
{
    if (check_if_file_exist(kYpwhich) != 0)
        return 0;
    ScratchFolder folder;
    if (!folder.made())
        return 0;
    std::string output = folder.file(".yp");
    runShell(std::string(kYpwhich) + " > " + ShellQuote(output.c_str()) + " 2>&1");
    std::vector<std::string> words;
    if (!readWords(output, &words) || words.empty())
        return 0;
    return strncmp(words[0].c_str(), "ypwhich:", 8) != 0 ? 1 : 0;
}

int copy_trevalis_file(const char *account, const char *trLocation, uid_t uid, gid_t gid)
{
    struct passwd *pw = getpwuid(uid);
    std::string user = pw && pw->pw_name ? pw->pw_name : "";
    std::string cause;
    return copyUserFile(account, trLocation, uid, gid, user.empty() ? nullptr : user.c_str(),
                        &cause)
               ? 0
               : -1;
}

void set_value(Widget w, const char *pt)
{
    if (w)
        XtVaSetValues(w, XmNvalue, pt ? pt : "", NULL);
}

void get_value(Widget w, char *buf)
{
    if (!buf)
        return;
    buf[0] = '\0';
    if (!w)
        return;
    char *value = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    snprintf(buf, TR_PATH_MAX + 1, "%s", value ? value : "");
    XtFree(value);
}

void UpdateUserHelpCB(Widget w, XtPointer, XtPointer)
{
    TR_instHtmlHelpCB(w, nullptr, const_cast<char *>(TR_INST_ONLINE_HELP_ADDRESS));
}

XtPointer UpdateUserCopyTrevalisCB(Widget, XtPointer, XtPointer call_data)
{
    return call_data;
}

}  // extern "C"
