// The installer's entry point.
#include <cstdio>

int main(int, char **)
{
    std::fputs("Error: this build of setup can't install yet\n", stderr);
    return 1;
}
