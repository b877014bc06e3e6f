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
char *TR_instVStrprint(const char *format, va_list args);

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
FILE *TR_instStrPopen(const char *format, const char *mode, ...);
int TR_instStrSystem(const char *format, ...);

#ifdef __cplusplus
}
#endif

#endif
