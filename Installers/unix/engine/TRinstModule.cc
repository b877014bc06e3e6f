// Loading and calling custom-action modules, and the list of the modules
// this process has loaded (which the guarded delete never removes).
#include "TRinstModule.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TRinstFileUtils.h"
#include "TRinstProcess.h"
#include "TRinstRecords.h"
#include "TRinstLogfile.h"

namespace {

// The stream modules are handed as their update stream: a stream of their
// own on a duplicate of the update stream's descriptor. Whatever way a
// module writes, through the stream, on its descriptor or from a command
// it hands the descriptor to, its lines reach the pipe; and a module that
// closes it (its own fault) closes nothing of the installer's. One for the
// process, kept from call to call (a module may keep it), made anew when
// its descriptor no longer names the update stream's file: a module closed
// it, or the update stream is another. A stream that a module may have
// closed is never touched again.
class ModuleStream {
public:
    // The stream for a call on update: its descriptor survives the exec of a
    // command the module starts until AfterCall. update itself when no
    // stream of the modules' own can be made; NULL for a NULL update.
    FILE *For(FILE *update)
    {
        if (update == nullptr)
            return nullptr;
        FileId file;
        if (!IdOf(fileno(update), &file))
            return update;
        if (!Intact() || !(file_ == file)) {
            fp_ = nullptr;  // the stream before, if any, is left as it is
            int fd = dup(fileno(update));
            FILE *fp = fd >= 0 ? fdopen(fd, "w") : nullptr;
            if (fp == nullptr) {
                if (fd >= 0)
                    close(fd);
                return update;
            }
            fp_ = fp;
            fd_ = fd;
            file_ = file;
        }
        fcntl(fd_, F_SETFD, 0);
        return fp_;
    }

    // After the call that was handed given: what the module left in the
    // stream reaches the pipe now, before the installer's next line, and
    // the installer's own commands (tar, the registry tools) don't get the
    // descriptor.
    void AfterCall(FILE *given)
    {
        if (given == nullptr || given != fp_ || !Intact())
            return;
        std::fflush(fp_);
        fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }

private:
    struct FileId {
        dev_t dev = 0;
        ino_t ino = 0;
        bool operator==(const FileId &other) const { return dev == other.dev && ino == other.ino; }
    };

    static bool IdOf(int fd, FileId *id)
    {
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0)
            return false;
        id->dev = st.st_dev;
        id->ino = st.st_ino;
        return true;
    }

    // The stream's descriptor still names the file it was made on: the
    // module did not close it.
    bool Intact() const
    {
        FileId now;
        return fp_ != nullptr && IdOf(fd_, &now) && now == file_;
    }

    FILE *fp_ = nullptr;
    int fd_ = -1;
    FileId file_;
};

ModuleStream moduleStream;

// The status the process ends with, against a module's end code that calls
// exit: the status the program's exit was called with is noted as it
// begins, and given again once the modules' end code has run. -1 until the
// exit.
int programStatus = -1;

void NoteProgramStatus(int status, void *)
{
    if (programStatus < 0)
        programStatus = status;
}

// The process ends here with the noted status. exit is not to be called
// again inside an exit handler, so this ends as exit would at its last
// step: the standard streams flushed, then _exit.
void RestoreProgramStatus(int, void *)
{
    std::fflush(nullptr);
    _exit(programStatus);
}

// The program's own end code runs before the modules' (it is the first
// object the loader finishes): the handler made here runs after theirs, or
// within the exit that one of them calls.
__attribute__((destructor)) void RestoreAfterModules()
{
    if (programStatus >= 0)
        on_exit(RestoreProgramStatus, nullptr);
}

// dlopen of path with flags, refused at once unless path names a regular
// file (see TR_instLoadModule).
void *LoadRegularFile(const char *path, int flags)
{
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    // Module code that leaves SIGCHLD ignored, or caught by a handler that
    // reaps children, would take their status from the installer's own
    // commands (tar, the registry tools): what the installer had is put
    // back after every piece of module code it runs.
    trinst::SavedSignal sigchld(SIGCHLD);
    return dlopen(path, flags);
}

}  // namespace

