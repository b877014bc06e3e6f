// Scratch folders (test_util.h), captured streams and hand-built setup records for the
// tests of the file operations, history, registry and toolchest units.
#ifndef TRINSTFILEOPER_TESTUTIL_H
#define TRINSTFILEOPER_TESTUTIL_H

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TRcfunc.h"
#include "test_util.h"

namespace opstest {

using Scratch = trinst_test::ScratchDir;
using trinst_test::exists;
using trinst_test::readFile;

// Sets the mode with chmod after the write, so the umask does not trim it; a failed chmod goes
// unreported.
inline void writeFile(const std::string &path, const std::string &content, mode_t mode = 0644)
{
    trinst_test::writeFile(path, content);
    chmod(path.c_str(), mode);
}

// Uses lstat, so a link gives its own mode, not its target's. Only the permission and special bits
// are kept (0100644 gives 0644), so results compare directly with literals such as 0750u. A path
// that cannot be examined gives (mode_t)-1.
inline mode_t modeOf(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return (mode_t)-1;
    return st.st_mode & 07777;
}

// Uses stat, so a link to a folder counts as a folder.
inline bool isDirectory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes a file or folder immutable while alive (nothing removes it, nor
// anything in it, root included), as `chattr +i` does; the flag goes again
// before the scratch folder is cleaned away. set() is false where the file
// system or the user can't set it.
class Immutable {
public:
    Immutable() = default;
    // Clears the flag on every path that set() accepted, so the scratch folder can then be
    // removed.
    ~Immutable()
    {
        for (const std::string &path : paths_) flag(path, false);
    }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;
    bool set(const std::string &path)
    {
        if (!flag(path, true)) return false;
        paths_.push_back(path);
        return true;
    }

private:
    // O_NOFOLLOW makes a link fail instead of reaching its target, and O_NONBLOCK keeps a FIFO
    // from holding the open. The current flags are read first and only the immutable bit is
    // changed, so other attribute flags stay as they were.
    static bool flag(const std::string &path, bool on)
    {
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }
    std::vector<std::string> paths_;
};

// An update stream that the test reads back as lines.
class Updates {
public:
    // Backed by an anonymous temporary file, which is gone once closed.
    Updates() : fp_(tmpfile()) {}
    ~Updates()
    {
        if (fp_) fclose(fp_);
    }
    Updates(const Updates &) = delete;
    Updates &operator=(const Updates &) = delete;
    FILE *fp() { return fp_; }
    // The size is the stream position after the flush, that is, the end of what was written: after
    // "+1 mkdir /b/new\n", end is 16. The stream is left at its end again, so later writes from
    // the code under test follow what was already read.
    std::string text()
    {
        fflush(fp_);
        long end = ftell(fp_);
        std::string all((size_t)end, '\0');
        rewind(fp_);
        size_t got = fread(&all[0], 1, (size_t)end, fp_);
        all.resize(got);
        fseek(fp_, 0, SEEK_END);
        return all;
    }
    // getline drops each '\n', so text ending in a newline gives no empty last line.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    FILE *fp_;
};

// Captures what is written on a standard descriptor (1 or 2) while alive.
class Capture {
public:
    // Flushes all stdio buffers before redirecting, so output written earlier reaches the real
    // descriptor, not the capture. The original descriptor is kept in saved_ and then fd_ is
    // pointed at the temporary file.
    explicit Capture(int fd) : fd_(fd)
    {
        fflush(nullptr);
        file_ = tmpfile();
        saved_ = dup(fd_);
        dup2(fileno(file_), fd_);
    }
    ~Capture()
    {
        restore();
        fclose(file_);
    }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
    // Ends the capture before reading, so nothing written after the first call is captured. Each
    // call reads the file from its start.
    std::string text()
    {
        restore();
        fflush(file_);
        rewind(file_);
        std::string all;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0) all.append(buf, n);
        return all;
    }

private:
    // Setting saved_ to -1 lets both text() and the destructor call this, with only the first call
    // acting. The flush sends text still buffered in stdio into the capture before the descriptor
    // is switched back.
    void restore()
    {
        if (saved_ < 0) return;
        fflush(nullptr);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    int fd_;
    int saved_ = -1;
    FILE *file_;
};

// A setup description record made by hand and installed as CDInstPtr. Texts
// are malloc'ed, as the code under test may replace them.
class SetupRecord {
public:
    // calloc leaves every field not set here null. The record replaces the current CDInstPtr and
    // the destructor puts the earlier one back, so records made inside one another must end in
    // reverse order.
    SetupRecord(const std::string &source, const std::string &root, const std::string &product,
          const char *productName = "Prod")
    {
        rec_ = (TR_instCDinst *)calloc(1, sizeof(TR_instCDinst));
        rec_->pSourceDirectory = strdup(source.c_str());
        rec_->pInstallDirectory = strdup(root.c_str());
        rec_->pProductDirectory = strdup(product.c_str());
        rec_->pProductName = productName ? strdup(productName) : nullptr;
        rec_->pProductVersion = strdup("3");
        saved_ = CDInstPtr;
        CDInstPtr = rec_;
    }
    // CDInstPtr is restored first. List nodes are freed apart from packages: a package can sit in
    // the record's list and in several suites, but it is freed once, through packages_.
    // pHistoryFile is freed too, as the code under test may set it.
    ~SetupRecord()
    {
        CDInstPtr = saved_;
        for (TR_InstConfigList *c : configs_) {
            if (c->iType == TR_CONFIG_SUITE) {
                free(c->pKindData.pSuiteData);
            } else if (c->pKindData.pDlgData) {
                free(c->pKindData.pDlgData->iChildIds);
                free(c->pKindData.pDlgData);
            }
            free(c);
        }
        for (TR_InstSuiteList *s : suites_) {
            freeNodes(s->pPackageList);
            free(s->pName);
            free(s);
        }
        freeNodes(rec_->pPackageList);
        for (TR_InstPackage *p : packages_) {
            free(p->pName);
            free(p);
        }
        free(rec_->pSourceDirectory);
        free(rec_->pInstallDirectory);
        free(rec_->pProductDirectory);
        free(rec_->pProductName);
        free(rec_->pProductVersion);
        free(rec_->pHistoryFile);
        free(rec_);
    }
    SetupRecord(const SetupRecord &) = delete;
    SetupRecord &operator=(const SetupRecord &) = delete;
    TR_instCDinst *rec() { return rec_; }

    // The package is owned here and added to the record's own package list.
    TR_InstPackage *package(const char *name)
    {
        TR_InstPackage *p = (TR_InstPackage *)calloc(1, sizeof(TR_InstPackage));
        p->pName = strdup(name);
        packages_.push_back(p);
        append(&rec_->pPackageList, p);
        return p;
    }
    // The packages go into this suite's list only, not into the record's list. Suites are chained
    // in the order they are made, and the first one becomes the head of pSuiteList.
    TR_InstSuiteList *suite(const char *name, std::vector<TR_InstPackage *> packages)
    {
        TR_InstSuiteList *s = (TR_InstSuiteList *)calloc(1, sizeof(TR_InstSuiteList));
        s->pName = strdup(name);
        for (TR_InstPackage *p : packages) append(&s->pPackageList, p);
        if (!suites_.empty()) suites_.back()->pNext = s;
        suites_.push_back(s);
        if (rec_->pSuiteList == nullptr) rec_->pSuiteList = s;
        return s;
    }
    TR_InstConfigList *suiteConfig(int id, TR_InstSuiteList *s)
    {
        TR_InstConfigList *c = config(id, TR_CONFIG_SUITE);
        c->pKindData.pSuiteData = (TR_InstSuiteData *)calloc(1, sizeof(TR_InstSuiteData));
        c->pKindData.pSuiteData->pSuite = s;
        return c;
    }
    // The child array always has TR_CUSDLG_MAX_CHILDREN slots, and those not given stay 0.
    TR_InstConfigList *dialogConfig(int id, int type, std::vector<int> children)
    {
        TR_InstConfigList *c = config(id, type);
        c->pKindData.pDlgData = (TR_InstDlgData *)calloc(1, sizeof(TR_InstDlgData));
        c->pKindData.pDlgData->iChildIds = (int *)calloc(TR_CUSDLG_MAX_CHILDREN, sizeof(int));
        for (size_t i = 0; i < children.size(); i++) c->pKindData.pDlgData->iChildIds[i] = children[i];
        return c;
    }

private:
    // Configs are chained in the order they are made, and the first one becomes the head of
    // pConfigList.
    TR_InstConfigList *config(int id, int type)
    {
        TR_InstConfigList *c = (TR_InstConfigList *)calloc(1, sizeof(TR_InstConfigList));
        c->iId = id;
        c->iType = type;
        if (!configs_.empty()) configs_.back()->pNext = c;
        configs_.push_back(c);
        if (rec_->pConfigList == nullptr) rec_->pConfigList = c;
        return c;
    }
    // Walks to the tail on each call, so nodes keep the order in which they were added.
    static void append(TR_InstPackageNode **head, TR_InstPackage *p)
    {
        TR_InstPackageNode *n = (TR_InstPackageNode *)calloc(1, sizeof(TR_InstPackageNode));
        n->pPackage = p;
        while (*head) head = &(*head)->pNext;
        *head = n;
    }
    static void freeNodes(TR_InstPackageNode *n)
    {
        while (n) {
            TR_InstPackageNode *next = n->pNext;
            free(n);
            n = next;
        }
    }
    TR_instCDinst *rec_;
    // The CDInstPtr in force before this record, put back by the destructor.
    TR_instCDinst *saved_;
    // Owns each package made by package(); the nodes in the record and suite lists only point to
    // them.
    std::vector<TR_InstPackage *> packages_;
    std::vector<TR_InstSuiteList *> suites_;
    std::vector<TR_InstConfigList *> configs_;
};

}  // namespace opstest

#endif
