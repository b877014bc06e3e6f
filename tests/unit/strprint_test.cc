#include "strprint.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "test_util.h"

namespace {

struct Freer {
    void operator()(char *p) const { std::free(p); }
};
using Text = std::unique_ptr<char, Freer>;

// The formats are held in variables so that the compiler's printf checks,
// which know length modifiers that this formatter deliberately lacks, stay
// out of the way.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#pragma clang diagnostic ignored "-Wformat-security"
#endif
template <typename... Args>
std::string fmt(const char *format, Args... args)
{
    Text t(TR_instStrPrint(format, args...));
    return t ? std::string(t.get()) : std::string("<NULL>");
}

TEST(StrPrint, LiteralsAndPercent)
{
    const char *f100 = "100%%", *f50 = "50%", *f5p = "%5%", *plain = "no conversions", *empty = "";
    EXPECT_EQ(fmt(f100), "100%");
    EXPECT_EQ(fmt(f50), "50");
    EXPECT_EQ(fmt(f5p), "%");
    EXPECT_EQ(fmt(plain), "no conversions");
    EXPECT_EQ(fmt(empty), "");
    const char *trailing = "end%-5";  // flags and width after a final '%'
    EXPECT_EQ(fmt(trailing), "end");
    EXPECT_EQ(TR_instStrPrint(nullptr), nullptr);
}

TEST(StrPrint, NumericConversionsMatchTheCLibrary)
{
    EXPECT_EQ(fmt("%5.2f", 3.14159), " 3.14");
    EXPECT_EQ(fmt("%-4d|", 7), "7   |");
    EXPECT_EQ(fmt("%05d", 42), "00042");
    EXPECT_EQ(fmt("%x", 255), "ff");
    const struct {
        const char *format;
        int value;
    } ints[] = {{"%d", -12}, {"%i", 0}, {"%+d", 5}, {"% d", 5}, {"%#o", 8}, {"%u", -1},
                {"%#X", 48879}, {"%10.5d", 42}, {"%-+8i|", 3}};
    for (const auto &c : ints) {
        char expected[64];
        std::snprintf(expected, sizeof expected, c.format, c.value);
        EXPECT_EQ(fmt(c.format, c.value), expected) << c.format;
    }
    const struct {
        const char *format;
        double value;
    } doubles[] = {{"%e", 12345.678}, {"%E", -0.5}, {"%g", 1e-10}, {"%G", 1e20}, {"%#.3g", 2.0},
                   {"%12.4f", -2.5}, {"%f", 1e300}, {"%.999f", 1.0 / 3.0}};
    for (const auto &c : doubles) {
        char expected[2048];
        std::snprintf(expected, sizeof expected, c.format, c.value);
        EXPECT_EQ(fmt(c.format, c.value), expected) << c.format;
    }
}

TEST(StrPrint, CharactersAndTexts)
{
    EXPECT_EQ(fmt("[%3c]", 'z'), "[  z]");
    EXPECT_EQ(fmt("[%-3c]", 'z'), "[z  ]");
    EXPECT_EQ(fmt("[%.5c]", 'z'), "[z]");  // precision ignored
    EXPECT_EQ(fmt("[%c]", 0), "[]");       // a zero character adds nothing
    EXPECT_EQ(fmt("%s", static_cast<const char *>(nullptr)), "(null)");
    EXPECT_EQ(fmt("[%10s]", static_cast<const char *>(nullptr)), "[(null)]");
    EXPECT_EQ(fmt("[%6s]", "ab"), "[    ab]");
    EXPECT_EQ(fmt("[%-6s]", "ab"), "[ab    ]");
    EXPECT_EQ(fmt("%.1s", "abc"), "abc");
    EXPECT_EQ(fmt("[%2s]", "longer"), "[longer]");
}

TEST(StrPrint, WhatThePatternDoesNotKnow)
{
    // No length modifiers: "%l" is dropped and takes no argument.
    EXPECT_EQ(fmt("%ld", 5), "d");
    EXPECT_EQ(fmt("%ld %d", 5), "d 5");
    EXPECT_EQ(fmt("%lu", 5), "u");
    // No '*' width and no zero precision.
    EXPECT_EQ(fmt("%*d", 5), "d");
    EXPECT_EQ(fmt("%.0f", 2.0), "0f");
    // An unknown conversion character drops the whole conversion.
    EXPECT_EQ(fmt("a%-5qb%d", 9), "ab9");
    // The conversion character may be a newline: unknown, dropped.
    EXPECT_EQ(fmt("x%\ny"), "xy");
}

TEST(StrPrint, OverLongSpecificationsFail)
{
    EXPECT_EQ(fmt("%-+# 0-d", 1), "<NULL>");             // six flag characters
    EXPECT_EQ(fmt("%12345678901234567890d", 1), "<NULL>");  // twenty width digits
    EXPECT_EQ(fmt("%.1000f", 1.0), "<NULL>");             // four precision digits
    EXPECT_EQ(fmt("%1234567890123456789s", "a"), "<NULL>");
}

// The two passes must count and write the same bytes: the result fills its
// buffer exactly, with nothing cut and nothing written beyond (ASan checks
// the latter in the sanitizer build).
TEST(StrPrint, PassesAgreeOnLongTextsAndHugeNumbers)
{
    const std::string text(5000, 'T');
    char big[512];
    std::snprintf(big, sizeof big, "%f", 1e300);
    ASSERT_GT(std::strlen(big), 300u);
    std::string got = fmt("<%s|%f|%s|%e>", text.c_str(), 1e300, text.c_str(), -1e-300);
    char tail[64];
    std::snprintf(tail, sizeof tail, "%e", -1e-300);
    EXPECT_EQ(got, "<" + text + "|" + big + "|" + text + "|" + tail + ">");

    // A long literal around many conversions.
    std::string format = std::string(3000, 'L');
    for (int i = 0; i < 16; ++i)
        format += "%d";
    format += std::string(3000, 'R');
    const std::string expected = std::string(3000, 'L') + "0123456789101112131415" + std::string(3000, 'R');
    Text t(TR_instStrPrint(format.c_str(), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    ASSERT_TRUE(t);
    EXPECT_EQ(std::string(t.get()), expected);
}

TEST(StrPrint, LengthPassCountsTheResult)
{
    const char *format = "%s=%5d%%";
    auto run = [&](va_list ap) {
        DynString rec = {0, nullptr};
        EXPECT_EQ(get_len_or_allocate(ap, format, &rec, LENGTH), 0);
        EXPECT_EQ(rec.len, std::strlen("key=   42%"));
        EXPECT_EQ(get_len_or_allocate(ap, format, &rec, ALLOC), 0);
        EXPECT_STREQ(rec.str, "key=   42%");
        std::free(rec.str);
        // A pass that is neither, or a missing record, fails.
        EXPECT_EQ(get_len_or_allocate(ap, format, &rec, static_cast<StrOper>(2)), 1);
        EXPECT_EQ(get_len_or_allocate(ap, format, nullptr, LENGTH), 1);
    };
    auto call = [&](int dummy, ...) {
        va_list ap;
        va_start(ap, dummy);
        run(ap);
        va_end(ap);
    };
    call(0, "key", 42);
}

TEST(StrPrint, DecimalPointStaysAPointUnderAnotherLocale)
{
    // Messages and command lines must not change with the user's locale. The
    // machine may have no compiled locale with a decimal comma: build one.
    trinst_test::ScratchDir dir;
    const std::string build = "localedef -i de_DE -f UTF-8 '" + (dir / "de") + "' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "no locale sources to build a locale with a decimal comma";
    setenv("LOCPATH", dir.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de"), nullptr);
    char native[32];
    std::snprintf(native, sizeof native, "%.2f", 1.5);
    ASSERT_STREQ(native, "1,50") << "the locale should use a decimal comma";
    EXPECT_EQ(fmt("%.2f|%g", 1.5, 0.25), "1.50|0.25");
    std::setlocale(LC_NUMERIC, "C");
}

TEST(StrPrint, ConversionCharacterIsOneByteUnderAMultibyteLocale)
{
    // The wizard runs in the user's locale, often a UTF-8 one: the format is
    // still read byte by byte there, as in the C locale.
    if (!std::setlocale(LC_ALL, "C.UTF-8") && !std::setlocale(LC_ALL, "C.utf8"))
        GTEST_SKIP() << "no UTF-8 locale";
    const char *twoBytes = "a%\xc3\xa9z", *invalid = "a%\xffz";
    EXPECT_EQ(fmt(twoBytes), "a\xa9z");  // '%' and the first byte are dropped
    EXPECT_EQ(fmt(invalid), "az");
    std::setlocale(LC_ALL, "C");
}

TEST(StrConcat, GrowsTheText)
{
    Text t(TR_instStrConcat(nullptr, "a", "b", static_cast<char *>(nullptr)));
    EXPECT_STREQ(t.get(), "ab");
    char *grown = TR_instStrConcat(t.release(), "", "cd", static_cast<char *>(nullptr));
    Text g(grown);
    EXPECT_STREQ(g.get(), "abcd");
    Text e(TR_instStrConcat(nullptr, static_cast<char *>(nullptr)));
    EXPECT_STREQ(e.get(), "");
}

TEST(StrShell, SystemAndPopenFormatTheCommand)
{
    trinst_test::ScratchDir dir;
    const std::string out = dir / "out";
    int status = TR_instStrSystem("printf '%%s' %s > '%s'", "hello", out.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(trinst_test::readFile(out), "hello");
    EXPECT_EQ(WEXITSTATUS(TR_instStrSystem("exit %d", 3)), 3);
    EXPECT_EQ(TR_instStrSystem(nullptr), 1);

    FILE *fp = TR_instStrPopen("echo %d-%s", "r", 12, "x");
    ASSERT_NE(fp, nullptr);
    char line[32] = {};
    ASSERT_NE(std::fgets(line, sizeof line, fp), nullptr);
    EXPECT_STREQ(line, "12-x\n");
    EXPECT_EQ(pclose(fp), 0);
    EXPECT_EQ(TR_instStrPopen(nullptr, "r"), nullptr);
}

}  // namespace
