// The free probe (free_probe.h): the wrappers that the link puts in front of
// free and XtFree.
#include "free_probe.h"

#include <algorithm>

extern "C" {
void __real_free(void *block);
void __real_XtFree(char *block);
}

namespace trinst_test {

namespace {

FreedBlocks *noting = nullptr;

void noteFree(const void *block)
{
    if (noting != nullptr)
        noting->note(block);
}

}  // namespace

FreedBlocks::FreedBlocks() : outer_(noting)
{
    noting = this;
}

FreedBlocks::~FreedBlocks()
{
    noting = outer_;
}

bool FreedBlocks::has(const void *block) const
{
    return std::find(blocks_.begin(), blocks_.end(), block) != blocks_.end();
}

}  // namespace trinst_test

extern "C" {

void __wrap_free(void *block)
{
    trinst_test::noteFree(block);
    __real_free(block);
}

void __wrap_XtFree(char *block)
{
    trinst_test::noteFree(block);
    __real_XtFree(block);
}

}  // extern "C"
