// Calls that the format check must let through: plain literal formats for
// every checked function, formats held in variables (also inside a
// template, where the check must not evaluate them), and the unchecked
// call through the parenthesized name.
#include <cstdarg>
#include <cstdlib>

#include "uiut.h"

template <typename... Args> char *forward(const char *format, Args... args)
{
    return TR_instStrPrint(format, args...);
}

void calls(const char *variable, int n, double x, va_list ap)
{
    std::free(TR_instStrPrint("plain"));
    std::free(TR_instStrPrint("%d %i %o %u %x %X %c|%-5s|%5.2f %e %E %g %G 100%%", n, n, n, n, n,
                              n, 'c', variable, x, x, x, x, x));
    std::free(TR_instStrPrint("%-5d %+d %#x %05d % d %1234567890123456789d %.123f", n, n, n, n, n, n, x));
    std::free(TR_instStrPrint(variable, n));
    std::free(forward("%s", variable));
    std::free(TR_instVStrprint(variable, ap));
    std::free((TR_instStrPrint)("%ld", static_cast<long>(n)));
    TR_instDisplayMessage(nullptr, "OK", nullptr, nullptr, "Error: %s (%d)", variable, n);
    TR_instStrSystem("true %s", variable);
    if (FILE *fp = TR_instStrPopen("echo %d", "r", n))
        pclose(fp);
}
