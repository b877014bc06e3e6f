// What the code frees. The unit and GUI test programs are linked with
// -Wl,--wrap=free and --wrap=XtFree: every free and XtFree of the
// installer's code and of the tests comes through here first (the C
// library's and the toolkit's own frees do not).
#ifndef TRINST_FREE_PROBE_H
#define TRINST_FREE_PROBE_H

#include <functional>
#include <string>
#include <vector>

namespace trinst_test {

// The blocks freed while one lives, in the order they were freed, null
// pointers included. Keep its scope to the calls under test.
class FreedBlocks {
public:
    FreedBlocks();
    ~FreedBlocks();
    FreedBlocks(const FreedBlocks &) = delete;
    FreedBlocks &operator=(const FreedBlocks &) = delete;

    const std::vector<const void *> &blocks() const { return blocks_; }
    bool has(const void *block) const;
    void note(const void *block) { blocks_.push_back(block); }

private:
    std::vector<const void *> blocks_;
    FreedBlocks *outer_;
};

enum class AtExitOf { ThisProcess, ForkedProcesses };

// A block holding `text` (a string) must be freed while the process ends
// through exit: this one, or each process forked from it after this call
// (the installer child, the log viewer). A process that ends without says
// "not freed at exit: <text>" on standard error and ends with status 70.
void expectFreedAtExit(const std::string &text, AtExitOf which = AtExitOf::ThisProcess);

// The exit status of a child process that runs body and then ends through
// exit(0), as the program's processes end.
int statusAfterExit(const std::function<void()> &body);

}  // namespace trinst_test

#endif
