// The setup description parser: the field readers, the header and its
// order, every keyword's line, the configuration section, the debug line
// numbers and the module checks, judged on the records built and on the
// exact messages.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "TRinstParse.h"
#include "TRinstSize.h"
#include "TRinstTestSupport.h"

using namespace trtest;

namespace {

const char kHeader[] =
    "SetupVersion 1\n"
    "ProductName Example Product\n"
    "ProductVersion 3\n"
    "ProductDirectory Example\n"
    "LogFile setup.log\n";

// Turns a null C string into "<null>" so EXPECT_EQ can compare it with a std::string, and so a
// null result shows apart from an empty one ("" stays "").
std::string text(const char *s)
{
    return s ? s : "<null>";
}

// One parse of a description written into a scratch folder, with what it
// wrote on both streams.
struct Parse : ::testing::Test {
    // Each test gets its own folder, so module links and descriptions never leak between tests.
    ScratchDir dir;
    // Rewritten by every parseFile call; MissingFileOrPath points it at the folder itself to make
    // the read fail after the open.
    std::string path = dir / "cdinst.dat";
    // Owned by the fixture: freed before each new parse and in TearDown, so a test can parse many
    // times in a loop without freeing anything itself.
    TR_instCDinst *setup = nullptr;
    // Both streams from the last parseFile only; each call overwrites them.
    std::string out, err;

    // The configuration-section flag and the debug flag are globals that outlive a read
    // (SectionStateIsNotResetBetweenReads depends on that), so each test starts outside a section,
    // with no debug output and no TRINST_DEBUG in the environment.
    void SetUp() override
    {
        TR_instParsingConfiguration = 0;
        TR_instDebug = 0;
        unsetenv("TRINST_DEBUG");
    }
    // CDInstPtr is cleared before the record is freed, because ModuleReadsTheRecordsFieldByField
    // points the global at it; afterwards no global refers to freed memory.
    void TearDown() override
    {
        CDInstPtr = nullptr;
        TR_instFreeCDinst(setup);
    }
    // Frees the previous record before writing the new file, so a loop of cases keeps only one
    // record alive. Both streams are captured around the single read, so every message of that
    // read ends up in out and err rather than in the test log.
    TR_instCDinst *parseFile(const std::string &content, void (*progress)(void) = nullptr)
    {
        TR_instFreeCDinst(setup);
        writeFile(path, content);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        setup = TR_instReadCDinst(path.c_str(), progress);
        err = testing::internal::GetCapturedStderr();
        out = testing::internal::GetCapturedStdout();
        return setup;
    }
    // Bodies in the tests are written without the header; the five kHeader lines always come
    // first.
    TR_instCDinst *parse(const std::string &body)
    {
        return parseFile(kHeader + body);
    }
    // The operations of the last package.
    TR_InstOper *firstOper()
    {
        // Null when nothing was parsed or no Package line came, so tests can ASSERT on the result
        // before dereferencing it.
        return setup && setup->pPackageTail ? setup->pPackageTail->pPackage->pOperList : nullptr;
    }
    // The only line a failing read prints on standard output, naming the path it was given.
    std::string invalid() const { return "Invalid .dat file " + path + "\n"; }
};

// --- field readers --------------------------------------------------------

TEST(Fields, QuotedString)
{
    // One getQuotedString case: the input, the expected value and the offset where the cursor
    // should end.
    struct Case {
        const char *text;
        const char *value;  // nullptr: unterminated
        int cursor;         // offset after the read
    } cases[] = {
        {"\"abc\" rest", "abc", 5},
        {"  12 \"a b\"", "a b", 10},
        {"no quote here", "", 0},
        {"\"\" after", "", 2},
        {"\"unterminated", nullptr, 0},
        {"\"ends in a backslash\\", nullptr, 0},
        {"\\\"x\" \"y\"", " ", 6},             // a protected quote opens nothing
        {"\"a\\nb\"", "a\nb", 6},               // backslash-n is a newline
        {"\"a\\\"b\" c", "a\\\"b", 6},          // a protected quote stays, with its backslash
        {"\"a\\\\nb\"", "a\\\nb", 7},           // left to right: the second backslash pairs with n
        {"\"x\\n\\n\"", "x\n\n", 7},
    };
    // The cursor is compared as an offset from the start of the input. It stays at 0 when there is
    // no opening quote or no closing one, and it lands just past the closing quote otherwise: for
    // "  12 \"a b\"" the value is "a b" and the offset is 10.
    for (const Case &c : cases) {
        const char *cursor = nullptr;
        char *value = getQuotedString(c.text, &cursor);
        EXPECT_EQ(text(c.value), text(value)) << c.text;
        EXPECT_EQ(c.cursor, cursor - c.text) << c.text;
        // The value is heap memory owned by the caller, the empty string for a missing quote
        // included; a null result for an unterminated string is passed to free as well.
        std::free(value);
    }
}

// getInteger skips any non-digit character, reads one run of digits, and treats a leading 0 as
// octal: "0755" is 7*64 + 5*8 + 5 = 493. Text without digits gives 0 with the cursor at the end,
// and values past INT_MAX saturate.
TEST(Fields, Integer)
{
    struct Case {
        const char *text;
        int value;
        int cursor;
    } cases[] = {
        {"", 0, 0},
        {"abc", 0, 3},
        {"x12y 7", 12, 3},
        {"-5", 5, 2},                 // never negative
        {"\"20480\"", 20480, 6},      // quotes are skipped like any other character
        {"0755 0", 493, 4},
        {"0x10 5", 16, 1},            // the extent ends after the leading 0
        {"x10", 10, 3},
        {"089", 0, 3},
        {"2147483647", INT_MAX, 10},
        {"2147483648", INT_MAX, 10},  // saturated
        {"99999999999999999999999", INT_MAX, 23},
        {"0xFFFFFFFF", INT_MAX, 1},
    };
    // The end offset is checked as well as the value, because the next field read starts where
    // this one stopped.
    for (const Case &c : cases) {
        const char *cursor = nullptr;
        EXPECT_EQ(c.value, getInteger(c.text, &cursor)) << c.text;
        EXPECT_EQ(c.cursor, cursor - c.text) << c.text;
    }
}

// getToken takes an optional list of allowed words, and its last argument selects exact case:
// "copy" is refused with 1 and accepted with 0. A quoted token's cursor ends just past its closing
// quote.
TEST(Fields, Tokens)
{
    const char *cursor = nullptr;
    const char *line = "  \"Copy\" rest";
    char *token = getToken(line, TRInstOperTkList, &cursor, 1);
    EXPECT_EQ("Copy", text(token));
    EXPECT_EQ(7, cursor - line);
    std::free(token);

    // A word missing from the list still moves the cursor behind it, so a caller cannot re-read it
    // from the same place.
    line = "Frobnicate x";
    EXPECT_EQ(nullptr, getToken(line, TRInstOperTkList, &cursor, 1));
    EXPECT_EQ(10, cursor - line);  // moved behind the refused token all the same
    EXPECT_EQ(nullptr, getToken("copy", TRInstOperTkList, &cursor, 1));
    token = getToken("copy", TRInstOperTkList, &cursor, 0);
    EXPECT_EQ("copy", text(token));
    std::free(token);
    // Without a list, dots count as separators while '-' and '_' count as word characters, so
    // "..-x_1.y" gives "-x_1".
    token = getToken("..-x_1.y", nullptr, &cursor, 1);
    EXPECT_EQ("-x_1", text(token));
    std::free(token);
    // An empty quoted token and a null line both give null rather than an empty token.
    EXPECT_EQ(nullptr, getToken(" \"\" ", nullptr, &cursor, 1));
    EXPECT_EQ(nullptr, getToken(nullptr, nullptr, &cursor, 1));

    // Three unquoted words, split on the blank and the comma, plus 25 quoted ones: 28 entries in a
    // null-terminated list.
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += " \"t" + std::to_string(i) + "\"";
    char **list = getTokenList(("a b,c" + many).c_str(), nullptr, 1);
    ASSERT_NE(nullptr, list);
    std::vector<std::string> got;
    for (char **t = list; *t; ++t)
        got.push_back(*t);
    freeTokenList(list);
    ASSERT_EQ(28u, got.size());
    EXPECT_EQ("c", got[2]);
    EXPECT_EQ("t24", got[27]);

    // With a keyword list, words not in it (here "x" and the lower-case "suite") are left out of
    // the result instead of failing it; the order of the kept words is preserved.
    const char *kinds[] = {"MainDlg", "Suite", nullptr};
    list = getTokenList("Suite x MainDlg suite", kinds, 1);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("Suite", text(list[0]));
    EXPECT_EQ("MainDlg", text(list[1]));
    EXPECT_EQ(nullptr, list[2]);
    freeTokenList(list);
    // Empty input gives a list holding only its terminator, not null; freeTokenList accepts null.
    list = getTokenList("", nullptr, 1);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(nullptr, list[0]);
    freeTokenList(list);
    freeTokenList(nullptr);
}

TEST(Fields, KeywordTables)
{
    // The operation keywords in table order: getOperType must return each one's index, and the
    // table ends in a null after the 20th.
    const char *operations[] = {"Suite",   "Package",  "Copy",     "CopyZ",       "Untar",
                                "UntarZ",  "Untar2",   "UntarZ2",  "Mkdir",       "HardLink",
                                "SoftLink", "Prefix",  "Env",      "Alias",       "ConfigBegin",
                                "ConfigEnd", "Function", "Shortcut", "RegData",   "SelfReg"};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i, getOperType(operations[i]));
    EXPECT_EQ(nullptr, TRInstOperTkList[20]);
    EXPECT_EQ(0, getConfigType("MainDlg"));
    EXPECT_EQ(1, getConfigType("CusDlg"));
    EXPECT_EQ(2, getConfigType("Suite"));
    // The cast gives the braced list a single element type, const char *, so the range-for can
    // deduce it; null, empty, wrong-case and longer words all give -1 from both lookups.
    for (const char *word : {static_cast<const char *>(nullptr), "", "copy", "Copy2", "MainDialog"}) {
        EXPECT_EQ(-1, getConfigType(word));
        EXPECT_EQ(-1, getOperType(word));
    }
    // A null list, or one holding only its terminator, accepts any word; a null word is always
    // refused, and the last argument switches between exact and case-blind comparison.
    const char *empty[] = {nullptr};
    EXPECT_EQ(1, checkToken("x", nullptr, 1));
    EXPECT_EQ(1, checkToken("x", empty, 1));
    EXPECT_EQ(0, checkToken(nullptr, nullptr, 1));
    EXPECT_EQ(0, checkToken("suite", TRInstConfigTkList, 1));
    EXPECT_EQ(1, checkToken("suite", TRInstConfigTkList, 0));
    // A line counts as blank or comment when it is null, empty, made only of whitespace, or has
    // '#' after nothing but whitespace; a '#' after other text makes it a content line.
    EXPECT_EQ(1, isWhiteOrCommentLine(nullptr));
    EXPECT_EQ(1, isWhiteOrCommentLine(""));
    EXPECT_EQ(1, isWhiteOrCommentLine(" \t\r\v\f"));
    EXPECT_EQ(1, isWhiteOrCommentLine("  # note"));
    EXPECT_EQ(0, isWhiteOrCommentLine("a # note"));
}

