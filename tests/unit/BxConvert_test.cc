// The compound-string text reader and the two converters, read back
// component by component. Compound strings need no display.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "../gui/xmstring_components.h"
#include "bxutils.h"

namespace {

// Motif's name for the empty tag that untagged segments carry.
std::string defaultTag()
{
    XmString s = XmStringCreate(const_cast<char *>("x"), const_cast<char *>(""));
    std::string tag = xms::components(s).at(0);
    XmStringFree(s);
    return tag;
}

XmString convert(const char *text)
{
    XmString s = nullptr;
    Cardinal none = 0;
    XrmValue from = {static_cast<unsigned int>(std::strlen(text) + 1), const_cast<char *>(text)};
    XrmValue to = {sizeof s, reinterpret_cast<XPointer>(&s)};
    EXPECT_TRUE(CvtStringToXmString(nullptr, nullptr, &none, &from, &to, nullptr)) << text;
    return s;
}

// The components, joined by " | ", with Motif's default tag written "tag:-".
std::string parts(const char *text)
{
    XmString s = convert(text);
    std::string joined, dflt = defaultTag();
    for (const std::string &c : xms::components(s))
        joined += (joined.empty() ? "" : " | ") + (c == dflt ? std::string("tag:-") : c);
    XmStringFree(s);
    return joined;
}

std::string shown(const char *text)
{
    XmString s = convert(text);
    std::string lines = xms::lines(s);
    XmStringFree(s);
    return lines;
}

TEST(CompoundString, WorkedExamplesOfTheDialogs)
{
    EXPECT_EQ(shown(":::t\"View information about events that occur\"\"during setup.\""),
              "View information about events that occur\nduring setup.");
    EXPECT_EQ(shown(":::t\"Confirm that the information you entered is correct. If it is,\":t\"click "
                    "OK. To change any of the information, click Change.\""),
              "Confirm that the information you entered is correct. If it is,\nclick OK. To change "
              "any of the information, click Change.\n");
    const char *destination =
        ":::t\"Setup will install the program in the following destination directory.\":t\"\":t\"To "
        "install to this directory, click OK.\":t\"\":t\"To install to a different directory, click "
        "the Change Destination button.\":t\"\"\"You can choose not to install, or change the "
        "destination directory later during setup.\"";
    EXPECT_EQ(shown(destination),
              "Setup will install the program in the following destination directory.\n\nTo install "
              "to this directory, click OK.\n\nTo install to a different directory, click the Change "
              "Destination button.\n\nYou can choose not to install, or change the destination "
              "directory later during setup.");
    // The empty segments are separators only, no empty texts.
    EXPECT_EQ(parts(":::t\"a\":t\"\"\"b\""), "tag:- | dir:L | text:a | sep | sep | text:b");
}

TEST(CompoundString, SegmentsTagsAndModifiers)
{
    struct Case {
        const char *text, *components;
    };
    static const Case cases[] = {
        // Only the leading direction: shows nothing.
        {"::", "dir:L"},
        // Not "::": plain, quotes and '#' as written, newlines break lines.
        {":one \"colon\" #x", "tag:- | dir:L | text::one \"colon\" #x"},
        {"two\nlines", "tag:- | dir:L | text:two | sep | text:lines"},
        // A first segment that begins with none of # : " runs to the end:
        // specials literal, escapes processed, a newline breaks nothing.
        {"::plain #x :t \"q\" \\t\\\\ end\nmore",
         "tag:- | dir:L | text:plain #x :t \"q\" \t\\ end\nmore"},
        // After a quoted text anything else begins a plain segment.
        {"::#big\"a\"b\"c#", "tag:big | dir:L | text:a | tag:- | dir:L | text:b\"c#"},
        // The empty quoted text: a separator with the modifier, else nothing.
        {":::t\"\"", "dir:L | sep"},
        {"::\"\"", "dir:L"},
        // Right-to-left for its own segment only.
        {":::r\"ab\"\"cd\"", "dir:L | tag:- | dir:R | text:ab | dir:L | text:cd"},
        {":::t:r\"ab\"\"cd\"", "dir:L | tag:- | dir:R | text:ab | sep | dir:L | text:cd"},
        // ":r" then ":t" is two segments, the first without text.
        {":::r:t\"ab\"", "dir:L | dir:R | tag:- | dir:L | text:ab | sep"},
        {":::T:l\"a\"", "tag:- | dir:L | text:a | sep"},
        {":::1\"a\":0\"b\":F\"c\"", "tag:- | dir:L | text:a | sep | text:bc"},
        // An unknown modifier letter is skipped.
        {":::x\"a\"", "tag:- | dir:L | text:a"},
        // Ending after a tag or modifiers: direction and separator, no text.
        {"::#big", "dir:L"},
        {"::#big:t", "dir:L | sep"},
        {"::\"a\":R", "tag:- | dir:L | text:a | dir:R"},
        // Tag and modifiers in either order.
        {"::#t1:t\"a\"", "tag:t1 | dir:L | text:a | sep"},
        {":::t#t1\"a\"", "tag:t1 | dir:L | text:a | sep"},
        // A second '#' ends the segment; its tag belongs to the next one.
        {"::#one#two\"x\"", "tag:two | dir:L | text:x"},
        // Tags keep backslashes; texts have their escapes processed.
        {"::#a\\\"b\"x\\qy\\\"z\\n\\r\\f\\v\"", "tag:a\\\"b | dir:L | text:xqy\"z\n\r\f\v"},
        {"::#a\\#b\"x\"", "tag:a\\#b | dir:L | text:x"},
        // ':' and '#' are ordinary inside quotes; a closing quote may be missing.
        {"::\"#:t\"", "tag:- | dir:L | text:#:t"},
        {"::\"open \\\\", "tag:- | dir:L | text:open \\"},
        {"::\"tail\\", "tag:- | dir:L | text:tail\\"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parts(c.text), c.components) << c.text;
}

TEST(CompoundString, LocaleTextsAndInvalidBytes)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(shown(":::t\"h\xc3\xa9llo\"\"w\xc3\xb6rld\""), "h\xc3\xa9llo\nw\xc3\xb6rld");
    // Conversion stops at the first invalid byte; nothing after it is read.
    EXPECT_EQ(shown("::\"ab\xff" "cd\":t\"ef\""), "ab");
    EXPECT_EQ(shown("::\"ab\xc3"), "ab");
    // Plain text is Motif's own.
    EXPECT_EQ(shown("pl\xc3\xa4in"), "pl\xc3\xa4in");
    std::setlocale(LC_ALL, "C");
}

TEST(CompoundString, StringToXmStringOfNullIsNull)
{
    EXPECT_EQ(StringToXmString(nullptr), nullptr);
}

struct Table {
    std::vector<std::string> items;  // each item as shown
    std::vector<std::string> parts;  // each item's components
};

Table table(const char *text)
{
    XmString *t = nullptr;
    Cardinal none = 0;
    XrmValue from = {text ? static_cast<unsigned int>(std::strlen(text) + 1) : 0u,
                     const_cast<char *>(text)};
    XrmValue to = {sizeof t, reinterpret_cast<XPointer>(&t)};
    EXPECT_TRUE(CvtStringToXmStringTable(nullptr, nullptr, &none, &from, &to, nullptr));
    Table result;
    for (XmString *e = t; e && *e; ++e) {
        result.items.push_back(xms::lines(*e));
        std::string joined;
        for (const std::string &c : xms::components(*e))
            joined += (joined.empty() ? "" : " | ") + c;
        result.parts.push_back(joined);
    }
    XmStringTableCvtDestroy(nullptr, &to, nullptr, nullptr, nullptr);
    return result;
}

TEST(CompoundStringTable, SplitsAtCommasAndNewlinesOutsideQuotes)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(table("").items, V{});
    EXPECT_EQ(table(nullptr).items, V{});
    EXPECT_EQ(table("one").items, V{"one"});
    EXPECT_EQ(table("a,b\nc").items, (V{"a", "b", "c"}));
    EXPECT_EQ(table("a,").items, (V{"a", ""}));
    EXPECT_EQ(table(",").items, (V{"", ""}));
    EXPECT_EQ(table(" a , b ").items, (V{" a ", " b "}));
    EXPECT_EQ(table("\"x,y\nz\",w").items, (V{"\"x,y\nz\"", "w"}));
    EXPECT_EQ(table("a\\,b,c\\").items, (V{"a\\,b", "c\\"}));
    // A two-byte character is never a delimiter, whatever its bytes.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(table("\xc3\xa9,\xc3\xac").items, (V{"\xc3\xa9", "\xc3\xac"}));
    std::setlocale(LC_ALL, "C");
}

