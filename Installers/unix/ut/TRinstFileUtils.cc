// Paths, the continued-line reader, whole-file reads and the update-line
// primitive.
#include "TRinstFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "TRinstFolderWalk.h"

namespace {

// One read of the line reader takes at most sizeof(buff) - 1 characters.
char buff[102400];

// The update pipe's stream of this process, and the error lines written
// on it through TR_instSendUpdate.
FILE *updatePipe = nullptr;
unsigned long errorLinesSent = 0;

char *dupString(const std::string &s)
{
    char *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (copy)
        std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

}  // namespace

extern "C" {

int TR_instRemoveExtraSlash(char *path)
{
    if (!path)
        return 1;
    char *out = path;
    for (const char *in = path; *in; ++in) {
        if (*in == '/' && out > path && out[-1] == '/')
            continue;
        *out++ = *in;
    }
    *out = '\0';
    return 0;
}

char *TR_instBuildPath(const char *base, ...)
{
    if (!base)
        return nullptr;
    va_list ap;
    va_start(ap, base);
    char *result = nullptr;
    try {
        std::string path(base);
        for (const char *part = va_arg(ap, const char *); part; part = va_arg(ap, const char *)) {
            if (path.empty() || path.back() != '/')
                path += '/';
            path += part;
        }
        result = dupString(path);
    } catch (const std::bad_alloc &) {
        // Out of memory: NULL, as from the copy.
    }
    va_end(ap);
    TR_instRemoveExtraSlash(result);
    return result;
}

char *TR_instDirname(const char *path)
{
    if (!path || std::strlen(path) > TR_PATH_MAX)
        return nullptr;
    char work[TR_PATH_MAX + 1];
    std::strcpy(work, path);
    TR_instRemoveExtraSlash(work);
    size_t len = std::strlen(work);
    while (len > 0 && work[len - 1] == '/')
        work[--len] = '\0';
    char *slash = std::strrchr(work, '/');
    if (!slash)
        return strdup("./");
    slash[1] = '\0';
    return strdup(work);
}

}  // extern "C"

namespace trinst {

std::string AbsolutePath(const char *path)
{
    if (path == nullptr)
        return "";
    if (path[0] == '/' || path[0] == '\0')
        return path;
    char *cwd = getcwd(nullptr, 0);
    if (cwd == nullptr)
        return "";
    std::string result = cwd;
    std::free(cwd);
    std::string rest = path;
    size_t at = 0;
    while (at <= rest.size()) {
        size_t slash = rest.find('/', at);
        if (slash == std::string::npos)
            slash = rest.size();
        std::string part = rest.substr(at, slash - at);
        if (!part.empty() && part != ".") {
            if (result.empty() || result.back() != '/')
                result += '/';
            result += part;
        }
        at = slash + 1;
    }
    // A trailing '/' says a folder: it stays.
    if (!rest.empty() && rest.back() == '/' && result.back() != '/')
        result += '/';
    return result;
}

int MakeFolderAt(int dir, const char *name, mode_t mode, bool *made)
{
    *made = false;
    const bool root = geteuid() == 0;
    // Root makes the folder private first and gives it its bits only once the
    // descriptor is known to reach the folder made: another user who may
    // write dir can put a link, or a folder of their choice, at the name
    // meanwhile. Another user's tar drops the set-id and sticky bits and
    // leaves the umask to the kernel.
    if (mkdirat(dir, name, root ? S_IRWXU : mode & 0777) != 0)
        return -1;
    *made = true;
    // Root reads any folder: its descriptor takes fchmod.
    int fd = openat(dir, name, (root ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || !root)
        return fd;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
    } else if (st.st_uid != 0 || (st.st_mode & 077) != 0) {
        // Not the folder made: another user's, or one others may write and
        // so could have moved here.
        err = EEXIST;
    } else {
        const mode_t wanted = (mode & 07777) | (st.st_mode & S_ISGID);
        if ((st.st_mode & 07777) != wanted && fchmod(fd, wanted) != 0)
            err = errno;
    }
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace trinst

extern "C" {

char *TR_instBasename(const char *path)
{
    if (!path || std::strlen(path) > TR_PATH_MAX)
        return nullptr;
    const char *slash = std::strrchr(path, '/');
    return strdup(slash ? slash + 1 : path);
}

char *TR_instGetRealPath(const char *file)
{
    if (!file)
        return nullptr;
    char *dir = TR_instDirname(file);
    if (!dir)
        return nullptr;
    char resolved[TR_PATH_MAX + 1];
    // realpath writes at most PATH_MAX bytes, which is what our buffer holds.
    static_assert(PATH_MAX <= TR_PATH_MAX + 1, "realpath buffer");
    if (!realpath(dir, resolved)) {
        std::fprintf(stderr, "Error: can't obtain realpath of <%s>\n", dir);
        std::free(dir);
        return nullptr;
    }
    std::free(dir);
    std::string result(resolved);
    if (result.empty() || result.back() != '/')
        result += '/';
    return dupString(result);
}

char *TR_instGetPartitionDirectory(const char *path)
{
    char *candidate;
    if (path && *path) {
        candidate = strdup(path);
    } else {
        char cwd[TR_PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return nullptr;
        candidate = strdup(cwd);
    }
    while (candidate) {
        struct stat st;
        if (stat(candidate, &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return candidate;
            std::free(candidate);
            return nullptr;
        }
        if (std::strcmp(candidate, "./") == 0 || std::strcmp(candidate, "/") == 0) {
            std::free(candidate);
            return nullptr;
        }
        char *parent = TR_instDirname(candidate);
        std::free(candidate);
        candidate = parent;
    }
    return nullptr;
}

char *TR_instGetline(FILE *fp, int *counter)
{
    if (!fp || std::feof(fp))
        return nullptr;
    buff[0] = '\0';
    std::string line;
    bool gathered = false;
    bool continues = false;
    try {
        for (;;) {
            if (counter)
                ++*counter;
            if (!std::fgets(buff, sizeof buff, fp)) {
                // A continuation that meets the end loses the pending line.
                // A line that filled the buffer to its last byte, just
                // before the end of a file without a final newline, is
                // whole: it is kept.
                if (gathered && (continues || std::ferror(fp)))
                    return nullptr;
                if (gathered)
                    break;
                buff[0] = '\0';
            }
            gathered = true;
            size_t len = std::strlen(buff);
            bool hadNewline = len > 0 && buff[len - 1] == '\n';
            if (hadNewline)
                buff[--len] = '\0';
            line.append(buff, len);
            continues = hadNewline && !line.empty() && line.back() == '\\';
            if (continues)
                line.back() = ' ';
            if (std::feof(fp) || (hadNewline && !continues))
                break;
        }
    } catch (const std::bad_alloc &) {
        return nullptr;  // a line larger than memory: a failed read
    }
    return dupString(line);
}

char *TR_instReadFileContent(const char *file)
{
    if (!file || !*file)
        return nullptr;
    // A FIFO would hold the open, and then the read, until some writer came:
    // it has no content of its own to give.
    int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    char *text = nullptr;
    struct stat st;
    int fl = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) == 0 && st.st_size >= 0 && !S_ISFIFO(st.st_mode) && fl >= 0 &&
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == 0) {
        size_t size = static_cast<size_t>(st.st_size);
        text = static_cast<char *>(std::malloc(size + 1));
        size_t got = 0;
        bool failed = !text;
        // Read at least once, also for the size 0: a directory may report
        // that size, and only its read tells it from an empty file.
        while (!failed) {
            ssize_t n = read(fd, text + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            failed = n < 0;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
            if (got == size)
                break;
        }
        if (!failed && got == size) {
            text[size] = '\0';
        } else {
            std::free(text);
            text = nullptr;
        }
    }
    close(fd);
    return text;
}

void TR_instSendUpdate(FILE *fp, const char *format, ...)
{
    if (!fp || !format)
        return;
    // Only the pipe's lines are error lines: a '-' line in the log is text.
    if (format[0] == '-' && fp == updatePipe)
        errorLinesSent++;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(fp, format, ap);
    va_end(ap);
    std::fflush(fp);
}

int TR_instPathHoldsNewline(const char *path, int resolve)
{
    if (!path)
        return 0;
    if (std::strchr(path, '\n'))
        return 1;
    char resolved[TR_PATH_MAX + 1];
    return resolve && realpath(path, resolved) && std::strchr(resolved, '\n') ? 1 : 0;
}

void TR_instSetUpdatePipe(FILE *fp)
{
    updatePipe = fp;
}

unsigned long TR_instErrorLinesSent(void)
{
    return errorLinesSent;
}

char **TR_instSplitStringOn(const char *text, char separator, int *count)
{
    if (count)
        *count = 0;
    if (!text || separator == '\0')
        return nullptr;
    size_t pieces = 1;
    for (const char *p = text; *p; ++p)
        pieces += (*p == separator);
    char **array = static_cast<char **>(std::calloc(pieces + 1, sizeof(char *)));
    if (!array)
        return nullptr;
    const char *start = text;
    for (size_t i = 0; i < pieces; ++i) {
        const char *end = std::strchr(start, separator);
        size_t len = end ? static_cast<size_t>(end - start) : std::strlen(start);
        array[i] = strndup(start, len);
        if (!array[i]) {
            TR_instFreeStringArray(array);
            return nullptr;
        }
        start = end ? end + 1 : start + len;
    }
    if (count)
        *count = static_cast<int>(pieces);
    return array;
}

void TR_instFreeStringArray(char **array)
{
    if (!array)
        return;
    for (char **p = array; *p; ++p)
        std::free(*p);
    std::free(array);
}

int TR_instSetOwnFileMode(int fd, mode_t clear, mode_t set)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    const mode_t now = st.st_mode & 07777, wanted = (now & ~clear) | set;
    if (now == wanted)
        return 0;
    if (st.st_nlink != 1) {
        errno = EMLINK;
        return -1;
    }
    return fchmod(fd, wanted);
}

int TR_instNeedNewline(FILE *fp)
{
    long here = std::ftell(fp);
    int last = EOF;
    if (std::fseek(fp, 0, SEEK_END) == 0 && std::ftell(fp) > 0 && std::fseek(fp, -1, SEEK_END) == 0)
        last = std::fgetc(fp);
    if (here >= 0)
        std::fseek(fp, here, SEEK_SET);
    return last == '\n' ? 0 : 1;
}

int TR_instOpenForWrite(const char *path, int flags, mode_t mode, int replace)
{
    if (!path || !*path) {
        errno = EINVAL;
        return -1;
    }
    // The folders of the path are reached as the installer means to reach
    // them (no link of another user below a destination).
    trinst::Folder folder;
    if (!folder.openParent(path)) {
        errno = folder.error;
        return -1;
    }
    return trinst::OpenForWriteAt(folder.fd, folder.leaf.c_str(), flags, mode, replace);
}

FILE *TR_instFopenForWrite(const char *path, const char *mode, int replace)
{
    int flags;
    if (mode && std::strcmp(mode, "w") == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (mode && std::strcmp(mode, "a") == 0)
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else if (mode && std::strcmp(mode, "r+") == 0)
        flags = O_RDWR;
    else {
        errno = EINVAL;
        return nullptr;
    }
    int fd = TR_instOpenForWrite(path, flags, 0666, replace);
    if (fd < 0)
        return nullptr;
    FILE *fp = fdopen(fd, mode);
    if (!fp) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return fp;
}

FILE *TR_instFopenForRead(const char *path, int followLink)
{
    if (!path || !*path) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return nullptr;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    } else {
        int fl = fcntl(fd, F_GETFL);
        if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)
            err = errno;
    }
    FILE *fp = err == 0 ? fdopen(fd, "r") : nullptr;
    if (!fp) {
        if (err == 0)
            err = errno;
        close(fd);
        errno = err;
    }
    return fp;
}

int TR_instChmodNoFollow(const char *path, mode_t clear, mode_t set)
{
    if (!path || !*path) {
        errno = EINVAL;
        return -1;
    }
    trinst::Folder folder;
    if (!folder.openParent(path)) {
        errno = folder.error;
        return -1;
    }
    return trinst::ChmodAt(folder.fd, folder.leaf.c_str(), clear, set);
}

}  // extern "C"