namespace trinst {

FILE *ModuleStreamFor(FILE *update)
{
    return moduleStream.For(update);
}

void AfterModuleCall(FILE *given, FILE *update)
{
    moduleStream.AfterCall(given);
    // A line the module left unfinished, whichever way it wrote it, ends
    // here: the installer's next line (an error line, a phase line) is a
    // line of its own. After a finished one this is an empty line, which
    // the readers skip.
    if (given != nullptr && update != nullptr)
        std::fputc('\n', update);
}

}  // namespace trinst

extern "C" {

char *g_szModuleList[TR_MAX_MODULES];
int g_iNumModulesInList = 0;

int InModuleList(const char *path)
{
    if (!path)
        return 0;
    for (int i = 0; i < g_iNumModulesInList; ++i)
        if (std::strcmp(g_szModuleList[i], path) == 0)
            return 1;
    return 0;
}

int UpdateModuleList(const char *path)
{
    if (!path || InModuleList(path))
        return 0;
    if (g_iNumModulesInList < TR_MAX_MODULES) {
        char *copy = strdup(path);
        if (copy)
            g_szModuleList[g_iNumModulesInList++] = copy;
    }
    return g_iNumModulesInList;
}

void *TR_instLoadModule(const char *path)
{
    return LoadRegularFile(path, RTLD_LAZY);
}

int TR_instCustomFunction(TR_InstFunctionOper *function, TR_CustomData *data, FILE *update)
{
    if (!function || !function->pModule || !*function->pModule || !data || !function->pFunction ||
        !*function->pFunction) {
        TR_instSendUpdate(update, "-1 Custom Function invalid parameters\n");
        return TR_INST_EXIT_SETUP;
    }

    if (!function->pHandle) {
        char *path = TR_instBuildPath(data->pFrom, "SetupFiles", function->pModule, nullptr);
        if (!path) {
            std::fputs("-1 Can't allocate memory\n", stderr);
            return TR_INST_EXIT_SETUP;
        }
        // A module's code stays mapped until the process ends, whoever
        // closes its handle: a thread it started may still run it. Its
        // unload code runs at the process's end.
        function->pHandle = LoadRegularFile(path, RTLD_LAZY | RTLD_NODELETE);
        if (!function->pHandle) {
            std::free(path);
            TR_instSendUpdate(update, "-1 Error: loading module %s\n", function->pModule);
            return TR_INST_EXIT_SETUP;
        }
        const int known = g_iNumModulesInList;
        UpdateModuleList(path);
        std::free(path);
        // A module new to the process may have set up exit handlers as it
        // loaded: a note made after them runs before them.
        if (g_iNumModulesInList != known)
            on_exit(NoteProgramStatus, nullptr);
    }

    auto init = reinterpret_cast<TR_CustomFunctionPtr>(dlsym(function->pHandle, "initModule"));
    if (!init) {
        TR_instSendUpdate(update, "-1 Error: function %s not found in Module %s\n", "initModule",
                          function->pModule);
        dlclose(function->pHandle);
        function->pHandle = nullptr;
        function->pfnFunction = nullptr;
        return TR_INST_EXIT_SETUP;
    }
    // initModule never sees a log stream, open or closed.
    data->fpLog = nullptr;
    trinst::SavedSignal sigchld(SIGCHLD);
    init(CDInstPtr, data);

    if (!function->pfnFunction) {
        function->pfnFunction =
            reinterpret_cast<TR_CustomFunctionPtr>(dlsym(function->pHandle, function->pFunction));
        if (!function->pfnFunction) {
            TR_instSendUpdate(update, "-1 Error: function %s not found in Module %s\n",
                              function->pFunction, function->pModule);
            dlclose(function->pHandle);
            function->pHandle = nullptr;
            return TR_INST_EXIT_SETUP;
        }
    }

    data->fpLog = TR_instOpenLogfile();
    int result = function->pfnFunction(CDInstPtr, data);
    if (data->fpLog)
        std::fclose(data->fpLog);
    data->fpLog = nullptr;
    return result;
}

}  // extern "C"
