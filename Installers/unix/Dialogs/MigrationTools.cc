// The preferences migration's folder scan.
#include "MigrationTools.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TRinstFileUtils.h"

namespace {

// Every list made here stays reachable until the process ends (the lists are
// never released): a chain of their heads in plain static storage, which no
// exit handler takes down.
struct KeptList {
    StringList *head;
    KeptList *next;
};
KeptList *keptLists = nullptr;

void keep(StringList *head)
{
    KeptList *kept = static_cast<KeptList *>(malloc(sizeof *kept));
    if (kept == nullptr) return;  // the list works all the same
    kept->head = head;
    kept->next = keptLists;
    keptLists = kept;
}

// Frees the names scandir() gave.
struct Entries {
    // count stays 0 when scandir fails, so the destructor then frees only a NULL names.
    struct dirent **names = nullptr;
    int count = 0;
    ~Entries()
    {
        for (int i = 0; i < count; i++) free(names[i]);
        free(names);
    }
};

bool isDotOrDotDot(const char *name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

}  // namespace

extern "C" {

char *GetHomeDirectory(void)
{
    // Returns a malloc'ed copy of HOME for the caller to free, or NULL when HOME is unset.
    const char *home = getenv("HOME");
    return home != nullptr ? strdup(home) : nullptr;
}

StringList *CreateStringList(void)
{
    // An empty list is one zeroed node. Its NULL pString is the end marker at which every loop
    // over a list stops.
    StringList *list = static_cast<StringList *>(calloc(1, sizeof *list));
    if (list != nullptr) keep(list);
    return list;
}

// Appends by filling the end node. The old end's contents are copied into a new node, then the old
// end gets the copy of text and points at that node, so the new node becomes the empty end and is
// returned. From an empty head {NULL, NULL}, inserting "a" gives head {"a", new} and new {NULL,
// NULL}. Returns NULL on a null argument or a failed allocation, leaving node unchanged.
StringList *InsertStringList(StringList *node, const char *text)
{
    if (node == nullptr || text == nullptr) return nullptr;
    char *copy = strdup(text);
    StringList *after = static_cast<StringList *>(malloc(sizeof *after));
    if (copy == nullptr || after == nullptr) {
        free(copy);
        free(after);
        return nullptr;
    }
    *after = *node;
    node->pString = copy;
    node->pNext = after;
    return after;
}

void FreeStringList(void)
{
}

StringList *FindAllDirs(const char *folder)
{
    // A NULL, missing or unreadable folder yields the empty list. An allocation failure midway
    // yields NULL, which FindPreferencesDirs takes as empty input.
    StringList *list = CreateStringList();
    if (list == nullptr || folder == nullptr) return list;
    Entries entries;
    entries.count = scandir(folder, &entries.names, nullptr, alphasort);
    if (entries.count < 0) {
        entries.count = 0;
        return list;
    }
    StringList *end = list;
    // From the last name to the first: the list comes out in reverse
    // alphabetical order.
    for (int i = entries.count - 1; i >= 0; i--) {
        const char *name = entries.names[i]->d_name;
        if (isDotOrDotDot(name)) continue;
        std::string path = std::string(folder) + "/" + name;
        // stat follows links, so a link to a directory is listed too.
        if (!IsDirExist(path.c_str())) continue;
        StringList *next = InsertStringList(end, path.c_str());
        if (next == nullptr) return nullptr;
        end = next;
    }
    return list;
}

StringList *FindPreferencesDirs(StringList *list)
{
    StringList *found = CreateStringList();
    if (found == nullptr) return nullptr;
    StringList *end = found;
    for (StringList *node = list; node != nullptr && node->pString != nullptr; node = node->pNext) {
        std::string marker = std::string(node->pString) + "/" TR_MIGRATION_MARKER;
        // Keeps, in input order, each folder that holds the marker as a regular file.
        if (!IsFileExist(marker.c_str())) continue;
        StringList *next = InsertStringList(end, node->pString);
        if (next == nullptr) return nullptr;
        end = next;
    }
    return found;
}

int GetNodeMode(const char *path, mode_t *mode)
{
    struct stat st;
    // Returns 0 on a NULL argument or a failed stat, leaving *mode unchanged.
    if (path == nullptr || mode == nullptr || stat(path, &st) != 0) return 0;
    *mode = st.st_mode;
    return 1;
}

int IsFileExist(const char *path)
{
    mode_t mode = 0;
    return GetNodeMode(path, &mode) && S_ISREG(mode) ? 1 : 0;
}

int IsDirExist(const char *path)
{
    mode_t mode = 0;
    return GetNodeMode(path, &mode) && S_ISDIR(mode) ? 1 : 0;
}

char *_GetAbsolutPath(const char *path)
{
    if (path == nullptr) return nullptr;
    // An absolute path is copied as is, with no resolution of "." or "..". A relative one is
    // joined to the working directory, and NULL comes back when getcwd fails.
    if (path[0] == '/') return strdup(path);
    char cwd[TR_PATH_MAX + 1];
    if (getcwd(cwd, sizeof cwd) == nullptr) return nullptr;
    return TR_instBuildPath(cwd, path, nullptr);
}

}  // extern "C"
