// The toolkit's argument vector with the scheme resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "uiut.h"

namespace {

std::vector<std::string> strings(int argc, char **argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

TEST(Scheme, NewArgvAppendsTheSchemeResources)
{
    char setup[] = "setup", dest[] = "-dest", dir[] = "/opt";
    char *one[] = {setup, nullptr};
    int argc = 1;
    char **argv = TR_instNewArgv(&argc, one);
    EXPECT_EQ(argc, 5);
    EXPECT_EQ(strings(argc, argv), (std::vector<std::string>{"setup", "-xrm", "*sgiMode: false",
                                                             "-xrm", "*useSchemes: all"}));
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

// An entry after the null one left unfreed fails the sanitizer build's leak
// check, which is this test's check.
TEST(Scheme, FreeArgvSkipsNullEntries)
{
    char **argv = static_cast<char **>(calloc(3, sizeof(char *)));
    argv[1] = strdup("only");
    TR_instFreeArgv(3, argv);
    TR_instFreeArgv(0, nullptr);
}

}  // namespace
