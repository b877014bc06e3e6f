/* The preferences migration's folder scan: the sub-folders of a folder, the
 * ones among them that hold preferences, and the small file tests it is
 * made of. */
#ifndef MIGRATIONTOOLS_H
#define MIGRATIONTOOLS_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A string list: nodes {text, next} in order; the last node is an end node
 * with no text and no next, so an empty list is the end node alone. The
 * texts are copies owned by the list. Lists live until the process ends. */
typedef struct _StringList {
    char *pString;
    struct _StringList *pNext;
} StringList;

/* The marker file below a folder that holds preferences. */
#define TR_MIGRATION_MARKER "Data/Preferences/cpm.cpm"

/* A new copy of $HOME (caller frees); NULL when HOME is unset. */
char *GetHomeDirectory(void);

/* A new list of the folder's sub-folders ("<folder>/<name>", symbolic links
 * to folders included, "." and ".." left out) in reverse alphabetical order;
 * the empty list for a folder that can't be read. NULL only when memory runs
 * out. */
StringList *FindAllDirs(const char *folder);

/* A new list of the folders of list that hold the marker file (a regular
 * file, through symbolic links), in the same order. */
StringList *FindPreferencesDirs(StringList *list);

/* A new empty list (an end node); NULL when memory runs out. */
StringList *CreateStringList(void);

/* Puts a copy of text into node and moves the node's old contents into a new
 * node after it, which it returns: called on the end node, appends text and
 * returns the new end node. NULL, the list unchanged, for a NULL node or text
 * or when memory runs out. */
StringList *InsertStringList(StringList *node, const char *text);

/* Does nothing: lists are kept until the process ends. */
void FreeStringList(void);

/* 1 with the mode bits (type and permissions) in *mode when path exists
 * (through symbolic links); 0 when it does not, or for a NULL place. */
int GetNodeMode(const char *path, mode_t *mode);

/* 1 when path exists and is a regular file / a directory (through symbolic
 * links), else 0. */
int IsFileExist(const char *path);
int IsDirExist(const char *path);

/* A new copy of path when it begins with '/', else path joined to the
 * working directory (caller frees). NULL for a NULL path, or when the working
 * directory is unavailable. */
char *_GetAbsolutPath(const char *path);

#ifdef __cplusplus
}
#endif

#endif
