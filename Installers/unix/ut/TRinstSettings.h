/* Settings of the installer that are fixed at build time. */
#ifndef TRINSTSETTINGS_H
#define TRINSTSETTINGS_H

/* Online help that the log viewer's and the user-account dialog's Help
 * buttons open. */
#define TR_INST_ONLINE_HELP_ADDRESS "https://www.trevalis.com/support/setup/index.html"

/* Opened when a help request names neither a page nor an address. */
#define TR_INST_FALLBACK_HELP_ADDRESS "https://www.trevalis.com/"

/* The browser tried first; the user may locate another one. */
#define TR_INST_DEFAULT_HTML_BROWSER "/usr/bin/firefox"

#endif
