/* Engine globals beside the exported ones of TRcfunc.h. */
#ifndef TRINSTGLOBALS_H
#define TRINSTGLOBALS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Appended to every registry and self-registration command; "> /dev/null"
 * unless TRINST_REDIRECT replaces it at start. */
extern const char *TR_instRedirect;

#ifdef __cplusplus
}
#endif

#endif