TEST(Fields, IconString)
{
    // One getIconInfo case: the result code and the expected library and symbol, with library null
    // when no icon may be created.
    struct Case {
        const char *text;
        int result;
        const char *library;  // nullptr: no icon
        const char *symbol;
    } cases[] = {
        {"\"\"", 0, nullptr, nullptr},
        {"", 0, nullptr, nullptr},
        {"\"lib.so,sym_xpm\"", 0, "lib.so", "sym_xpm"},
        {"\",sym\"", 0, "", "sym"},
        {"\"lib,\"", 0, "lib", ""},
        {"\"a,b,c\"", 0, "a", "b,c"},
        {"\"nocomma\"", -1, nullptr, nullptr},
        {"\"open,", -1, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // Zero-initialised so pIcon starts null and the no-icon cases can check that it stays
        // null.
        TR_InstConfigList config = {};
        const char *cursor = nullptr;
        // The quoted value is split at its first comma ("a,b,c" gives "a" and "b,c"), and either
        // half may be empty. No string at all, or an empty one, is accepted with no icon; a string
        // without a comma, or an unterminated one, gives -1 and no icon.
        EXPECT_EQ(c.result, getIconInfo(&config, c.text, &cursor)) << c.text;
        if (c.library) {
            ASSERT_NE(nullptr, config.pIcon) << c.text;
            EXPECT_EQ(c.library, text(config.pIcon->pLibrary));
            EXPECT_EQ(c.symbol, text(config.pIcon->pSymbol));
            // No record owns this icon, so the test frees both strings and the icon itself.
            std::free(config.pIcon->pLibrary);
            std::free(config.pIcon->pSymbol);
            std::free(config.pIcon);
        } else {
            EXPECT_EQ(nullptr, config.pIcon) << c.text;
        }
    }
}

// --- header ---------------------------------------------------------------

TEST_F(Parse, MinimalHeader)
{
    // With only the mandatory lines, the log path gets the "SetupFiles/" prefix, the source
    // directory is the description's folder with a trailing slash, the optional fields stay null,
    // and the three flags hold 1, 0 and 1.
    ASSERT_NE(nullptr, parse(""));
    EXPECT_EQ("", out + err);
    EXPECT_EQ("Example Product", text(setup->pProductName));
    EXPECT_EQ("3", text(setup->pProductVersion));
    EXPECT_EQ("Example", text(setup->pProductDirectory));
    EXPECT_EQ("SetupFiles/setup.log", text(setup->pLogFile));
    EXPECT_EQ(nullptr, setup->pHistoryFile);
    EXPECT_EQ(nullptr, setup->pInstallDirectory);
    EXPECT_EQ(path, text(setup->pCdinstFile));
    EXPECT_EQ(dir.path() + "/", text(setup->pSourceDirectory));
    EXPECT_EQ(1, setup->bChestRC);
    EXPECT_EQ(0, setup->bUserOrgRes);
    EXPECT_EQ(1, setup->bDisplayLog);
    EXPECT_EQ(nullptr, setup->pPackageList);
    EXPECT_EQ(nullptr, setup->pConfigList);
}

// Values are the rest of the line with leading and trailing blanks and the CR trimmed, while inner
// runs of blanks are kept. A backslash at the end of a line joins the next line. Each No... line
// clears its flag whatever follows the keyword, and "/abs//log" is stored as "SetupFiles/abs/log".
TEST_F(Parse, HeaderValues)
{
    ASSERT_NE(nullptr, parseFile("SetupVersion 1   \n"
                                 "  ProductName \t  Example   Product  \r\n"
                                 "ProductVersion \\\n"
                                 "  3\n"
                                 "ProductDirectory    \n"
                                 "LogFile /abs//log\n"
                                 "HistoryFile hist\n"
                                 "InstallDirectory\n"
                                 "NoChestRC\n"
                                 "NoUserOrgRes no\n"
                                 "NoDisplayLog anything at all\n"));
    EXPECT_EQ("", out + err);
    EXPECT_EQ("Example   Product", text(setup->pProductName));
    EXPECT_EQ("3", text(setup->pProductVersion));  // a continued line
    EXPECT_EQ("", text(setup->pProductDirectory));
    EXPECT_EQ("SetupFiles/abs/log", text(setup->pLogFile));
    EXPECT_EQ("hist", text(setup->pHistoryFile));
    EXPECT_EQ("", text(setup->pInstallDirectory));  // present, though empty
    EXPECT_EQ(0, setup->bChestRC);
    EXPECT_EQ(0, setup->bUserOrgRes);
    EXPECT_EQ(0, setup->bDisplayLog);
}

// An empty LogFile value stays empty rather than becoming the bare "SetupFiles/" prefix.
TEST_F(Parse, EmptyLogFileMeansNoLog)
{
    ASSERT_NE(nullptr, parseFile("SetupVersion 1\nProductName P\nProductVersion 1\n"
                                 "ProductDirectory D\nLogFile\n"));
    EXPECT_EQ("", text(setup->pLogFile));
}

// Header failures always print the invalid() line on standard output. A wrong or missing keyword
// also names the expected one on standard error, while a SetupVersion other than exactly "1" adds
// nothing there. Comments and blank lines are not skipped in the header, and keywords must match
// case.
TEST_F(Parse, HeaderFailures)
{
    const std::string five = kHeader;
    struct Case {
        std::string file;
        std::string err;  // besides "Invalid .dat file" on standard output
    } cases[] = {
        {"SetupVersion 1.0\nProductName P\nProductVersion 1\nProductDirectory D\nLogFile l\n", ""},
        {"SetupVersion\nProductName P\nProductVersion 1\nProductDirectory D\nLogFile l\n", ""},
        {"ProductName P\n", "Invalid header line, expecting: SetupVersion\n"},
        {"# a comment first\n" + five, "Invalid header line, expecting: SetupVersion\n"},
        {"setupversion 1\n", "Invalid header line, expecting: SetupVersion\n"},
        {"SetupVersion 1\nProductVersion 1\nProductName P\n",
         "Invalid header line, expecting: ProductName\n"},
        {"SetupVersion 1\nProductName P\n\nProductVersion 1\n",
         "Invalid header line, expecting: ProductVersion\n"},
        {"SetupVersion 1\nProductName P\nProductVersion 1\nProductDirectory D\nLogFiles l\n",
         "Invalid header line, expecting: LogFile\n"},
        // The end of the file reports nothing; a final newline is an empty line.
        {"SetupVersion 1\nProductName P\nProductVersion 1", ""},
        {"SetupVersion 1\nProductName P\nProductVersion 1\n",
         "Invalid header line, expecting: ProductDirectory\n"},
        {"", "Invalid header line, expecting: SetupVersion\n"},  // an empty file is one empty line
    };
    // The same fixture is reused across cases; parseFile frees each record before the next, and
    // err and out are replaced by every call.
    for (const Case &c : cases) {
        EXPECT_EQ(nullptr, parseFile(c.file)) << c.file;
        EXPECT_EQ(c.err, err) << c.file;
        EXPECT_EQ(invalid(), out) << c.file;
    }
}

// The optional headers are HistoryFile, InstallDirectory, NoChestRC, NoUserOrgRes and
// NoDisplayLog, in that order. Any of them may be skipped, but one out of order, repeated or in
// other case is read as an unknown body keyword.
TEST_F(Parse, OptionalHeadersKeepTheirOrder)
{
    // Out of order, or in another case, an optional header is a body line,
    // which fails silently.
    for (const char *line : {"InstallDirectory /opt\nHistoryFile h\n", "historyfile h\n",
                             "NoDisplayLog\nNoChestRC\n", "HistoryFile a\nHistoryFile b\n"}) {
        EXPECT_EQ(nullptr, parse(line)) << line;
        EXPECT_EQ("", out + err) << line;
    }
    ASSERT_NE(nullptr, parse("InstallDirectory /opt\nNoDisplayLog\n"));
    EXPECT_EQ("/opt", text(setup->pInstallDirectory));
    EXPECT_EQ(1, setup->bChestRC);
    EXPECT_EQ(0, setup->bDisplayLog);
}

TEST_F(Parse, OverlongHeaderValueIsRefused)
{
    // 511 characters is the longest value that fits; one more character, 512, is refused with its
    // own message.
    std::string fits(511, 'n');
    ASSERT_NE(nullptr, parseFile("SetupVersion 1\nProductName " + fits +
                                 "\nProductVersion 1\nProductDirectory D\nLogFile l\n"));
    EXPECT_EQ(fits, text(setup->pProductName));

    EXPECT_EQ(nullptr, parseFile("SetupVersion 1\nProductName " + fits +
                                 "n\nProductVersion 1\nProductDirectory D\nLogFile l\n"));
    EXPECT_EQ("Invalid header line, the value of ProductName is longer than 511 characters\n", err);
    EXPECT_EQ(invalid(), out);

    // An optional one too, rather than reading it as a body line.
    EXPECT_EQ(nullptr, parse("HistoryFile " + std::string(600, 'h') + "\n"));
    EXPECT_EQ("Invalid header line, the value of HistoryFile is longer than 511 characters\n", err);

    // A first word that long is just another word.
    EXPECT_EQ(nullptr, parseFile(std::string(600, 'S') + " 1\n"));
    EXPECT_EQ("Invalid header line, expecting: SetupVersion\n", err);
}

TEST_F(Parse, MissingFileOrPath)
{
    // A null or empty path fails before anything is opened and prints nothing, unlike a missing
    // file, which prints the invalid() line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, TR_instReadCDinst(nullptr, nullptr));
    EXPECT_EQ(nullptr, TR_instReadCDinst("", nullptr));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    std::string missing = dir / "missing.dat";
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, TR_instReadCDinst(missing.c_str(), nullptr));
    EXPECT_EQ("Invalid .dat file " + missing + "\n", testing::internal::GetCapturedStdout());

    // Parses an empty file once so the fixture's captured streams and record are reset before the
    // folder itself is read.
    EXPECT_EQ(nullptr, parseFile(""));
    path = dir.path();  // a directory: it opens, but its read fails at once
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, TR_instReadCDinst(path.c_str(), nullptr));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(invalid(), testing::internal::GetCapturedStdout());
}

