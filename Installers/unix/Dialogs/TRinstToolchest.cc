// The toolchest writers: the sinclude line of ".auxchestrc" and items of the
// shortcut menus in ".shortcuts".
#include "TRinstToolchest.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TRinstFileUtils.h"
#include "strprint.h"

namespace {

// Limits of the shortcut file's fixed line and path buffers.
const int kShortcutLine = 512;   // one line, read in pieces of 511 bytes
const size_t kMaxLevels = 20;
const size_t kMaxLevelName = 19;
const size_t kMaxItemLine = 492;   // label + command in an item line
const size_t kMaxItemBlock = 481;  // the same and the menu name in an item block
const size_t kMaxCommand = 1023;
const size_t kMaxHome = 1012;

const char *kWordSeparators = " \t\n";

// The command is taken as a format with one empty text argument: "%s"
// vanishes and "%%" stands for '%'. Expanded here, so that the command never
// reaches printf and any other '%' stays as written.
std::string expandCommand(const char *exe)
{
    std::string out;
    for (const char *p = exe; *p; p++) {
        if (p[0] == '%' && p[1] == 's') {
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

// What the shortcut file's lines and buffers can hold. Paths of more than
// kMaxLevels levels are left to the parser, which reports them itself.
bool withinLimits(const char *menu, const char *name, const std::string &command,
                  const char *home)
{
    std::vector<std::string> levels;
    std::string level;
    for (const char *p = menu;; p++) {
        if (*p == '/' || *p == '\0') {
            if (!level.empty()) levels.push_back(level);
            level.clear();
            if (*p == '\0') break;
        } else {
            level += *p;
        }
    }
    if (levels.size() > kMaxLevels) return true;
    if (levels.size() < 2) return false;
    for (const std::string &l : levels)
        if (l.size() > kMaxLevelName) return false;
    size_t item = strlen(name) + command.size();
    return command.size() <= kMaxCommand && strlen(home) <= kMaxHome && item <= kMaxItemLine &&
           item + levels.back().size() <= kMaxItemBlock;
}

// First word of a line, or "" when it has none; rest receives what follows.
std::string firstWord(const char *line, const char **rest)
{
    const char *start = line + strspn(line, kWordSeparators);
    size_t len = strcspn(start, kWordSeparators);
    *rest = start + len;
    return std::string(start, len);
}

// The label of an entry: the second piece of the line split at double
// quotes, empty pieces dropped.
std::string entryLabel(const char *line)
{
    int piece = 0;
    const char *p = line;
    while (*p) {
        const char *end = strchr(p, '"');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        if (len > 0 && ++piece == 2) return std::string(p, len);
        if (end == nullptr) break;
        p = end + 1;
    }
    return std::string();
}

void writeShortcut(FILE *out, const std::string &text, const char *failure)
{
    if (fputs(text.c_str(), out) == EOF) {
        fputs(failure, stdout);
        fflush(stdout);
    }
}

// The shortcut file as it stands, read only when a regular file lies there:
// a link in its place is not followed (its target's lines would land in the
// new file) and a FIFO is not waited on. NULL with errno ENOENT when there is
// none yet.
FILE *openShortcuts(const std::string &path)
{
    return TR_instFopenForRead(path.c_str(), 0);
}

std::string itemLine(const char *name, const std::string &command)
{
    return std::string("\t\"") + name + "\"\tf.checkexec \"" + command + "\"\n";
}

}  // namespace

extern "C" {

int TR_instAddSinclude(const char *auxDir, const char *shortcutDir)
{
    if (auxDir == nullptr || *auxDir == '\0') auxDir = getenv("HOME");
    if (auxDir == nullptr) {
        fprintf(stderr, "Unable to get Home env var for sinclude\n");
        return 1;
    }
    if (shortcutDir == nullptr || *shortcutDir == '\0') shortcutDir = getenv("TR_LOCATION");
    if (shortcutDir == nullptr) {
        fprintf(stderr, "Unable to get %s env var for sinclude\n", "TR_LOCATION");
        return 1;
    }
    char *file = TR_instBuildPath(auxDir, ".auxchestrc", (char *)nullptr);
    char *title = TR_instBuildPath(shortcutDir, ".title", (char *)nullptr);
    char *wanted = title ? TR_instStrPrint("sinclude %s", title) : nullptr;
    int result = 1;
    if (file == nullptr || title == nullptr || wanted == nullptr) {
        fprintf(stderr, "Internal memory error in TR_instAddSinclude\n");
    } else {
        // In the user's home a link in place of the file is left alone: the
        // line would land in whatever it names.
        int fd = TR_instOpenForWrite(file, O_RDWR | O_CREAT | O_APPEND, 0666, 0);
        FILE *fp = fd >= 0 ? fdopen(fd, "a+") : nullptr;
        if (fp == nullptr && fd >= 0) close(fd);
        if (fp == nullptr) {
            fprintf(stderr, "Unable to open shortcut file: %s\n", file);
        } else {
            bool present = false;
            char line[8192];
            rewind(fp);
            while (!present && fgets(line, sizeof line, fp) != nullptr)
                present = strstr(line, wanted) != nullptr;
            if (!present) {
                fseek(fp, 0, SEEK_END);
                fprintf(fp, "\n%s\n", wanted);
            }
            // A line that never reached the file is no success.
            result = fclose(fp) == 0 ? 0 : 1;
        }
    }
    free(file);
    free(title);
    free(wanted);
    return result;
}

int install_shortcut(char *menu, const char *name, const char *exe, const char *home)
{
    if (menu == nullptr || name == nullptr || exe == nullptr || home == nullptr ||
        *menu == '\0' || *name == '\0' || *exe == '\0') {
        fprintf(stderr, "Shortcut invalid parameters\n");
        return 1;
    }
    std::string command = expandCommand(exe);
    if (!withinLimits(menu, name, command, home)) {
        fprintf(stderr, "Shortcut invalid parameters\n");
        return 1;
    }
    std::string shortcuts = std::string(home) + "/.shortcuts";
    std::string temporary = std::string(home) + "/TREVRC";
    FILE *in = openShortcuts(shortcuts);
    // A link or FIFO in place of the file (or of the scratch file) is left
    // alone: neither is followed, read from or written through.
    FILE *out = in != nullptr || errno == ENOENT ? TR_instFopenForWrite(temporary.c_str(), "w", 0)
                                                 : nullptr;
    if (out == nullptr) {
        printf("Unable to open Shortcut file\n");
        fflush(stdout);
        if (in) fclose(in);
        return 1;
    }

    std::vector<const char *> levels;
    char *save = nullptr;
    for (char *level = strtok_r(menu, "/", &save); level; level = strtok_r(nullptr, "/", &save)) {
        if (levels.size() == kMaxLevels) {
            printf("Overload in Shortcut menu parser");
            fflush(stdout);
            if (in) fclose(in);
            fclose(out);
            return 1;
        }
        levels.push_back(level);
    }
    const int count = (int)levels.size();
    const int last = count - 1;
    const char *failed = "fputs failed writing shortcut";

    // found: deepest level known to be present; current: level of the block
    // being read (-1 none); ours: that block is the item's menu; top: it is
    // the top-level block; added: the second level was entered into it.
    int found = 0;
    bool added = false;
    if (in != nullptr) {
        int current = -1;
        bool ours = false;
        bool top = false;
        char line[kShortcutLine];
        while (fgets(line, sizeof line, in) != nullptr) {
            const char *rest;
            std::string word = firstWord(line, &rest);
            std::string replacement = line;
            if (word == "Menu") {
                ours = top = false;
                current = -1;
                const char *after;
                std::string menuName = firstWord(rest, &after);
                if (menuName == "ToolChest") {
                    top = true;
                    current = 0;
                } else if (!menuName.empty()) {
                    for (int i = found; i < count; i++) {
                        if (menuName != levels[i]) continue;
                        found = current = i;
                        ours = i == last;
                        break;
                    }
                }
            } else if (word == "}") {
                if (top && found == 0) {
                    replacement = std::string("\t\"") + levels[1] + "\"\tf.menu \"" + levels[1] +
                                  "\"\n}\n";
                    added = true;
                }
            } else if (!word.empty()) {
                std::string label = entryLabel(line);
                if (ours && label == name) {
                    replacement = itemLine(name, command);
                    found = count;
                } else if (current >= 0 && current + 1 < count && label == levels[current + 1]) {
                    found = current + 1;
                }
            }
            writeShortcut(out, replacement, failed);
        }
        fclose(in);
    }

    for (int i = found; i < count; i++) {
        if (i == last) {
            writeShortcut(out,
                          std::string("\nMenu ") + levels[i] + "\n{\n" + itemLine(name, command) +
                              "}\n",
                          "fputs failed writin shortcut\n");
        } else if (!(i == 0 && added && strcmp(levels[0], "ToolChest") == 0)) {
            writeShortcut(out,
                          std::string("\nMenu ") + levels[i] + "\n{\n\t\"" + levels[i + 1] +
                              "\"\tf.menu " + levels[i + 1] + "\n}\n",
                          failed);
        }
    }

    // Only a completely written file replaces the old one.
    if (fclose(out) != 0) {
        unlink(temporary.c_str());
        return 1;
    }
    return rename(temporary.c_str(), shortcuts.c_str()) == 0 ? 0 : 1;
}

int check_if_file_exist(const char *filename)
{
    struct stat st;
    return stat(filename, &st);
}

}  // extern "C"
