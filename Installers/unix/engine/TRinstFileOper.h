/*
 * The operations that change files inside the installer child: copying a
 * package file, feeding a tar archive (plain or bzip2) to tar, removing what
 * an archive put down, creating directory paths, hard and symbolic links,
 * and the guarded delete that never removes a loaded custom-action module or
 * the destination's own setup program.
 *
 * Every operation reports on the update stream (NULL: no lines): progress
 * lines "+<units> ..." and error lines "-1 ...". A missing source file or
 * archive is asked about (Continue, Browse..., Abort) instead of reported.
 * Results: 0 success, non-zero failure, as each declaration says.
 */
#ifndef TRINSTFILEOPER_H
#define TRINSTFILEOPER_H

#include <stdio.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The extraction command (reads the archive on its standard input) and the
 * decompressor that a compressed archive passes through first. */
#define TAR_OPTION "tar --no-same-owner -xBof - 2> /dev/null"
#define TR_UNZIP_CMD "bunzip2"

/* Bytes moved per read and write when copying and feeding archives. */
#define TR_COPY_CHUNK 10240

/* Copies source (relative to the current source directory) to destination,
 * creating the destination's directories (mode 0755, no lines), then sets
 * the permission bits. One progress line per chunk. 0 success, 1 failure.
 * In TR_INST_DELETE_MODE: the guarded delete of destination, always 0. */
int TR_instCopyFile(const char *source, const char *destination, int permissions, int size,
                    FILE *update, TR_InstMode mode);

/* Removal of a CopyZ file: the guarded delete of destination; 0 (1 for a
 * missing argument). Only ever called in TR_INST_DELETE_MODE. */
int TR_instUncompress(const char *source, const char *destination, int permissions, int size,
                      FILE *update, TR_InstMode mode);

/* Extracts the archive (tar->pTarFile relative to sourceDirectory) into
 * extractDirectory with tar, through bunzip2 when bit 0 of compressed is set.
 * Progress lines for the listed entries as the bytes are fed. 0 success, 1
 * failure (also when tar itself ends with a non-zero status). size and mode
 * are not used. The working directory is restored before returning. */
int TR_instUntar(TR_InstTar *tar, const char *sourceDirectory, const char *extractDirectory,
                 int size, int compressed, FILE *update, TR_InstMode mode);

/* Removes the listed entries below directory, last first (empty directories
 * with rmdir, everything else with unlink); a line per entry. Always 0. */
int DeleteUntar(TR_InstTar *tar, const char *directory, FILE *update);

/* Creates path with the permission bits and every missing parent with
 * 0755, as trinst::MakeFolderAt makes them (for root the bits whole,
 * whatever the umask); an existing directory keeps its mode. A "+1 mkdir"
 * line for each directory it made. 0, or -1 on failure (a NULL, empty or
 * over-long path; a prefix that is not a directory). */
int TR_instMkdir(const char *path, int permissions, FILE *update);

/* Makes the link name (relative to directory, whose missing parts of name's
 * directory are created) pointing to target, replacing an existing file of
 * that name. 0 success, 1 failure. In TR_INST_DELETE_MODE: the guarded delete
 * of "directory/name", always 0. The working directory is restored. */
int TR_instHardlink(const char *directory, const char *target, const char *name, int size,
                    FILE *update, TR_InstMode mode);
int TR_instSoftlink(const char *directory, const char *target, const char *name, int size,
                    FILE *update, TR_InstMode mode);

/* The guarded delete: 1 when path is a loaded module or the destination's
 * setup program (left alone, no line); otherwise "+<size> <path>" and the
 * result of removing it (0 or -1). */
int TRinstDeleteFile(const char *path, FILE *update, int size);

/* 1 when path is exactly the destination directory followed by "setup". */
int IsSetupExe(const char *path);

/* Asks "<question>: <file>" with Continue, Browse... and Abort (without a
 * display: prints it and answers Continue). 0 Continue, 1 Browse..., 2 Abort.
 * On Browse... *newSource receives the chosen directory (caller frees with
 * free()) or stays NULL when the browser was cancelled. update is not used. */
int TR_instAbortRetryMessageBox(FILE *update, const char *question, const char *file,
                                char **newSource);

/* The question loop on its own, for modules: 1 after a new source directory
 * was set, 0 after Continue or Abort (Abort writes "-1 abort", Continue the
 * error line "-1 <question>: <file>", or, when the question was a box that
 * the user answered, the log line "#Log:<question>: <file>"). */
int TR_instQueryForSource(FILE *update, const char *question, const char *file);

/* How many missing sources were answered Continue in this process since the
 * last call, which starts the count again at 0. The installer child fails
 * its run on any: a file that was skipped is not installed, whether or not
 * the operation's own result counts. */
int TR_instTakeSkippedSources(void);

/* Size of the file (a symbolic link itself), 0 when it can't be examined. */
long long TRinstGetFileSize(const char *path);

/* The value of TR_LOCATION, whose directory is created (mode 0700) when
 * missing; NULL after a message when unset. Points into the environment: do
 * not free. */
char *TR_instGetTRLocation(void);

#ifdef __cplusplus
}
#endif

#endif
