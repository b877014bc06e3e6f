/* Utilities shared by the dialogs and the graphical side of the engine. */
#ifndef TRINSTUIUTILS_H
#define TRINSTUIUTILS_H

#include <X11/Intrinsic.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Titles the shell of w (w itself when it is a shell) "<product> setup"
 * with the product name of the setup description (" setup" without one);
 * the map callbacks of the wizard's pages call it. Nothing for NULL. */
void TR_instSetWindowTitle(Widget w);

/* Modal directory chooser, titled "Locate <file>", for the directory that
 * holds the missing file; starts in the directory that contains dir. OK on a
 * directory holding file stores a copy of it at *newDir (caller frees with
 * free()); Cancel leaves *newDir as it was. Needs the main top-level shell.
 * One browser at a time. */
void TR_instBrowseForSource(const char *file, char **newDir, const char *dir);

/* The source browser's done flag: 0 while it is open, 1 once closed. */
extern int g_iExitBrowseFlag;

/* The browser's OK and Cancel callbacks. */
void TR_BrowseSourceOkCB(Widget w, XtPointer clientData, XtPointer callData);
void TR_BrowseSourceExitCB(Widget w, XtPointer clientData, XtPointer callData);

/* Bytes the space texts are written into, at the least. */
#define TR_SPACE_TEXT_MAX 80

/* The byte count's magnitude as "%5.2f GB", "MB" or "KB" (from 2^30, 2^20,
 * else in KB) into buf; nothing for a NULL buf. */
void diskSpace2String(long long bytes, char *buf);

/* The free space (for unprivileged users) of the file system that holds the
 * nearest existing directory at or above path; "" when there is none. */
void TR_instGetFreeSpaceString(const char *path, char *buf);

/* The write size of config when guard, config and buf are all given (guard
 * is only tested: the setup description's package list). */
void TR_instGetRequiredSpaceString(const void *guard, TR_InstConfigList *config, char *buf);

/* 1 when the destination's file system has room for config installed whole
 * (or no existing directory above the destination can be found); 0 after
 * the box "Not Enough Disk Space ...". config itself is not changed. */
int TR_instEnoughSpace(TR_InstConfigList *config);

/* Puts the configuration's icon (XPM data exported by a library in the
 * "SetupFiles" directory beside the setup description) on a button or a
 * label. A missing library or symbol is reported on standard error and
 * leaves the widget's picture as it was. */
void TR_instSetPixmapOnWidget(Widget w, TR_InstIcon *icon);

/* The preferences migration's default user folder. Set: stores a copy of
 * text (XtMalloc'ed; the stored text itself is returned unchanged) and
 * returns it. Get: the stored text when it is $HOME, else "<stored>/$USER"
 * (the stored text alone when USER is unset or the path would be too long);
 * with nothing stored, a stored copy of $HOME (NULL when HOME is unset).
 * WithEnvVar: the same with the names in place of the values ("$HOME",
 * "<stored>/$USER"). Results are the stored text or a static buffer: do not
 * free. */
char *SetDefaultUserHome(const char *text);
char *GetDefaultUserHome(void);
char *GetDefaultUserHomeWithEnvVar(void);

#ifdef __cplusplus
}

#include <Xm/Xm.h>

#include <string>

namespace trinst {

enum FormSide { kTopSide, kBottomSide, kLeftSide, kRightSide };

// Attaches one side of a form's child with the offset: to the form itself
// (to NULL) or to the widget to (above it for the top side, below for the
// bottom, beside it for left and right).
void AttachSide(Widget w, FormSide side, int offset, Widget to = nullptr);

// A managed label below parent with the text (through the compound-string
// converter; none for NULL) and the alignment.
Widget CreateLabel(const char *name, Widget parent, const char *text,
                   unsigned char alignment = XmALIGNMENT_BEGINNING);

// The folder chooser of the destination and migration pages: on parent, a
// dialog shell "dsChangeDestinationSelection" titled "<product> setup"
// holding the file selection box "fsbChangeDestinationSelection" (full
// application modal, 500 by 450) that lists the folders of mask's
// directory, with text as its selection and no Help. Its buttons never
// close it by themselves: ok runs for OK (and Return), cancel for Cancel,
// Escape and the window manager's Close; only they close it. The box,
// unmanaged.
Widget CreateFolderChooser(Widget parent, const std::string &mask, const char *text,
                           XtCallbackProc ok, XtCallbackProc cancel);

// The free space of the destination directory in spaceLabel and the root
// destination in folderField (a text field), each when it is given: what
// the destination page and the main dialog show of the destination.
void ShowDestination(Widget spaceLabel, Widget folderField);

// Clears *global the moment the widget it holds is destroyed (destruction
// completes later, at the end of the dispatch); a newer widget stored there
// meanwhile stays.
void ClearWhenDestroyed(Widget *global);

// The entries of a custom dialog configuration in order: at most 256,
// ending at the first id of 0 or less, each looked up in the loaded setup
// description (NULL for an id that names no configuration). An id not above
// the dialog's own would lead back up the tree (the parser refuses those);
// it is passed over, so no walk through entries can go round a loop.
// Nothing for a configuration of another kind.
template <typename Visit>
void ForEachEntry(TR_InstConfigList *config, Visit visit)
{
    if (config == nullptr || config->iType != TR_CONFIG_CUSDLG)
        return;
    TR_InstDlgData *data = config->pKindData.pDlgData;
    const int *ids = data != nullptr ? data->iChildIds : nullptr;
    for (int i = 0; ids != nullptr && i < TR_CUSDLG_MAX_CHILDREN && ids[i] > 0; ++i)
        if (ids[i] > config->iId)
            visit(TR_instGetConfigFromId(CDInstPtr, ids[i]));
}

}  // namespace trinst
#endif

#endif
