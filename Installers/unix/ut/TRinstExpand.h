/* %-key template expansion. */
#ifndef TRINSTEXPAND_H
#define TRINSTEXPAND_H

#ifdef __cplusplus
extern "C" {
#endif

/* One rule: "%<key>" becomes value. A table ends at the first NULL value;
 * the values are not owned by the table. */
typedef struct {
    char key;
    const char *value;
} TR_InstExpansion;

/* New text with every key replaced. Caller frees. NULL for a NULL template
 * or table, or when memory runs out. */
char *TR_instExpandString(const char *tmpl, const TR_InstExpansion *rules);

#ifdef __cplusplus
}
#endif

#endif
