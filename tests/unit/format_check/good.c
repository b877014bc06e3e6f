/* A module written in C calls the formatter through the same header. */
#include <stdlib.h>

#include "strprint.h"

void calls(int n)
{
    free(TR_instStrPrint("%d", n));
    TR_instStrSystem("true %d", n);
}