TEST(CompoundStringTable, ItemsInTheCompoundSyntax)
{
    Table t = table(":::t\"a,b\"\"c\", plain,::#big\"x\"");
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0], "a,b\nc");
    EXPECT_EQ(t.items[1], " plain");
    EXPECT_EQ(t.parts[2], "tag:big | dir:L | text:x");
}

TEST(Converters, ResultPlacement)
{
    const char text[] = "::\"x\"";
    XrmValue from = {sizeof text, const_cast<char *>(text)};
    Cardinal none = 0;

    // No address: the converter's own storage.
    XrmValue to = {0, nullptr};
    ASSERT_TRUE(CvtStringToXmString(nullptr, nullptr, &none, &from, &to, nullptr));
    ASSERT_NE(to.addr, nullptr);
    EXPECT_EQ(to.size, sizeof(XmString));
    EXPECT_EQ(xms::lines(*reinterpret_cast<XmString *>(to.addr)), "x");
    XmStringCvtDestroy(nullptr, &to, nullptr, nullptr, nullptr);

    // Room for more than a pointer: stored there, size corrected.
    XmString big[2] = {nullptr, nullptr};
    to = {sizeof big, reinterpret_cast<XPointer>(big)};
    ASSERT_TRUE(CvtStringToXmString(nullptr, nullptr, &none, &from, &to, nullptr));
    EXPECT_EQ(to.size, sizeof(XmString));
    EXPECT_EQ(xms::lines(big[0]), "x");
    XmStringFree(big[0]);

    // Too small: refused, nothing stored, the size it needs reported.
    char small[2] = {0, 0};
    to = {sizeof small, small};
    EXPECT_FALSE(CvtStringToXmString(nullptr, nullptr, &none, &from, &to, nullptr));
    EXPECT_EQ(to.size, sizeof(XmString));
    EXPECT_EQ(small[0], 0);
    to = {sizeof small, small};
    EXPECT_FALSE(CvtStringToXmStringTable(nullptr, nullptr, &none, &from, &to, nullptr));
    EXPECT_EQ(to.size, sizeof(XmString *));
}

TEST(Converters, ExtraArgumentsAreWarnedAboutAndIgnored)
{
    const char text[] = "a,b";
    XrmValue from = {sizeof text, const_cast<char *>(text)};
    XrmValue arg = {0, nullptr};
    Cardinal one = 1;
    XmString s = nullptr;
    XrmValue to = {sizeof s, reinterpret_cast<XPointer>(&s)};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CvtStringToXmString(nullptr, &arg, &one, &from, &to, nullptr));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("String to XmString converter needs no extra arguments"), std::string::npos)
        << err;
    EXPECT_EQ(xms::lines(s), "a,b");
    XmStringFree(s);

    XmString *t = nullptr;
    to = {sizeof t, reinterpret_cast<XPointer>(&t)};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CvtStringToXmStringTable(nullptr, &arg, &one, &from, &to, nullptr));
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("String to XmStringTable converter needs no extra arguments"),
              std::string::npos)
        << err;
    // Each item's conversion repeats the XmString converter's warning.
    size_t first = err.find("String to XmString converter");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(err.find("String to XmString converter", first + 1), std::string::npos);
    XmStringTableCvtDestroy(nullptr, &to, nullptr, nullptr, nullptr);
}

}  // namespace
