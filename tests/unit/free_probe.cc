// The free probe (free_probe.h): the wrappers that the link puts in front of
// free and XtFree, and the check at the very end of an exit.
#include "free_probe.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void __real_free(void *block);
void __real_XtFree(char *block);
}

namespace trinst_test {

namespace {

FreedBlocks *noting = nullptr;

// Texts expected to go at exit, in plain static storage: the check runs
// after every static object of the program is destroyed.
struct Expected {
    char text[512];
    AtExitOf of;
    bool freed;
};
Expected expected[16];
int expectedCount = 0;
pid_t owner = 0;
bool exiting = false;

bool checkedHere(const Expected &e)
{
    return (e.of == AtExitOf::ThisProcess) == (getpid() == owner);
}

// Registered after every static object was made, so it runs before any of
// them is destroyed: what goes from here on goes at exit.
void exitBegins()
{
    exiting = true;
}

void noteFree(const void *block)
{
    if (noting != nullptr)
        noting->note(block);
    if (!exiting || block == nullptr)
        return;
    size_t size = malloc_usable_size(const_cast<void *>(block));
    for (int i = 0; i < expectedCount; ++i) {
        Expected &e = expected[i];
        size_t length = std::strlen(e.text) + 1;
        if (!e.freed && checkedHere(e) && size >= length && std::memcmp(block, e.text, length) == 0)
            e.freed = true;
    }
}

// The last code of the process: the C library runs the program's
// destructor functions after its exit handlers and static destructors.
__attribute__((destructor)) void checkAtExitEnd()
{
    if (!exiting)
        return;
    bool missing = false;
    for (int i = 0; i < expectedCount; ++i) {
        if (expected[i].freed || !checkedHere(expected[i]))
            continue;
        missing = true;
        char line[600];
        int n = std::snprintf(line, sizeof line, "not freed at exit: %s\n", expected[i].text);
        if (n > 0 && write(2, line, std::min(static_cast<size_t>(n), sizeof line - 1)) < 0) {
        }
    }
    if (missing)
        _exit(70);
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

void expectFreedAtExit(const std::string &text, AtExitOf of)
{
    if (expectedCount == static_cast<int>(sizeof expected / sizeof expected[0]) ||
        text.size() >= sizeof expected[0].text) {
        std::fputs("free probe: too many or too long texts expected at exit\n", stderr);
        std::abort();
    }
    if (expectedCount == 0) {
        owner = getpid();
        std::atexit(exitBegins);
    }
    Expected &e = expected[expectedCount++];
    std::snprintf(e.text, sizeof e.text, "%s", text.c_str());
    e.of = of;
    e.freed = false;
}

int statusAfterExit(const std::function<void()> &body)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        std::exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
