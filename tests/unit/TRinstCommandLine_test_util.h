// Shared by the tests of the pass executor, the installation run and the
// terminal reader: a scratch folder, small file helpers and a medium whose
// setup description is parsed into CDInstPtr.
#ifndef TRINSTCOMMANDLINE_TEST_UTIL_H
#define TRINSTCOMMANDLINE_TEST_UTIL_H

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "TRcfunc.h"
#include "TRinstParse.h"

namespace runtest {

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string &path, const std::string &text)
{
    std::string dir = path.substr(0, path.rfind('/'));
    std::string mkdir = "mkdir -p '" + dir + "'";
    ASSERT_EQ(0, std::system(mkdir.c_str()));
    std::ofstream(path) << text;
}

inline bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline int Mode(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The names in a folder, sorted, one a line.
inline std::string Listing(const std::string &dir)
{
    std::string text;
    FILE *ls = popen(("ls -A '" + dir + "'").c_str(), "r");
    if (ls == nullptr)
        return text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, ls)) > 0)
        text.append(buf, got);
    pclose(ls);
    return text;
}

// Every text the stream received, from its start.
inline std::string StreamText(FILE *fp)
{
    std::fflush(fp);
    std::rewind(fp);
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, got);
    return text;
}

inline std::string ReplaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

inline int CountOf(const std::string &text, const std::string &part)
{
    int count = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        count++;
    return count;
}

// A test name made of the letters and digits of a text, and the case's index.
inline std::string CaseName(const std::string &text, size_t index)
{
    std::string name;
    for (char c : text.substr(0, 40))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name + "_" + std::to_string(index);
}

// Names the cases of a parameterized test after their `name` member.
struct ByName {
    template <typename Info>
    std::string operator()(const Info &info) const
    {
        return CaseName(info.param.name, info.index);
    }
};

// A scratch folder (resolved, so that paths compare as the installer writes
// them) that goes with the test; the recording module writes into it.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/trinst-run-unit.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        char resolved[PATH_MAX];
        ASSERT_NE(nullptr, realpath(tmpl, resolved));
        dir_ = resolved;
        medium_ = dir_ + "/medium";
        root_ = dir_ + "/root";
        dest_ = root_ + "/Prod/";
        record_ = dir_ + "/record";
        setenv("RUN_RECORD", record_.c_str(), 1);
        unsetenv("DISPLAY");
        setenv("HOME", dir_.c_str(), 1);
        std::string setupFiles = medium_ + "/SetupFiles";
        ASSERT_EQ(0, std::system(("mkdir -p '" + setupFiles + "'").c_str()));
        std::string module = TRINST_FIXTURE_BUILD_DIR "/modules/run_record.so";
        ASSERT_EQ(0, symlink(module.c_str(), (setupFiles + "/run_record.so").c_str()));
    }

    void TearDown() override
    {
        if (CDInstPtr != nullptr) {
            TR_instFreeCDinst(CDInstPtr);
            CDInstPtr = nullptr;
        }
        std::system(("chmod -R u+rwx '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'").c_str());
    }

    // Parses the header and body into CDInstPtr with the install root set.
    TR_instCDinst *Load(const std::string &body)
    {
        WriteText(medium_ + "/cdinst.dat",
                  "SetupVersion 1\nProductName Prod Name\nProductVersion 3\n"
                  "ProductDirectory Prod\nLogFile setup.log\nHistoryFile prod\n" +
                      body);
        TR_instParsingConfiguration = 0; // a test before may have ended inside a section
        CDInstPtr = TR_instReadCDinst((medium_ + "/cdinst.dat").c_str(), nullptr);
        if (CDInstPtr != nullptr) {
            std::free(CDInstPtr->pInstallDirectory);
            CDInstPtr->pInstallDirectory = strdup(root_.c_str());
        }
        return CDInstPtr;
    }

    // The calls the recording module saw ("function pass= delete= package=
    // suite="), size queries left out.
    std::string Records() const
    {
        std::istringstream in(ReadText(record_));
        std::string line, kept;
        while (std::getline(in, line))
            if (line.find(" pass=1 ") == std::string::npos)
                kept += line.substr(0, line.find(" data=")) + "\n";
        return kept;
    }

    std::string dir_, medium_, root_, dest_, record_;
};

}  // namespace runtest

#endif
