// Small helpers shared by the unit tests: a scratch folder that is removed
// afterwards, whole-file reads and writes, and the end of what a module left
// running.
#ifndef TRINST_TEST_UTIL_H
#define TRINST_TEST_UTIL_H

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace trinst_test {

class ScratchDir {
public:
    ScratchDir()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/trinst-unit.XXXXXX";
        path_ = mkdtemp(&tmpl[0]) ? tmpl : std::string();
    }
    ~ScratchDir()
    {
        if (!path_.empty()) {
            std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
            if (std::system(cmd.c_str()) != 0) {
            }
        }
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A shell script, run with the installer child's process id and a file
// name as its arguments by a command the child starts in the background:
// once the child has ended (a zombie, or gone), it writes the error line
// "-1 late" on the descriptor $RECORD_UPDATE_FD names (a pipe that may have
// no reader any more), makes the file, and then holds that descriptor for a
// minute.
inline const char *const kAfterTheChildsEnd =
    "trap '' PIPE\n"
    "while s=$(sed 's/.*) //' /proc/$1/stat 2>/dev/null) && [ \"${s%% *}\" != Z ]; do\n"
    "  sleep 0.05\n"
    "done\n"
    "echo -1 late >&$RECORD_UPDATE_FD\n"
    ": > \"$2\"\n"
    "exec sleep 60\n";

// Ends, as a test's last step, the process group of the command whose
// process id the file holds: a command a module left running in the
// background, with what it started. Never the test's own group.
struct EndsSpawnedGroup {
    std::string pidFile;
    ~EndsSpawnedGroup()
    {
        pid_t pid = static_cast<pid_t>(std::atoi(readFile(pidFile).c_str()));
        pid_t group = pid > 0 ? getpgid(pid) : -1;
        if (group > 0 && group != getpgrp())
            kill(-group, SIGKILL);
    }
};

}  // namespace trinst_test

#endif
