// The installation log. Only the path is kept: every write opens the file in
// append mode, writes and closes it, which is what lets the parent and the
// installer child (two processes that share no stream) append to one log.
#include "TRinstLogfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "TRinstFileUtils.h"

namespace {

char g_caLogName[TR_PATH_MAX + 1];

}  // namespace

extern "C" {

int TR_instInitLogfile(const char *path)
{
    // A path the buffer can't hold is refused like a missing one, rather than
    // cut into the name of some other file.
    if (!path || !*path || std::strlen(path) > TR_PATH_MAX)
        return -1;
    std::strcpy(g_caLogName, path);
    FILE *fp = std::fopen(g_caLogName, "a");
    if (!fp)
        return -1;
    std::fclose(fp);
    return 0;
}

int TR_instInitLogfileAndTimeStamp(const char *path)
{
    if (TR_instInitLogfile(path) != 0)
        return -1;
    char banner[255];
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    if (std::strftime(banner, sizeof banner, "\n>>>>>>> SETUP Log File created on %Y-%m-%d-%Hh%M <<<<<<<\n",
                      &local) == 0)
        banner[0] = '\0';
    TR_instUpdateLogfile("%s", banner);
    TR_instUpdateLogfile("Starting Installation\n");
    return 0;
}

int TR_instUpdateLogfile(const char *format, ...)
{
    if (!format)
        return -1;
    FILE *fp = TR_instOpenLogfile();
    if (!fp)
        return 0;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(fp, format, ap);
    va_end(ap);
    std::fclose(fp);
    return 0;
}

FILE *TR_instOpenLogfile(void)
{
    if (!g_caLogName[0])
        return nullptr;
    FILE *fp = std::fopen(g_caLogName, "a");
    if (!fp)
        std::fprintf(stderr, "Error: (TR_instUpdateLogfile) can't open '%s'\n", g_caLogName);
    return fp;
}

}  // extern "C"
