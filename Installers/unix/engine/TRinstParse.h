/* The setup description parser ("cdinst.dat"). */
#ifndef TRINSTPARSE_H
#define TRINSTPARSE_H

#include <stdio.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the header keyword and value buffers: at most 511 characters. */
#define TR_HEADER_BUFFER 512

/* Limits of the configuration tree, checked after the last body line. The
 * walks recurse once per level and visit a configuration once per path that
 * reaches it, so a tree is refused when, from any configuration:
 * - a walk comes back to a configuration on its own path (it would never end);
 * - it is deeper than TR_CONFIG_MAX_DEPTH configurations: real media nest
 *   three to five (main dialog, custom dialogs, suites), and the dialogs keep
 *   only 100 pages on their way back;
 * - a walk would pass more than TR_CONFIG_MAX_WALK configurations and package
 *   nodes, counted once per path: a root that offers every suite of a
 *   product once passes each of them once, about 53,000 for a description of
 *   400,000 lines; a walk of the limit takes milliseconds. */
#define TR_CONFIG_MAX_DEPTH 1000
#define TR_CONFIG_MAX_WALK 1000000

/* Reads the file into a new record (freed with TR_instFreeCDinst); NULL on
 * any failure, after the messages. progress, when given, is called once per
 * body line. */
TR_instCDinst *TR_instReadCDinst(const char *path, void (*progress)(void));

/* The body loop over an open stream whose header has been read: every line
 * into the record, the check of the configuration tree, then the module
 * validation. 0, or -1 at the first failing line (or a refused tree, or a
 * failed module check). */
int readCdinst(FILE *fp, TR_instCDinst *setup, void (*progress)(void), int *counter);

/* Reads the next line as the header line of keyword, into buffers of
 * TR_HEADER_BUFFER bytes. 1 when it carries the keyword; 0 otherwise, the
 * line given back to the stream and the counter (a mandatory line reports
 * the mismatch); -1 when the value is too long to hold or the stream can't
 * give a line back. */
int TR_ReadHeaderLine(const char *keyword, char *keyBuffer, char *valueBuffer, FILE *fp,
                      int *counter, int mandatory);

/* One body line outside / inside the configuration section. 0 or -1. */
int AddLineToCDinst(char *line, TR_instCDinst *setup);
int AddLineToConfig(char *line, TR_instCDinst *setup);

/* Field readers. Each moves *cursor (when given) behind what it read.
 * Returned texts: caller frees. */

/* Next run of letters, digits, '-' and '_'. NULL when there is none or, with
 * a table (NULL-ended), when it is not in it; the cursor moves behind it. */
char *getToken(const char *text, const char **table, const char **cursor, int caseSensitive);
/* Every token of the text (with a table, only those in it): a NULL-ended
 * array freed with freeTokenList. NULL only when memory runs out. */
char **getTokenList(const char *text, const char **table, int caseSensitive);
void freeTokenList(char **list);
/* The next double-quoted string, "\n" read as a newline; "" when there is
 * none (cursor unmoved); NULL when it is unterminated or memory runs out. */
char *getQuotedString(const char *text, const char **cursor);
/* The next number (C base prefixes, never negative, saturated at INT_MAX);
 * 0 when there is none (cursor at the end). */
int getInteger(const char *text, const char **cursor);
/* Reads an icon string "library,symbol" into config->pIcon ("" is none).
 * 0, or -1 for an unterminated string or one without a comma. */
int getIconInfo(TR_InstConfigList *config, const char *text, const char **cursor);

/* Index in TRInstOperTkList / TRInstConfigTkList, -1 for NULL, "" or another word. */
int getOperType(const char *word);
int getConfigType(const char *word);
/* 1 when the word is in the table, or the table is NULL or empty. */
int checkToken(const char *word, const char **table, int caseSensitive);
/* 1 for NULL, blank and '#' comment lines. */
int isWhiteOrCommentLine(const char *line);

/* Loads every Function operation's module once and checks its version,
 * initModule and function; shows what fails. 0 or 100. */
int validateModule(TR_instCDinst *setup);

#ifdef __cplusplus
}
#endif

#endif
