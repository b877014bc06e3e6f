// What the code frees. The unit test program is linked with -Wl,--wrap=free
// and --wrap=XtFree: every free and XtFree of the installer's code and of
// the tests comes through here first (the C library's and the toolkit's own
// frees do not).
#ifndef TRINST_FREE_PROBE_H
#define TRINST_FREE_PROBE_H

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

}  // namespace trinst_test

#endif
