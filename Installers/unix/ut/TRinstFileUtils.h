/*
 * Paths, the continued-line reader, whole-file reads and the update-line
 * primitive. Every returned text is newly allocated: the caller frees it.
 */
#ifndef TRINSTFILEUTILS_H
#define TRINSTFILEUTILS_H

#include <stdio.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The installer's path buffers hold this many characters plus the NUL. */
#define TR_PATH_MAX 4096

/* Collapses runs of '/' in place. 0; 1 for a NULL path. */
int TR_instRemoveExtraSlash(char *path);

/* base, then any number of parts, ended by NULL: joined with single slashes.
 * Caller frees. NULL for a NULL base or when memory runs out. */
char *TR_instBuildPath(const char *base, ...);

/* Directory part ending in '/' ("./" when there is none). Caller frees.
 * NULL for NULL or over TR_PATH_MAX characters. */
char *TR_instDirname(const char *path);

/* Part after the last '/'. Caller frees. NULL for NULL or over TR_PATH_MAX. */
char *TR_instBasename(const char *path);

/* Absolute, symlink-free directory of the file, ending in '/'. Caller frees.
 * NULL (after a message on standard error) on failure. */
char *TR_instGetRealPath(const char *file);

/* Nearest existing directory at or above the path (the working directory
 * for NULL or ""). Caller frees. NULL when none is found. */
char *TR_instGetPartitionDirectory(const char *path);

/* Next logical line (continued lines joined) without its newline. Caller
 * frees. NULL at end of input. The counter, when given, rises once per read.
 * Not reentrant: one static buffer. */
char *TR_instGetline(FILE *fp, int *counter);

/* Whole file, NUL-terminated. Caller frees. NULL on any failure. */
char *TR_instReadFileContent(const char *file);

/* 1 when path holds a newline or, with resolve, its real path does (a
 * path that can't be resolved counts by its text); 0 otherwise. Paths reach
 * the update pipe, the history file and the toolchest line, which are read
 * line by line: such a path would write lines of its own into them. */
int TR_instPathHoldsNewline(const char *path, int resolve);

/* printf onto the update stream and flush; nothing for a NULL stream. */
void TR_instSendUpdate(FILE *fp, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* The stream of this process on the update pipe (the installer child's
 * end), or NULL for none: the one stream whose lines TR_instErrorLinesSent
 * counts. */
void TR_instSetUpdatePipe(FILE *fp);

/* How many error lines (a format beginning with '-') TR_instSendUpdate has
 * written on the update pipe's stream in this process: the installer child
 * tells by it which package's operations reported a failure, whatever their
 * results say. Lines on any other stream are not counted: a '-' line in the
 * log is text, and a module writes on a stream of its own, whose lines the
 * parent reads all the same. */
unsigned long TR_instErrorLinesSent(void);

/* Pieces between separators, empty ones included; NULL-terminated array of
 * new texts, freed with TR_instFreeStringArray. The count receives the number
 * of pieces (0 on failure). */
char **TR_instSplitStringOn(const char *text, char separator, int *count);
void TR_instFreeStringArray(char **array);

/* Opens a regular file for writing as open(2) would with flags (O_WRONLY or
 * O_RDWR, with O_CREAT, O_EXCL, O_TRUNC, O_APPEND), but never through a
 * symbolic link at the last component and never blocking on a FIFO or a
 * device: anything but a regular file gives -1 (ELOOP for a link, EISDIR for
 * a directory, ENXIO for the rest) and is neither written nor truncated.
 * With replace and O_CREAT, what stands there and is not a file of the
 * running user's alone (a link, or a regular file of another owner or with a
 * second name) is removed, never written, and a new file made in its place;
 * with replace TR_INST_REPLACE_SECOND_NAME only a link or a file with a
 * second name gives way, and a file of another owner with one name (which
 * reaches nobody else's file) is written.
 * The folders of the path are reached as trinst::Folder reaches them
 * (TRinstFolderWalk.h): a link of another user in one of them below the root
 * destination gives ELOOP too. The descriptor is
 * close-on-exec and blocking; the caller closes it. -1 with errno set on
 * failure. */
int TR_instOpenForWrite(const char *path, int flags, mode_t mode, int replace);
#define TR_INST_REPLACE_SECOND_NAME 2

/* The same as a stream: mode "w", "a" or "r+" as fopen(3) takes them, new
 * files made with mode 0666 less the umask. Caller fcloses. NULL with errno
 * set on failure. */
FILE *TR_instFopenForWrite(const char *path, const char *mode, int replace);

/* Opens a regular file for reading without blocking on a FIFO or a device
 * and, unless followLink, never through a symbolic link at the last
 * component: anything but a regular file gives NULL (errno ELOOP for a link,
 * EISDIR for a directory, ENXIO for the rest). Caller fcloses. */
FILE *TR_instFopenForRead(const char *path, int followLink);

/* Changes the permission bits of a regular file or a directory to its
 * present ones less clear, plus set, never through a symbolic link at the
 * last component and without opening the file itself (no FIFO waited on, no
 * device touched), its folders reached as TR_instOpenForWrite reaches them:
 * -1 with ELOOP for a link, ENXIO for anything but a regular file or a
 * directory, or the errno of the failed step. 0 on success, also when the
 * bits were right already (then nothing changes). */
int TR_instChmodNoFollow(const char *path, mode_t clear, mode_t set);

/* Changes the permission bits of an open file of the installer's own to its
 * present ones less clear, plus set. A file that has another name as well (a
 * hard link) is left as it is: its mode belongs to that other file too. 0
 * when the bits are so (also when they were already); -1 with errno set
 * otherwise (EMLINK for a file of several names). */
int TR_instSetOwnFileMode(int fd, mode_t clear, mode_t set);

/* 1 when the file is empty or does not end in a newline, else 0. */
int TR_instNeedNewline(FILE *fp);

#ifdef __cplusplus
}

#include <string>

namespace trinst {

/* path as an absolute path: a relative one joined to the working folder,
 * its "." components dropped (".." kept, as the kernel resolves it); an
 * absolute or empty one unchanged. Empty when the working folder can't be
 * named.
 * Taken at start for every path the user gave, so that nothing a module
 * does to the working folder later moves what the path names. */
std::string AbsolutePath(const char *path);

/* The mode of a folder made on the way to the one a path names (a copy's,
 * a link's, the prefixes of a declared folder): programs below it stay
 * reachable by every user. */
const mode_t kFolderOnTheWay = 0755;

/* Makes the folder name in the folder dir with mode as tar -x gives an
 * archive's folders theirs: for root the bits whole (set-id and sticky bits
 * included) whatever the umask, set through a descriptor of the folder made
 * and checked to be it, never by its name; for another user the permission
 * bits less the umask, as the kernel makes them. Either way the folder keeps
 * the set-group-ID bit it inherits from a parent that has it, and the umask
 * stays as it is. A descriptor of the new folder for the *at calls (the
 * caller closes it), or -1 with errno set and *made saying whether the
 * folder was made (then it could not be examined or given its mode). */
int MakeFolderAt(int dir, const char *name, mode_t mode, bool *made);

}  // namespace trinst
#endif

#endif
