// Replays every file of the given corpus folders through the fuzz target,
// so that the inputs that once found faults stay tested without libFuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The target's return value is ignored, so a replayed input fails only by crashing or aborting the
// whole process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Reads one file whole and hands all its bytes to the target; returns 1 only when the file can't
// be opened, otherwise 0.
static int replay(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: can't read %s\n", path.c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return 0;
}

int main(int argc, char **argv)
{
    int failures = 0, count = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "replay: no corpus %s\n", argv[i]);
            return 1;
        }
        // A path that is no folder is replayed itself as a single input.
        if (!S_ISDIR(st.st_mode)) {
            failures += replay(argv[i]);
            ++count;
            continue;
        }
        DIR *dir = opendir(argv[i]);
        // A folder that opendir refuses is passed over without a message; entries whose names
        // begin with a dot, "." and ".." among them, are skipped.
        for (struct dirent *e; dir && (e = readdir(dir));) {
            if (e->d_name[0] == '.')
                continue;
            failures += replay(std::string(argv[i]) + "/" + e->d_name);
            ++count;
        }
        if (dir)
            closedir(dir);
    }
    std::printf("replayed %d inputs\n", count);
    // Exits 1 when any file was unreadable or when nothing was replayed, so an empty corpus counts
    // as a failure.
    return failures ? 1 : (count ? 0 : 1);
}
