// The toolkit's argument vector with the scheme resources appended, so that
// they reach the resource database through the standard "-xrm" option.
#include "uiut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char *const argvScheme[] = {"-xrm", "*sgiMode: false", "-xrm", "*useSchemes: all"};
const int schemeCount = sizeof argvScheme / sizeof argvScheme[0];

[[noreturn]] void outOfMemory()
{
    std::fputs("Error: memory allocation\n", stderr);
    std::exit(1);
}

char *copyArg(const char *arg)
{
    char *copy = strdup(arg ? arg : "");
    if (!copy)
        outOfMemory();
    return copy;
}

}  // namespace

extern "C" {

char **TR_instNewArgv(int *argc, char **argv)
{
    int count = (argc && *argc > 0) ? *argc : 0;
    // One spare entry keeps the vector NULL-terminated like the one main gets.
    char **vector = static_cast<char **>(std::calloc(count + schemeCount + 1, sizeof(char *)));
    if (!vector)
        outOfMemory();
    for (int i = 0; i < count; ++i)
        vector[i] = copyArg(argv[i]);
    for (int i = 0; i < schemeCount; ++i)
        vector[count + i] = copyArg(argvScheme[i]);
    if (argc)
        *argc = count + schemeCount;
    return vector;
}

void TR_instFreeArgv(int argc, char **argv)
{
    if (!argv)
        return;
    for (int i = 0; i < argc; ++i)
        std::free(argv[i]);
    std::free(argv);
}

}  // extern "C"
