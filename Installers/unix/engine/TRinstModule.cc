// Loading and calling custom-action modules, and the list of the modules
// this process has loaded (which the guarded delete never removes).
#include "TRinstModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TRinstFileUtils.h"
#include "TRinstRecords.h"
#include "TRinstLogfile.h"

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
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return dlopen(path, RTLD_LAZY);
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
        function->pHandle = TR_instLoadModule(path);
        if (!function->pHandle) {
            std::free(path);
            TR_instSendUpdate(update, "-1 Error: loading module %s\n", function->pModule);
            return TR_INST_EXIT_SETUP;
        }
        UpdateModuleList(path);
        std::free(path);
        // Modules go at the process's end before the program's own static
        // objects do (a handler registered now runs before their
        // destructors), with the setup description whole: their unload code
        // may read it and call back into the program.
        static bool unloadAtExit = false;
        if (!unloadAtExit)
            unloadAtExit = std::atexit(trinst::UnloadModules) == 0;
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
