// The toolkit's argument vector with the scheme resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "free_probe.h"
#include "uiut.h"

namespace {

std::vector<std::string> strings(int argc, char **argv)
{
    // Reads exactly argc entries, leaving out the terminating null.
    return std::vector<std::string>(argv, argv + argc);
}

TEST(Scheme, NewArgvAppendsTheSchemeResources)
{
    char setup[] = "setup", dest[] = "-dest", dir[] = "/opt";
    char *one[] = {setup, nullptr};
    int argc = 1;
    // The count is updated through the pointer: 1 + 4 appended entries (two -xrm pairs) gives 5.
    char **argv = TR_instNewArgv(&argc, one);
    EXPECT_EQ(argc, 5);
    EXPECT_EQ(strings(argc, argv), (std::vector<std::string>{"setup", "-xrm", "*sgiMode: false",
                                                             "-xrm", "*useSchemes: all"}));
    // A different address shows each entry is a new copy, freed with the new count.
    EXPECT_NE(argv[0], setup);  // copies
    EXPECT_EQ(argv[argc], nullptr);
    TR_instFreeArgv(argc, argv);

    char *three[] = {setup, dest, dir, nullptr};
    argc = 3;
    argv = TR_instNewArgv(&argc, three);
    EXPECT_EQ(strings(argc, argv),
              (std::vector<std::string>{"setup", "-dest", "/opt", "-xrm", "*sgiMode: false", "-xrm",
                                        "*useSchemes: all"}));
    TR_instFreeArgv(argc, argv);
}

// The count's texts go, null entries skipped, then the vector; an entry
// past the count is the caller's.
TEST(Scheme, FreeArgvSkipsNullEntries)
{
    // calloc leaves entries 0 and 2 null. A count of 3 covers entries 0 to 2, so entry 3 lies past
    // it.
    char **argv = static_cast<char **>(calloc(4, sizeof(char *)));
    argv[1] = strdup("only");
    argv[3] = strdup("past the count");
    const std::vector<const void *> expected = {argv[1], argv};
    char *past = argv[3];
    std::vector<const void *> freed;
    {
        // The probe records each address passed to free while it lives, in order: expected is
        // argv[1], then the vector.
        trinst_test::FreedBlocks probe;
        TR_instFreeArgv(3, argv);
        // A zero count with a null vector must free no real block.
        TR_instFreeArgv(0, nullptr);
        freed = probe.blocks();
    }
    freed.erase(std::remove(freed.begin(), freed.end(), nullptr), freed.end());  // frees nothing
    EXPECT_EQ(freed, expected);
    // The entry past the count is untouched, so the test frees it itself.
    EXPECT_STREQ(past, "past the count");
    free(past);
}

}  // namespace