// The reader's own open never waits and reads only a regular file, so a
// FIFO put at the path after any earlier look fails the read at once: in a
// child, which a timer ends if the open waits for a writer.
TEST_F(Parse, AFifoIsRefusedWithoutWaiting)
{
    std::string fifo = dir / "fifo.dat";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    // Pending buffered output is flushed before fork, so neither process writes out the other's
    // unflushed copy a second time.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // If the open blocked waiting for a writer, SIGALRM would kill the child after 60 seconds,
        // so WIFEXITED would be false in the parent.
        alarm(60);
        testing::internal::CaptureStdout();
        TR_instCDinst *read = TR_instReadCDinst(fifo.c_str(), nullptr);
        std::string printed = testing::internal::GetCapturedStdout();
        // _exit leaves the child without running gtest's or the program's exit handlers; the
        // verdict travels only in the exit status: 0 when the read failed at once with the usual
        // message.
        _exit(read == nullptr && printed == "Invalid .dat file " + fifo + "\n" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "the read waited on the FIFO";
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// A line whose key does not match is given back, so the next call reads it again, and the counter
// counts only lines that were taken. After "First" and "Second" it is 2, and stays 2 through the
// final empty line and end of file.
TEST_F(Parse, HeaderLineIsGivenBackAndCountedOnce)
{
    writeFile(path, "First line\nSecond\n");
    FILE *fp = std::fopen(path.c_str(), "r");
    ASSERT_NE(nullptr, fp);
    char key[TR_HEADER_BUFFER], value[TR_HEADER_BUFFER];
    int counter = 0;
    EXPECT_EQ(0, TR_ReadHeaderLine("Other", key, value, fp, &counter, 0));
    EXPECT_EQ(0, counter);
    EXPECT_EQ(1, TR_ReadHeaderLine("First", key, value, fp, &counter, 1));
    EXPECT_STREQ("First", key);
    EXPECT_STREQ("line", value);
    EXPECT_EQ(1, counter);
    EXPECT_EQ(1, TR_ReadHeaderLine("Second", key, value, fp, &counter, 1));
    EXPECT_STREQ("", value);
    EXPECT_EQ(0, TR_ReadHeaderLine("Third", key, value, fp, &counter, 0));  // the last, empty line
    EXPECT_EQ(0, TR_ReadHeaderLine("Third", key, value, fp, &counter, 0));
    EXPECT_EQ(2, counter);
    std::fclose(fp);
}

// A key longer than the buffer must neither match nor write past it; the 'Z' bytes placed after
// TR_HEADER_BUFFER have to survive the call.
TEST_F(Parse, HeaderWordTooLongForTheKeywordBufferNeverMatches)
{
    std::string word(600, 'K');
    writeFile(path, word + " value\n");
    FILE *fp = std::fopen(path.c_str(), "r");
    ASSERT_NE(nullptr, fp);
    // The key buffer, followed by bytes that must stay untouched.
    char key[TR_HEADER_BUFFER + 200], value[TR_HEADER_BUFFER];
    std::memset(key, 'Z', sizeof key);
    int counter = 0;
    EXPECT_EQ(0, TR_ReadHeaderLine(word.c_str(), key, value, fp, &counter, 0));
    EXPECT_EQ(0, counter);
    EXPECT_EQ(std::string(200, 'Z'), std::string(key + TR_HEADER_BUFFER, 200));
    std::fclose(fp);
}

// --- body lines -----------------------------------------------------------

// Lines that fail the whole parse without a message of their own.
TEST_F(Parse, SilentBodyFailures)
{
    // A failing body line with debug off makes the whole read return null without printing
    // anything, not even the invalid() line that header failures print. Unterminated strings fail
    // in every keyword, and Prefix, Env and Alias are refused as body lines.
    for (const char *body : {
             "Copy \"a\" \"b\" 1 0644 0 0\n",                  // no package yet
             "Package \"p\" \"d\"\nFrobnicate \"x\"\n",        // no keyword
             "Package \"p\" \"d\"\ncopy \"a\"\n",              // keywords are case-sensitive
             "Package \"p\" \"d\"\nPrefix \"x\"\n",
             "Package \"p\" \"d\"\nEnv \"x\"\n",
             "Package \"p\" \"d\"\nAlias \"x\"\n",
             "Package \"p \"d\"\n x\"",                       // unterminated description
             "Package \"p\n",
             "Package \"p\" \"d\"\nCopy \"a\n",
             "Package \"p\" \"d\"\nCopyZ \"a\n",
             "Package \"p\" \"d\"\nUntar \"a.tar\n",
             "Package \"p\" \"d\"\nUntar2 \"<RootDest>\n",
             "Package \"p\" \"d\"\nUntarZ2 \"t\" \"a.tar\n",
             "Package \"p\" \"d\"\nMkdir \"d\n",
             "Package \"p\" \"d\"\nHardLink \"d\" \"t\" \"n\n",
             "Package \"p\" \"d\"\nSoftLink \"d\" \"t\n",
             "Package \"p\" \"d\"\nFunction \"f\" \"m.so\" \"arg\n",
             "Package \"p\" \"d\"\nShortcut \"1\" \"2\" \"3\n",
             "Package \"p\" \"d\"\nRegData \"r\" \"k\" \"n\" \"v\n",
             "Package \"p\" \"d\"\nSelfReg \"f\n",
             "Suite \"s\n",
         }) {
        EXPECT_EQ(nullptr, parse(body)) << body;
        EXPECT_EQ("", out + err) << body;
    }
}

TEST_F(Parse, CommentsAndBlankLines)
{
    // Blank lines, whitespace-only and CR-only lines, and comments are skipped anywhere in the
    // body, and leading whitespace before a keyword is allowed.
    ASSERT_NE(nullptr, parse("\n   \n\t# comment\n# Copy \"x\"\n  \r\nPackage \"p\" \"d\"\n"
                             "\t  Mkdir \"d\" 0755\n"));
    ASSERT_NE(nullptr, firstOper());
    EXPECT_EQ(TR_OPER_MKDIR, firstOper()->iType);
}

TEST_F(Parse, Copy)
{
    // Copy fields in order: source, optional target, size, mode and two extra numbers.
    struct Case {
        const char *line;
        const char *source;
        const char *dest;
        int size, mode, extra1, extra2;
    } cases[] = {
        {"Copy \"bin/tool\" \"bin/t\" 20480 0755 1 2", "bin/tool", "bin/t", 20480, 0755, 1, 2},
        {"Copy \"bin/tool\" 20480 0755", "bin/tool", nullptr, 20480, 0755, 0, 0},
        {"Copy \"src\" \"\" 0 0644 0 0", "src", nullptr, 1, 0644, 0, 0},
        {"Copy \"src\"", "src", nullptr, 1, 0, 0, 0},
        {"Copy \"src\" \"unterminated 12 0644", "src", nullptr, 12, 0644, 0, 0},
        // A string later on the line is the target, wherever it stands.
        {"Copy \"src\" 20480 0755 \"late\"", "src", "late", 1, 0, 0, 0},
        {"CopyZ \"a.bz2\" \"b\" 300 0600", "a.bz2", "b", 300, 0600, 0, 0},
    };
    for (const Case &c : cases) {
        ASSERT_NE(nullptr, parse(std::string("Package \"p\" \"d\"\n") + c.line + "\n")) << c.line;
        TR_InstOper *op = firstOper();
        ASSERT_NE(nullptr, op);
        // The expected type comes from the keyword at the start of the line, so both Copy and
        // CopyZ cases share one table.
        EXPECT_EQ(std::string(c.line).rfind("CopyZ", 0) == 0 ? TR_OPER_COPYZ : TR_OPER_COPY, op->iType);
        EXPECT_EQ(c.source, text(op->uOper.trCopy.pSource)) << c.line;
        EXPECT_EQ(text(c.dest), text(op->uOper.trCopy.pDestFile)) << c.line;
        EXPECT_EQ(c.size, op->iSize) << c.line;
        EXPECT_EQ(c.mode, op->uOper.trCopy.iMode) << c.line;
        EXPECT_EQ(c.extra1, op->uOper.trCopy.iExtra1) << c.line;
        EXPECT_EQ(c.extra2, op->uOper.trCopy.iExtra2) << c.line;
    }
}

// Lists tar entries as "[name]:size" separated by blanks, for example "[lib/a.so]:51200
// [lib/b.so]:51200", so a whole entry list compares as one string.
std::string entries(const TR_InstTar &tar)
{
    std::string s;
    for (int i = 0; i < tar.iCount; ++i)
        s += std::string(i ? " " : "") + "[" + tar.ppFiles[i] + "]:" + std::to_string(tar.piSizes[i]);
    return s;
}

TEST_F(Parse, UntarFamily)
{
    struct Case {
        const char *line;
        int type;
        const char *target;
        const char *archive;
        int size;
        const char *entries;
    } cases[] = {
        {"Untar \"core.tar\" 102400 \"lib/a.so\" 51200 \"lib/b.so\" 51200", TR_OPER_UNTAR, nullptr,
         "core.tar", 102400, "[lib/a.so]:51200 [lib/b.so]:51200"},
        {"Untar \"a.tar\" 0", TR_OPER_UNTAR, nullptr, "a.tar", 0, ""},
        {"Untar \"a.tar\"", TR_OPER_UNTAR, nullptr, "a.tar", 0, ""},
        {"UntarZ \"a.tbz\" 10 \"x\" 0 \"y\"", TR_OPER_UNTARZ, nullptr, "a.tbz", 10, "[x]:1 [y]:1"},
        // Any text after a size starts an entry, blanks alone included.
        {"Untar \"a.tar\" 5 \"x\" 3 ", TR_OPER_UNTAR, nullptr, "a.tar", 5, "[x]:3 []:1"},
        {"Untar2 \"<RootDest>\" \"b.tar\" 7 \"e\" 9", TR_OPER_UNTAR2, "<RootDest>", "b.tar", 7, "[e]:9"},
        {"UntarZ2 \"<CommonDest>\" \"c.tbz\" 0", TR_OPER_UNTARZ2, "<CommonDest>", "c.tbz", 0, ""},
        {"UntarZ2 \"opt/x\" \"c.tbz\" 1 \"a\\nb\" 2", TR_OPER_UNTARZ2, "opt/x", "c.tbz", 1, "[a\nb]:2"},
    };
    for (const Case &c : cases) {
        ASSERT_NE(nullptr, parse(std::string("Package \"p\" \"d\"\n") + c.line + "\n")) << c.line;
        TR_InstOper *op = firstOper();
        ASSERT_NE(nullptr, op);
        EXPECT_EQ(c.type, op->iType) << c.line;
        EXPECT_EQ(text(c.target), text(op->uOper.trUntar.pTargetDir)) << c.line;
        EXPECT_EQ(c.archive, text(op->uOper.trUntar.trTar.pTarFile)) << c.line;
        EXPECT_EQ(c.size, op->iSize) << c.line;
        EXPECT_EQ(c.entries, entries(op->uOper.trUntar.trTar)) << c.line;
    }
}

// 250 name and size pairs, entry i having size i+1, so the last one checks both that the arrays
// grew past a hundred and that names and sizes still line up (250 at index 249).
TEST_F(Parse, UntarEntryListsGrowPastAHundred)
{
    std::string line = "Untar \"big.tar\" 1";
    for (int i = 0; i < 250; ++i)
        line += " \"e" + std::to_string(i) + "\" " + std::to_string(i + 1);
    ASSERT_NE(nullptr, parse("Package \"p\" \"d\"\n" + line + "\n"));
    const TR_InstTar &tar = firstOper()->uOper.trUntar.trTar;
    ASSERT_EQ(250, tar.iCount);
    EXPECT_STREQ("e0", tar.ppFiles[0]);
    EXPECT_STREQ("e249", tar.ppFiles[249]);
    EXPECT_EQ(250, tar.piSizes[249]);
}

TEST_F(Parse, UnterminatedTarEntry)
{
    // Unlike the other unterminated strings, a broken tar entry prints its own message on standard
    // error; standard output stays empty, and the whole read still fails.
    EXPECT_EQ(nullptr, parse("Package \"p\" \"d\"\nUntar \"a.tar\" 1 \"ok\" 2 \"open 3\n"));
    EXPECT_EQ("Error: invalid tar line\n", err);
    EXPECT_EQ("", out);
}

TEST_F(Parse, OtherOperations)
{
    // Makes valid_actions.so available under SetupFiles, since a Function line's module is loaded
    // and checked at the end of the read.
    linkModules(dir.path(), {"valid_actions"});
    ASSERT_NE(nullptr, parse("Package \"p\" \"d\"\n"
                             "Mkdir \"bin\" 0755 3 4\n"
                             "Mkdir \"d\" 0x10 5\n"
                             "HardLink \"bin\" \"tool\" \"tool-h\"\n"
                             "SoftLink \"bin\" \"tool\" \"tool-1\"\n"
                             "Function \"customSize\" \"valid_actions.so\" \"quiet\"\n"
                             "Shortcut \"1\" \"2\" \"3\" \"4\"\n"
                             "Shortcut \"1\" \"2\" \"3\"\n"
                             "Shortcut \"1\" \"2\" \"3\" \"open\n"
                             "RegData \"HKLM\" \"Soft\\\\Key\" \"Path\" \"%d/bin\"\n"
                             "SelfReg \"bin/x.dll\"\n"
                             "ConfigEnd\n"));
    std::vector<TR_InstOper *> ops;
    for (TR_InstOper *op = firstOper(); op; op = op->pNext)
        ops.push_back(op);
    // Eleven lines give ten operations: ConfigEnd outside a section adds none, and the tail
    // pointer must end on the last one added.
    ASSERT_EQ(10u, ops.size());
    EXPECT_EQ(ops[9], setup->pPackageTail->pPackage->pOperTail);
    // None of these lines carries a size, and each one's size is 1.
    for (TR_InstOper *op : ops)
        EXPECT_EQ(1, op->iSize) << op->iType;

    const TR_InstMkdirOper &mk = ops[0]->uOper.trMkdir;
    EXPECT_EQ(TR_OPER_MKDIR, ops[0]->iType);
    EXPECT_EQ("bin", text(mk.pDir));
    EXPECT_EQ(0755, mk.iMode);
    EXPECT_EQ(3, mk.iExtra1);
    EXPECT_EQ(4, mk.iExtra2);
    // 0x10 is 16, and the next field starts at the x.
    EXPECT_EQ(16, ops[1]->uOper.trMkdir.iMode);
    EXPECT_EQ(10, ops[1]->uOper.trMkdir.iExtra1);
    EXPECT_EQ(5, ops[1]->uOper.trMkdir.iExtra2);

    EXPECT_EQ(TR_OPER_HARDLINK, ops[2]->iType);
    EXPECT_EQ(1, ops[2]->uOper.trLink.iHard);
    EXPECT_EQ("tool-h", text(ops[2]->uOper.trLink.pLinkName));
    EXPECT_EQ(TR_OPER_SOFTLINK, ops[3]->iType);
    EXPECT_EQ(0, ops[3]->uOper.trLink.iHard);
    EXPECT_EQ("bin", text(ops[3]->uOper.trLink.pDir));
    EXPECT_EQ("tool", text(ops[3]->uOper.trLink.pLinkTarget));

    const TR_InstFunctionOper &fn = ops[4]->uOper.trFunction;
    EXPECT_EQ(TR_OPER_FUNCTION, ops[4]->iType);
    EXPECT_EQ("customSize", text(fn.pFunction));
    EXPECT_EQ("valid_actions.so", text(fn.pModule));
    EXPECT_EQ("quiet", text(fn.pArgument));
    // The module was only checked during the read; no handle or function pointer is kept in the
    // record.
    EXPECT_EQ(nullptr, fn.pHandle);
    EXPECT_EQ(nullptr, fn.pfnFunction);

    EXPECT_EQ("4", text(ops[5]->uOper.trShortcut.pArg4));
    // A missing fourth argument is stored as an empty string, but an unterminated one leaves the
    // field null while the three before it are kept.
    EXPECT_EQ("", text(ops[6]->uOper.trShortcut.pArg4));        // missing: empty
    EXPECT_EQ("<null>", text(ops[7]->uOper.trShortcut.pArg4));  // unterminated: unset
    EXPECT_EQ("3", text(ops[7]->uOper.trShortcut.pArg3));

    const TR_InstRegDataOper &reg = ops[8]->uOper.trRegData;
    EXPECT_EQ("HKLM", text(reg.pRootKey));
    // A backslash that is not followed by n stays as written, so both backslashes of "Soft\\Key"
    // in the file are kept.
    EXPECT_EQ("Soft\\\\Key", text(reg.pKeyName));
    EXPECT_EQ("Path", text(reg.pKeyValue));
    EXPECT_EQ("%d/bin", text(reg.pValue));
    EXPECT_EQ("bin/x.dll", text(ops[9]->uOper.trSelfReg.pFile));
    EXPECT_EQ(0, TR_instParsingConfiguration);  // ConfigEnd outside a section
}

TEST_F(Parse, OperationsAttachToTheLastPackage)
{
    // Operations always join the most recent Package line, and a repeated package name creates a
    // new package rather than reusing the first.
    ASSERT_NE(nullptr, parse("Package \"a\" \"first\"\nMkdir \"x\"\nPackage \"b\" \"second\"\n"
                             "SelfReg \"y\"\nSelfReg \"z\"\nPackage \"a\" \"again\"\n"));
    TR_InstPackageNode *n = setup->pPackageList;
    ASSERT_TRUE(n && n->pNext && n->pNext->pNext);
    EXPECT_EQ("first", text(n->pPackage->pDescription));
    EXPECT_EQ(1, n->pPackage->pOperList == n->pPackage->pOperTail);
    EXPECT_EQ("z", text(n->pNext->pPackage->pOperTail->uOper.trSelfReg.pFile));
    EXPECT_EQ(nullptr, n->pNext->pNext->pPackage->pOperList);
    EXPECT_EQ(n->pNext->pNext, setup->pPackageTail);
    // A name lookup returns the first package with that name, not the last.
    EXPECT_EQ(n->pPackage, TR_instGetPackageFromName(setup, "a"));  // the first of the name
}

TEST_F(Parse, SuiteLines)
{
    // After its name, a Suite line lists package names and the flag words Vital and Hidden. A word
    // that names an existing package is listed as a package, which is why "Hidden" here does not
    // set the flag.
    ASSERT_NE(nullptr, parse("Package \"core\" \"\"\nPackage \"docs\" \"\"\nPackage \"Hidden\" \"\"\n"
                             "Suite \"Base\" core Hidden Vital\n"
                             "Suite \"Quoted\" \"core\" \"docs\" core\n"
                             "Suite \"Flags\" Vital\n"
                             "Suite \"Empty\"\n"));
    EXPECT_EQ("", err);
    auto names = [](const TR_InstSuiteList *s) {
        std::string n;
        for (TR_InstPackageNode *p = s->pPackageList; p; p = p->pNext)
            n += std::string(n.empty() ? "" : ",") + p->pPackage->pName;
        return n;
    };
    TR_InstSuiteList *base = TR_instGetSuiteFromName(setup, "Base");
    ASSERT_NE(nullptr, base);
    // A package named Hidden is listed rather than setting the flag.
    EXPECT_EQ("core,Hidden", names(base));
    EXPECT_EQ(0, base->iHidden);
    EXPECT_EQ(1, base->iVital);
    TR_InstSuiteList *quoted = base->pNext;
    EXPECT_EQ("core,docs,core", names(quoted));
    // Suite nodes point at the package record itself, so two suites listing "core" share one
    // package.
    EXPECT_EQ(quoted->pPackageList->pPackage, base->pPackageList->pPackage);  // shared
    EXPECT_EQ(1, TR_instGetSuiteFromName(setup, "Flags")->iVital);
    EXPECT_EQ(0, TR_instGetSuiteFromName(setup, "Flags")->iHidden);
    TR_InstSuiteList *empty = TR_instGetSuiteFromName(setup, "Empty");
    EXPECT_EQ(nullptr, empty->pPackageList);
    EXPECT_EQ(empty, setup->pSuiteTail);
    EXPECT_EQ(nullptr, empty->pNext);

    // Without a package called Hidden, the same word sets the flag.
    ASSERT_NE(nullptr, parse("Package \"core\" \"\"\nSuite \"S\" core Hidden\n"));
    EXPECT_EQ(1, setup->pSuiteList->iHidden);
}

TEST_F(Parse, SuiteNamingAnUnknownOrLaterPackage)
{
    // Packages must be declared above the suite that names them, and flag words match case, so
    // "hidden" is looked up as a package.
    EXPECT_EQ(nullptr, parse("Suite \"Base\" late\nPackage \"late\" \"\"\n"));
    EXPECT_EQ("Error: there is no package named 'late'\n", err);
    EXPECT_EQ(nullptr, parse("Package \"core\" \"\"\nSuite \"Base\" core hidden\n"));
    EXPECT_EQ("Error: there is no package named 'hidden'\n", err);
}

// --- configuration section ------------------------------------------------

const char kSuites[] = "Package \"core\" \"\"\nPackage \"docs\" \"\"\n"
                       "Suite \"Base\" core\nSuite \"Manuals\" docs\n";

// Config lines read: id, kind, title, description, icon. A MainDlg then lists child ids; a CusDlg
// lists a selection value and then child ids; a Suite config names a suite and holds a selection
// value. Unused child slots are 0, and ConfigEnd clears the section flag.
TEST_F(Parse, ConfigurationLines)
{
    ASSERT_NE(nullptr, parse(std::string(kSuites) +
                             "ConfigBegin\n"
                             "1 MainDlg \"Setup\" \"Choose\\nan installation\" \"\" 2 3\n"
                             "2 CusDlg \"Custom\" \"Pick\" \"icons.so,custom_xpm\" 1 10 11\n"
                             "3 CusDlg \"Typical\" \"Program\" \"\" 7 10\n"
                             "10 Suite \"Base\" \"Program files\" \"\" 1\n"
                             "11 Suite \"Manuals\" \"Docs\" \"i.so,m\" 0\n"
                             "ConfigEnd\n"));
    EXPECT_EQ("", out + err);
    EXPECT_EQ(0, TR_instParsingConfiguration);
    TR_InstConfigList *main = TR_instGetConfigFromId(setup, 1);
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(TR_CONFIG_MAINDLG, main->iType);
    EXPECT_EQ("Setup", text(main->pKindData.pDlgData->pTitle));
    EXPECT_EQ("Choose\nan installation", text(main->pKindData.pDlgData->pDescription));
    EXPECT_EQ(nullptr, main->pIcon);
    EXPECT_EQ(2, main->pKindData.pDlgData->iChildIds[0]);
    EXPECT_EQ(3, main->pKindData.pDlgData->iChildIds[1]);
    EXPECT_EQ(0, main->pKindData.pDlgData->iChildIds[2]);
    EXPECT_EQ(0, main->trSelected);

    TR_InstConfigList *custom = main->pNext;
    EXPECT_EQ(TR_CONFIG_CUSDLG, custom->iType);
    EXPECT_EQ("icons.so", text(custom->pIcon->pLibrary));
    EXPECT_EQ("custom_xpm", text(custom->pIcon->pSymbol));
    EXPECT_EQ(1, custom->trSelected);
    EXPECT_EQ(0, custom->trInstalled);
    EXPECT_EQ(10, custom->pKindData.pDlgData->iChildIds[0]);
    EXPECT_EQ(11, custom->pKindData.pDlgData->iChildIds[1]);
    // The selection value is stored as given: 7 is not clamped to 0 or 1.
    EXPECT_EQ(7, TR_instGetConfigFromId(setup, 3)->trSelected);  // stored unchanged

    TR_InstConfigList *base = TR_instGetConfigFromId(setup, 10);
    EXPECT_EQ(TR_CONFIG_SUITE, base->iType);
    EXPECT_EQ(TR_instGetSuiteFromName(setup, "Base"), base->pKindData.pSuiteData->pSuite);
    EXPECT_EQ("Program files", text(base->pKindData.pSuiteData->pDescription));
    EXPECT_EQ(1, base->trSelected);
    TR_InstConfigList *manuals = base->pNext;
    EXPECT_EQ("m", text(manuals->pIcon->pSymbol));
    EXPECT_EQ(0, manuals->trSelected);
    EXPECT_EQ(nullptr, manuals->pNext);
}

TEST_F(Parse, ChildIds)
{
    std::string many;
    // Ids 6 to 305 are 300 children, more than a custom dialog can keep.
    for (int id = 6; id < 306; ++id)
        many += " " + std::to_string(id);
    ASSERT_NE(nullptr, parse("ConfigBegin\n"
                             "5 CusDlg \"c\" \"d\" \"\" 1 6 3 7\n"
                             "1 MainDlg \"m\" \"d\" \"\" 2 3 4 5 6\n"
                             "4 CusDlg \"all\" \"d\" \"\" 1" + many + "\n"
                             "8 MainDlg \"none\" \"d\" \"\"\n"
                             "9 CusDlg \"zero\" \"d\" \"\" 1 10 0 11\n"));
    // Not greater than the own id: reported, not kept, the list ends.
    EXPECT_EQ("Error: config id 3 must be greater than 5\n", err);
    // Config 5's child 3 is not greater than 5, so it is reported and the list ends there: 6 is
    // kept and 7 is lost.
    const int *five = TR_instGetConfigFromId(setup, 5)->pKindData.pDlgData->iChildIds;
    EXPECT_EQ(6, five[0]);
    EXPECT_EQ(0, five[1]);
    const int *main = TR_instGetConfigFromId(setup, 1)->pKindData.pDlgData->iChildIds;
    EXPECT_EQ(2, main[0]);
    // A main dialog keeps at most four children: 2, 3, 4 and 5, and the 6 is dropped without a
    // message.
    EXPECT_EQ(5, main[3]);  // four kept, the fifth ignored
    const int *all = TR_instGetConfigFromId(setup, 4)->pKindData.pDlgData->iChildIds;
    EXPECT_EQ(6, all[0]);
    // The 256 slots fill with 6 to 261 (6 + 255) and the remaining 44 ids are dropped; no slot is
    // left for a 0 terminator.
    EXPECT_EQ(261, all[255]);  // 256 slots, no terminator
    EXPECT_EQ(0, TR_instGetConfigFromId(setup, 8)->pKindData.pDlgData->iChildIds[0]);
    // A 0 child ends the list like a terminator, so 11 after it is not kept.
    const int *zero = TR_instGetConfigFromId(setup, 9)->pKindData.pDlgData->iChildIds;
    EXPECT_EQ(10, zero[0]);
    EXPECT_EQ(0, zero[1]);
    // A file ending inside a section is still accepted, but leaves the global flag set.
    EXPECT_EQ(1, TR_instParsingConfiguration);  // the file ended inside the section
}

TEST_F(Parse, PreviousConfigurationPresets)
{
    ASSERT_NE(nullptr, parse(std::string(kSuites) +
                             "ConfigBegin\n"
                             "1 MainDlg \"m\" \"\" \"\"\n"
                             "2 CusDlg \"a\" \"\" \"\" 1\n"
                             "3 CusDlg \"b\" \"\" \"\" 1\n"
                             "4 MainDlg \"m2\" \"\" \"\"\n"
                             "10 Suite \"Base\" \"\" \"\" 1\n"
                             "11 Suite \"Base\" \"\" \"\" 1\n"
                             "ConfigEnd\n"));
    // The list head, or the last custom dialog before the line just above.
    struct {
        int id, previous;
    } expected[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {10, 3}, {11, 3}};
    // pPrevious is compared by id, with 0 standing for no link.
    for (auto e : expected) {
        TR_InstConfigList *c = TR_instGetConfigFromId(setup, e.id);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(e.previous, c->pPrevious ? c->pPrevious->iId : 0) << "config " << e.id;
    }

    // The same lines given one by one, outside a parse.
    TR_instCDinst *record = newSetup();
    // The suite must exist before a Suite config names it; the lines are passed as writable
    // character arrays.
    char suite[] = "Suite \"Base\"";
    ASSERT_EQ(0, AddLineToCDinst(suite, record));
    for (std::string line : {"1 MainDlg \"m\" \"\" \"\"", "2 CusDlg \"a\" \"\" \"\" 1",
                             "3 CusDlg \"b\" \"\" \"\" 1", "4 MainDlg \"m2\" \"\" \"\"",
                             "10 Suite \"Base\" \"\" \"\" 1", "11 Suite \"Base\" \"\" \"\" 1"})
        ASSERT_EQ(0, AddLineToConfig(&line[0], record)) << line;
    for (auto e : expected) {
        TR_InstConfigList *c = TR_instGetConfigFromId(record, e.id);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(e.previous, c->pPrevious ? c->pPrevious->iId : 0) << "config " << e.id;
    }
    TR_instFreeCDinst(record);
}

TEST_F(Parse, ConfigurationFailures)
{
    struct Case {
        std::string lines;
        std::string err;
    } cases[] = {
        {"Suite \"Base\" core", "Error: invalid configuration line: Suite \"Base\" core\n"},
        {"Package \"p\" \"\"", "Error: invalid configuration line: Package \"p\" \"\"\n"},
        {"  Mkdir \"x\"", "Error: invalid configuration line:   Mkdir \"x\"\n"},
        {"4 Dialog \"t\" \"d\" \"\"", "Error: invalid configuration line: 4 Dialog \"t\" \"d\" \"\"\n"},
        {"4 \"t\" \"d\" \"\"", "Error: invalid configuration line: 4 \"t\" \"d\" \"\"\n"},
        {"4 Suite \"Nope\" \"d\" \"\" 1", "Error: invalid suite name 'Nope'\n"},
        {"0 MainDlg \"t\" \"d\" \"\"", ""},
        {"MainDlg \"t\" \"d\" \"\"", ""},
        {"4 MainDlg \"t \"d\" \"\"", ""},
        {"4 CusDlg \"t\" \"d", ""},
        {"4 CusDlg \"t\" \"d\" \"nocomma\" 1", ""},
        {"4 CusDlg \"t\" \"d\" \"open,", ""},
        {"4 Suite \"Base", ""},
        {"4 Suite \"Base\" \"d", ""},
        {"4 Suite \"Base\" \"d\" \"x\" 1", ""},
    };
    for (const Case &c : cases) {
        // A failed line leaves the global section flag set, so each case resets it before its
        // read.
        TR_instParsingConfiguration = 0;
        EXPECT_EQ(nullptr, parse(std::string(kSuites) + "ConfigBegin\n" + c.lines + "\n")) << c.lines;
        EXPECT_EQ(c.err, err) << c.lines;
    }
}

TEST_F(Parse, SectionsMayOpenAndCloseRepeatedly)
{
    // Text after ConfigBegin is ignored. Sections may open and close several times with body lines
    // in between, config lines from all of them join one list, and the last section may be left
    // open.
    ASSERT_NE(nullptr, parse("ConfigBegin ignored rest\nConfigEnd\nPackage \"core\" \"\"\n"
                             "Suite \"Base\" core\nConfigBegin\n1 MainDlg \"m\" \"\" \"\" 2\n"
                             "ConfigEnd\nPackage \"late\" \"\"\nConfigBegin\n"
                             "2 Suite \"Base\" \"\" \"\" 1\n"));
    EXPECT_EQ(2, setup->pConfigList->pNext->iId);
    EXPECT_EQ("late", text(setup->pPackageTail->pPackage->pName));
}

TEST_F(Parse, SectionStateIsNotResetBetweenReads)
{
    // Set before the read, the flag makes even the first body line be read as a config line.
    TR_instParsingConfiguration = 1;
    EXPECT_EQ(nullptr, parse("Package \"p\" \"\"\n"));
    EXPECT_EQ("Error: invalid configuration line: Package \"p\" \"\"\n", err);
}

// --- the configuration tree -----------------------------------------------

// A walk from a main dialog goes on to the configuration after it in the
// list; one that can come back that way never ends.
TEST_F(Parse, ConfigurationTreesThatAWalkCouldNeverLeaveAreRefused)
{
    struct Case {
        const char *what;
        std::string lines;
        std::string err;  // "" for an accepted tree
    } cases[] = {
        {"a main dialog before the custom dialog that lists it",
         "4 MainDlg \"m\" \"\" \"\"\n3 CusDlg \"t\" \"\" \"\" 1 4 10\n10 Suite \"Base\" \"\" \"\" 1\n",
         "Error: config 4 leads back to itself\n"},
        {"through a row of main dialogs",
         "5 MainDlg \"m\" \"\" \"\"\n6 MainDlg \"n\" \"\" \"\"\n3 CusDlg \"t\" \"\" \"\" 1 7 5\n"
         "7 Suite \"Base\" \"\" \"\" 1\n",
         "Error: config 5 leads back to itself\n"},
        {"through a second configuration of the same id",
         "5 CusDlg \"a\" \"\" \"\" 1 6\n6 MainDlg \"m\" \"\" \"\"\n5 CusDlg \"b\" \"\" \"\" 1 6\n",
         "Error: config 6 leads back to itself\n"},
        {"a main dialog before a custom dialog that does not list it",
         "4 MainDlg \"m\" \"\" \"\"\n3 CusDlg \"t\" \"\" \"\" 1 10\n10 Suite \"Base\" \"\" \"\" 1\n", ""},
        {"one configuration on several paths",
         "1 MainDlg \"m\" \"\" \"\" 2 3\n2 CusDlg \"a\" \"\" \"\" 1 3 4 10\n3 CusDlg \"b\" \"\" \"\" 1 4 10\n"
         "4 CusDlg \"c\" \"\" \"\" 1 10 10\n10 Suite \"Base\" \"\" \"\" 1\n", ""},
    };
    for (const Case &c : cases) {
        // Reset because a refused tree leaves the section open when the read stops at ConfigEnd.
        TR_instParsingConfiguration = 0;
        TR_instCDinst *record = parse(std::string(kSuites) + "ConfigBegin\n" + c.lines + "ConfigEnd\n");
        EXPECT_EQ(c.err.empty(), record != nullptr) << c.what;
        EXPECT_EQ(c.err, err) << c.what;
    }
}

// Custom dialogs 10, 11, ... each listing the next, the last one a suite
// configuration: a tree `levels` configurations deep below config 3.
std::string chain(int levels)
{
    // Worked example: chain(4) gives 3 listing 10, 10 listing 11, and 11 a Suite config for the
    // package-less "Empty": four levels counting config 3.
    std::string lines = "3 CusDlg \"top\" \"\" \"\" 1 10\n";
    for (int id = 10; id < 10 + levels - 2; ++id)
        lines += std::to_string(id) + " CusDlg \"c\" \"\" \"\" 1 " + std::to_string(id + 1) + "\n";
    return lines + std::to_string(10 + levels - 2) + " Suite \"Empty\" \"\" \"\" 1\n";
}

// Config 3 with a walk of exactly `size` configurations: custom dialogs that
// each list the next one twice (walks of 3, 7, 15, ... configurations) down
// to a suite configuration without packages (1), config 3 listing as many
// of them as make up the size.
std::string walkOfSize(unsigned long long size)
{
    const int levels = 18;  // a walk of 2^19 - 1: the largest below the limit
    // walk[j] is the walk size of a dialog at level j: 1 for the suite config, then 2*walk[j-1] +
    // 1, which is 3, 7, 15 and so on up to walk[18] = 524287.
    std::vector<unsigned long long> walk(levels + 1, 1);
    for (int j = 1; j <= levels; ++j)
        walk[j] = 2 * walk[j - 1] + 1;
    // Level j gets id 10 + 18 - j, so the suite config is 28 and each dialog lists a larger id
    // than its own, as the child rule requires.
    auto id = [&](int j) { return std::to_string(10 + levels - j); };
    std::string top = "3 CusDlg \"top\" \"\" \"\" 1";
    // Config 3 counts 1; the rest is split greedily into walk sizes, largest first and each as
    // often as it fits. For example, size 5 leaves 4, which is 3 + 1, so config 3 lists the
    // level-1 dialog and the suite config.
    unsigned long long rest = size - 1;
    for (int j = levels; j >= 0; --j)
        for (; walk[j] <= rest; rest -= walk[j])
            top += " " + id(j);
    std::string lines = top + "\n";
    for (int j = levels; j >= 1; --j)
        lines += id(j) + " CusDlg \"c\" \"\" \"\" 1 " + id(j - 1) + " " + id(j - 1) + "\n";
    return lines + id(0) + " Suite \"Empty\" \"\" \"\" 1\n";
}

// A custom dialog listing `times` times a suite of 3999 package nodes.
std::string sharedSuite(int times)
{
    // With the 3999-node suite defined in the test below, each listing of config 10 adds 1 + 3999
    // to the walk.
    std::string lines = "3 CusDlg \"top\" \"\" \"\" 1";
    for (int i = 0; i < times; ++i)
        lines += " 10";
    return lines + "\n10 Suite \"Big\" \"\" \"\" 1\n";
}

// The walks recurse once per level and visit a configuration once per path:
// trees beyond the limits are refused, those at them accepted.
TEST_F(Parse, ConfigurationTreesBeyondTheLimitsAreRefused)
{
    // Every node names the same package; what counts against the limit is the number of nodes, not
    // the number of distinct packages.
    std::string bigSuite = "Suite \"Big\"";
    for (int i = 0; i < 3999; ++i)
        bigSuite += " core";
    const std::string deep = "Error: config 3 opens a tree deeper than 1000 levels\n";
    const std::string large =
        "Error: config 3 leads to more than 1000000 configurations and packages, counted once per path\n";
    struct Case {
        const char *what;
        std::string lines;
        std::string err;
    } cases[] = {
        {"1000 levels", chain(TR_CONFIG_MAX_DEPTH), ""},
        {"1001 levels", chain(TR_CONFIG_MAX_DEPTH + 1), deep},
        {"a walk of 1000000", walkOfSize(TR_CONFIG_MAX_WALK), ""},
        {"a walk of 1000001", walkOfSize(TR_CONFIG_MAX_WALK + 1ULL), large},
        // 1 + 249 * (1 + 3999) and 1 + 250 * (1 + 3999): package nodes count.
        {"a suite's packages on 249 paths", sharedSuite(249), ""},
        {"a suite's packages on 250 paths", sharedSuite(250), large},
    };
    for (const Case &c : cases) {
        TR_instParsingConfiguration = 0;
        // "Empty" is declared without packages, so its suite config counts as 1 in walkOfSize and
        // chain.
        TR_instCDinst *record = parse(std::string(kSuites) + "Suite \"Empty\"\n" + bigSuite +
                                      "\nConfigBegin\n" + c.lines + "ConfigEnd\n");
        EXPECT_EQ(c.err.empty(), record != nullptr) << c.what;
        EXPECT_EQ(c.err, err) << c.what;
    }
}

// --- the sample description -----------------------------------------------

TEST_F(Parse, SampleDescription)
{
    linkModules(dir.path(), {"valid_actions"});
    // A whole description with an optional header, two packages, suites and a configuration
    // section must parse without printing anything.
    ASSERT_NE(nullptr, parse("HistoryFile example\n"
                             "Package \"core\" \"Program files\"\n"
                             "Mkdir \"bin\" 0755 0 0\n"
                             "Copy \"bin/tool\" \"bin/tool\" 20480 0755 0 0\n"
                             "Untar \"core.tar\" 102400 \"lib/a.so\" 51200 \"lib/b.so\" 51200\n"
                             "SoftLink \"bin\" \"tool\" \"tool-1\"\n"
                             "Package \"docs\" \"Manuals\"\n"
                             "Copy \"doc/manual.txt\" \"\" 4096 0644 0 0\n"
                             "Function \"customSize\" \"valid_actions.so\" \"quiet\"\n"
                             "Suite \"Base\" core Vital\n"
                             "Suite \"Manuals\" docs\n"
                             "ConfigBegin\n"
                             "1 MainDlg \"Setup\" \"Choose an installation\" \"\" 2 3\n"
                             "2 CusDlg \"Custom\" \"Pick the components\" \"icons.so,custom_xpm\" 1 10 11\n"
                             "3 CusDlg \"Typical\" \"The program alone\" \"\" 1 10\n"
                             "10 Suite \"Base\" \"Program files\" \"\" 1\n"
                             "11 Suite \"Manuals\" \"Documentation\" \"\" 0\n"
                             "ConfigEnd\n"));
    EXPECT_EQ("", out + err);
    EXPECT_EQ("example", text(setup->pHistoryFile));
    int count = 0;
    // Mkdir, Copy, Untar and SoftLink of "core": its Function line belongs to "docs", not to this
    // package.
    for (TR_InstOper *op = setup->pPackageList->pPackage->pOperList; op; op = op->pNext)
        ++count;
    EXPECT_EQ(4, count);
    EXPECT_EQ(1, TR_instGetSuiteFromName(setup, "Base")->iVital);
    TR_InstConfigList *typical = TR_instGetConfigFromId(setup, 3);
    ASSERT_NE(nullptr, typical);
    EXPECT_EQ("The program alone", text(typical->pKindData.pDlgData->pDescription));
    EXPECT_EQ(10, typical->pKindData.pDlgData->iChildIds[0]);
    EXPECT_EQ(0, typical->pKindData.pDlgData->iChildIds[1]);
    // The module was checked and unloaded again; nothing entered the module list.
    std::string module = dir / "SetupFiles/valid_actions.so";
    // RTLD_NOLOAD only reports a library that is already loaded, so null shows the check did not
    // leave the module in memory.
    EXPECT_EQ(nullptr, dlopen(module.c_str(), RTLD_LAZY | RTLD_NOLOAD));
}

// Every field as a C module reads it, against the description it came from.
TEST_F(Parse, ModuleReadsTheRecordsFieldByField)
{
    std::string medium = dir / "medium";
    ASSERT_EQ(0, mkdir(medium.c_str(), 0755));
    linkModules(medium, {"valid_walker"});
    std::string fixtures = TRINST_FIXTURE_SOURCE_DIR "/modules/";
    std::string description = readFile(fixtures + "valid_walker.dat");
    std::string dat = medium + "/cdinst.dat";
    // The description names its output file through the @OUT@ placeholder, filled in with a path
    // inside the scratch folder.
    writeFile(dat, replaceAll(description, "@OUT@", dir / "walk.out"));

    // The steps of the command-line run up to the sizes.
    CDInstPtr = setup = TR_instReadCDinst(dat.c_str(), nullptr);
    ASSERT_NE(nullptr, setup);
    // The record owns its strings, so the old value is freed before the replacement is set.
    std::free(setup->pInstallDirectory);
    setup->pInstallDirectory = strdup((dir / "dest").c_str());
    // The module's output file is compared after TR_instSetSizes returns, so everything it checks
    // is written during marking and sizing.
    TR_instMarkAllConfig(TR_instGetConfigFromId(setup, 3), 1);
    ASSERT_EQ(0, TR_instSetSizes(setup));

    std::string expected = readFile(fixtures + "valid_walker.expected");
    // The scratch folder's path is replaced by @DIR@ so the expected file does not depend on where
    // the folder was created.
    EXPECT_EQ(expected, replaceAll(readFile(dir / "walk.out"), dir.path(), "@DIR@"));
}

// --- progress and debug output --------------------------------------------

int progressCalls = 0;
void countProgress()
{
    ++progressCalls;
}

TEST_F(Parse, ProgressIsCalledOncePerBodyLine)
{
    progressCalls = 0;
    // Three body lines, one of them continued, and the empty line after the
    // last newline; header lines do not count.
    ASSERT_NE(nullptr, parseFile(std::string(kHeader) + "HistoryFile h\n# c\nPackage \"p\" \\\n\"d\"\n\n",
                                 countProgress));
    EXPECT_EQ(4, progressCalls);
}

TEST_F(Parse, DebugLineNumbers)
{
    setenv("TRINST_DEBUG", "", 1);
    EXPECT_EQ(nullptr, parse("Bogus\n"));
    EXPECT_EQ("Error at line 6\n", err);
    EXPECT_EQ("", out);

    // The number of the physical line on which the failing line ends.
    EXPECT_EQ(nullptr, parse("HistoryFile h\n# one\n\nPackage \"p\" \"d\"\nCopy \\\n \\\n \"x\n"));
    EXPECT_EQ("Error at line 12\n", err);

    // In the configuration section too, after its own message.
    EXPECT_EQ(nullptr, parse("ConfigBegin\nSuite \"x\"\n"));
    EXPECT_EQ("Error: invalid configuration line: Suite \"x\"\nError at line 7\n", err);

    // Header failures carry no number.
    EXPECT_EQ(nullptr, parseFile("SetupVersion 2\n"));
    EXPECT_EQ("", err);

    unsetenv("TRINST_DEBUG");
    EXPECT_EQ(nullptr, parse("Bogus\n"));
    EXPECT_EQ("", err);
}

TEST_F(Parse, DebugModeNamesTheFailingLine)
{
    // The debug flag names the function that refused the line and prints the line itself, here
    // without any line number.
    TR_instDebug = 1;
    EXPECT_EQ(nullptr, parse("Package \"p\" \"d\"\nEnv \"X\"\n"));
    EXPECT_EQ("Error: AddLineToCDinst\nLine=Env \"X\"\n", err);
    EXPECT_EQ(nullptr, parse("ConfigBegin\n0 MainDlg\n"));
    EXPECT_EQ("Error: AddLineToConfig\nLine=0 MainDlg\n", err);
}

// --- module validation ----------------------------------------------------

TEST_F(Parse, ModuleChecks)
{
    // Besides the valid module, three modules each lack or break one requirement the check
    // enforces: a version number, a version in range, or an initModule function.
    linkModules(dir.path(), {"valid_actions", "bad_noversion", "bad_version", "bad_noinit"});
    // A file with the right name but no shared-object content, so loading it fails where the other
    // modules load.
    writeFile(dir / "SetupFiles/broken.so", "not a shared object\n");
    std::string setupFiles = dir.path() + "/SetupFiles/";
    // Module failures go only to standard error, and the read returns null whenever anything was
    // printed.
    struct Case {
        const char *functions;  // Function lines below package "pkg"
        std::string err;
    } cases[] = {
        {"Function \"customSize\" \"valid_actions.so\" \"\"\n"
         "Function \"customLog\" \"valid_actions.so\" \"\"\n",
         ""},
        {"Function \"customAction\" \"bad_noversion.so\" \"\"\n",
         "Error: there is no version number in module\nModule: " + setupFiles +
             "bad_noversion.so\nPackage: pkg\n"},
        {"Function \"customAction\" \"bad_version.so\" \"\"\n",
         "Error: version number of module is invalid\nModule: " + setupFiles +
             "bad_version.so\nPackage: pkg\nCurrent version: 2.000000\nRequired version: 1.100000\n"},
        {"Function \"customAction\" \"bad_noinit.so\" \"\"\n",
         "Error: missing function in module\nModule: bad_noinit.so\nPackage: pkg\n"
         "Function: initModule\n"},
        {"Function \"noSuch\" \"valid_actions.so\" \"\"\n",
         "Error: missing function in module\nModule: valid_actions.so\nPackage: pkg\n"
         "Function: noSuch\n"},
        // The checks of one module go on after a failure, and so do the modules.
        {"Function \"noSuch\" \"bad_noversion.so\" \"\"\n"
         "Function \"customAction\" \"bad_noinit.so\" \"\"\n",
         "Error: there is no version number in module\nModule: " + setupFiles +
             "bad_noversion.so\nPackage: pkg\n"
             "Error: missing function in module\nModule: bad_noversion.so\nPackage: pkg\n"
             "Function: noSuch\n"
             "Error: missing function in module\nModule: bad_noinit.so\nPackage: pkg\n"
             "Function: initModule\n"},
        // A module that can't be loaded ends the checks.
        {"Function \"customSize\" \"broken.so\" \"\"\n"
         "Function \"customAction\" \"bad_version.so\" \"\"\n",
         "Error: unable to load " + setupFiles + "broken.so\n"},
        {"Function \"customSize\" \"missing.so\" \"\"\n",
         "Error: unable to load " + setupFiles + "missing.so\n"},
    };
    // Each case has its own package "pkg", so the messages can name it, and standard output must
    // stay empty even when the read fails.
    for (const Case &c : cases) {
        TR_instCDinst *result = parse(std::string("Package \"pkg\" \"\"\n") + c.functions);
        EXPECT_EQ(c.err.empty(), result != nullptr) << c.functions;
        EXPECT_EQ(c.err, err) << c.functions;
        EXPECT_EQ("", out) << c.functions;
    }
}

}  // namespace
