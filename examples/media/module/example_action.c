/*
 * The sample medium's custom-action module. In the install TR_CUSTOM_INIT
 * pass it writes Application/etc/welcome.txt below the destination (the text
 * is the Function line's argument); in the removal TR_CUSTOM_INIT pass it
 * removes that file again. Every call is noted in the installation log.
 */
#include <stdio.h>
#include <unistd.h>

#include "TRcfunc.h"

/* The installer exports its functions to modules; this one creates a
 * directory path (0 on success). */
extern int TR_instMkdir(const char *path, int permissions, FILE *update);

double ModuleVersion = 1.1;

int initModule(TR_instCDinst *setup, TR_CustomData *data)
{
    (void)setup;
    (void)data;
    return 0;
}

static int path_below(char *out, size_t size, const char *dest, const char *name)
{
    int n = snprintf(out, size, "%s%s", dest, name);
    return n > 0 && (size_t)n < size;
}

int exampleAction(TR_instCDinst *setup, TR_CustomData *data)
{
    char dir[4097], file[4097];
    FILE *fp;
    (void)setup;
    if (data->trPass == TR_CUSTOM_SIZE)
        return 0; /* what it writes is too small to count */
    if (data->fpLog)
        fprintf(data->fpLog, "exampleAction: pass %d, %s of package %s\n", (int)data->trPass,
                data->iDelete ? "removal" : "installation", data->pPackageName);
    if (data->trPass != TR_CUSTOM_INIT)
        return 0;
    if (!path_below(dir, sizeof dir, data->pDest, "Application/etc") ||
        !path_below(file, sizeof file, data->pDest, "Application/etc/welcome.txt"))
        return 1;
    if (data->iDelete) {
        unlink(file);
        rmdir(dir);
        return 0;
    }
    if (TR_instMkdir(dir, 0755, data->fpUpdate) != 0)
        return 1;
    fp = fopen(file, "w");
    if (!fp) {
        if (data->fpUpdate) {
            fprintf(data->fpUpdate, "-1 exampleAction can't write %s\n", file);
            fflush(data->fpUpdate);
        }
        return 1;
    }
    fprintf(fp, "%s\n", data->pData);
    fclose(fp);
    if (data->fpUpdate) {
        fprintf(data->fpUpdate, "+1 %s\n", file);
        fflush(data->fpUpdate);
    }
    return 0;
}
