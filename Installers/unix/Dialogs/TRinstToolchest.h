/*
 * The desktop toolchest files in a home directory: the "sinclude" line of
 * ".auxchestrc" that pulls in the product's ".title" menu, and items added to
 * the shortcut menus of ".shortcuts".
 */
#ifndef TRINSTTOOLCHEST_H
#define TRINSTTOOLCHEST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Makes sure auxDir/.auxchestrc (NULL or "": $HOME) holds the line
 * "sinclude shortcutDir/.title" (NULL or "": $TR_LOCATION), creating the
 * file when missing. 0 when the line is there afterwards, 1 on failure. */
int TR_instAddSinclude(const char *auxDir, const char *shortcutDir);

/* Adds (or replaces) the item label name running command exe in the menu
 * that menu ("ToolChest/A/B", 2 to 20 levels) names, in home/.shortcuts,
 * rewritten through home/TREVRC and a rename. menu is split in place. In exe
 * "%s" stands for nothing and "%%" for '%'. 0 rewritten, 1 failure. */
int install_shortcut(char *menu, const char *name, const char *exe, const char *home);

/* 0 when the path exists, -1 when it does not (note the sense). */
int check_if_file_exist(const char *filename);

#ifdef __cplusplus
}
#endif

#endif
