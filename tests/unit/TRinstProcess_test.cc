// Tests of the shared pieces of process handling.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "TRinstProcess.h"

namespace {

bool IsDevNull(int fd)
{
    struct stat st, null;
    return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == null.st_rdev;
}

// In a child: the read end of a pipe placed at the descriptor at (0, 1, 2
// or above them), another descriptor that is not kept, then CloseAllBut.
// The kept variable must still reach the pipe, every standard descriptor
// be /dev/null, and the other one be closed. 0 when all of that holds.
int KeepAt(int at)
{
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], "kept", 4) != 4)
        return 10;
    close(ends[1]);
    if (ends[0] != at && (dup2(ends[0], at) < 0 || close(ends[0]) != 0))
        return 11;
    int kept = at;
    const int dropped = open("/dev/null", O_RDONLY);
    int none = -1;
    trinst::CloseAllBut({&kept, &none});
    if (none != -1 || kept < 3)
        return 12;
    char text[8] = {};
    if (read(kept, text, sizeof text) != 4 || std::string(text) != "kept")
        return 13;
    for (int fd = 0; fd <= 2; fd++)
        if (!IsDevNull(fd))
            return 14 + fd;
    if (dropped != kept && fcntl(dropped, F_GETFD) != -1)
        return 17;
    return 0;
}

}  // namespace

// A descriptor the caller keeps stays what it was, wherever it stood: one
// among the standard three moves above them and the caller's variable says
// where, rather than be left pointing at the /dev/null put there.
TEST(CloseAllBut, KeepsWhatItIsAskedToKeepWhereverItStands)
{
    for (int at : {0, 1, 2, 7}) {
        SCOPED_TRACE(at);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(KeepAt(at));
        int status = -1;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}
