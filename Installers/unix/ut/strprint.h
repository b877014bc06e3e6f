/*
 * The installer's own printf-style formatter, which sizes its result
 * exactly before writing it, and the helpers beside it. It knows the plain
 * conversions only: no length modifiers ("%ld" prints "d").
 */
#ifndef STRPRINT_H
#define STRPRINT_H

#include <regex.h>
#include <stdarg.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result of the formatter's passes. */
typedef struct {
    unsigned int len; /* length counted by the LENGTH pass */
    char *str;        /* buffer written by the ALLOC pass */
} DynString;

typedef enum { LENGTH = 0, ALLOC = 1 } StrOper;

/* Formats into a new text. Caller frees. NULL for a NULL format or on
 * failure. */
char *TR_instStrPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *TR_instVStrprint(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

/* One pass of the formatter. 0 success, 1 failure. */
int get_len_or_allocate(va_list args, const char *format, DynString *record, StrOper pass);

/* Copies one sub-match of searched into target ("" when it took no part). */
void copy_reg_match(char *target, const char *searched, regmatch_t match);

/* Appends the parts (ended by NULL) to text, which may be NULL; returns the
 * resized text (caller continues with it and frees it). NULL when memory
 * runs out, in which case a given text stays valid. */
char *TR_instStrConcat(char *text, ...);

/* Formats a command and hands it to popen / system. The text reaches the
 * shell unchanged: callers quote outside input. */
FILE *TR_instStrPopen(const char *format, const char *mode, ...)
    __attribute__((format(printf, 1, 3)));
int TR_instStrSystem(const char *format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}

/* The compiler's printf check accepts "%ld" with a long, which this
 * formatter reads as the text "d", handing the long to the next conversion
 * (a "%s" after it crashes). So in C++ a format written as a literal is also
 * checked, at compile time, against what the formatter knows; formats held
 * in variables are not (keep them plain). The functions stay plain C for
 * modules; a parenthesized name, (TR_instStrPrint)(...), calls one without
 * the check. */
namespace trinst_format {

constexpr bool isFlag(char c)
{
    return c == '-' || c == '+' || c == '#' || c == ' ' || c == '0';
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool isConversion(char c)
{
    return c == 'd' || c == 'i' || c == 'o' || c == 'u' || c == 'x' || c == 'X' || c == 'e' ||
           c == 'E' || c == 'f' || c == 'g' || c == 'G' || c == 'c' || c == 's' || c == '%';
}

/* True when every conversion of the format is one the formatter formats:
 * at most 5 flags, a width of at most 19 digits (not starting with 0), a
 * precision of at most 3 digits (not starting with 0), then a known
 * conversion character or the end of the format. */
template <unsigned long N> constexpr bool isPlain(const char (&format)[N])
{
    for (unsigned long i = 0; i + 1 < N; ++i) {
        if (format[i] != '%')
            continue;
        unsigned long j = i + 1, start = j;
        while (isFlag(format[j]))
            ++j;
        if (j - start > 5)
            return false;
        start = j;
        if (format[j] >= '1' && format[j] <= '9')
            while (isDigit(format[j]))
                ++j;
        if (j - start > 19)
            return false;
        if (format[j] == '.' && format[j + 1] >= '1' && format[j + 1] <= '9') {
            start = ++j;
            while (isDigit(format[j]))
                ++j;
            if (j - start > 3)
                return false;
        }
        if (!format[j])
            return true;
        if (!isConversion(format[j]))
            return false;
        i = j;
    }
    return true;
}

template <typename T> constexpr bool isPlain(const T &)
{
    return true;
}

template <typename T> struct IsLiteral {
    static constexpr bool value = false;
};
template <unsigned long N> struct IsLiteral<const char (&)[N]> {
    static constexpr bool value = true;
};

}  // namespace trinst_format

/* A format that is not a literal is not evaluated by the check. */
#define TR_INST_CHECK_FORMAT(format)                                                          \
    static_assert(!::trinst_format::IsLiteral<decltype((format))>::value ||                   \
                      ::trinst_format::isPlain(format),                                       \
                  "the installer's formatter knows only %d %i %o %u %x %X %e %E %f %g %G "    \
                  "%c %s and %%: no length modifier (write %d, not %ld), no '*' width, no "   \
                  "precision of 0, at most 5 flags, 19 width and 3 precision digits")
#define TR_INST_FORMAT_ARG1(format, ...) format
#define TR_INST_CHECKED_CALL(function, format, ...)                                           \
    (__extension__({                                                                          \
        TR_INST_CHECK_FORMAT(format);                                                         \
        (function)(__VA_ARGS__);                                                              \
    }))

#define TR_instStrPrint(...) \
    TR_INST_CHECKED_CALL(TR_instStrPrint, TR_INST_FORMAT_ARG1(__VA_ARGS__, 0), __VA_ARGS__)
#define TR_instVStrprint(...) \
    TR_INST_CHECKED_CALL(TR_instVStrprint, TR_INST_FORMAT_ARG1(__VA_ARGS__, 0), __VA_ARGS__)
#define TR_instStrPopen(...) \
    TR_INST_CHECKED_CALL(TR_instStrPopen, TR_INST_FORMAT_ARG1(__VA_ARGS__, 0), __VA_ARGS__)
#define TR_instStrSystem(...) \
    TR_INST_CHECKED_CALL(TR_instStrSystem, TR_INST_FORMAT_ARG1(__VA_ARGS__, 0), __VA_ARGS__)
#endif

#endif
