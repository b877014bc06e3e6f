/* The command-line installation: the continuation of TR_instProcessArgs
 * when -cmdline was given. */
#ifndef TRINSTCMDLINE_H
#define TRINSTCMDLINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Turns the parsing mark; the parser's per-line progress callback. */
void parseUpdate(void);

/* Reads the setup description, installs configuration 3 into the root
 * destination and exits (0 or 1). Takes ownership of both texts. */
void TR_instRunCmdline(char *setupPath, char *rootDestination) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif
