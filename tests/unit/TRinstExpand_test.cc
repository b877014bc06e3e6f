#include "TRinstExpand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string expand(const char *tmpl, const TR_InstExpansion *rules)
{
    char *t = TR_instExpandString(tmpl, rules);
    std::string s = t ? t : "<NULL>";
    std::free(t);
    return s;
}

TEST(ExpandString, Rules)
{
    const TR_InstExpansion dest[] = {{'d', "/opt/app"}, {0, nullptr}};
    const struct {
        const char *tmpl, *expected;
    } cases[] = {
        {"%d/bin", "/opt/app/bin"},
        {"50%", "50"},        // a final '%' is dropped
        {"%x", ""},           // no rule: key and '%' both dropped
        {"a%%b", "ab"},       // '%%' is the key '%', which has no rule here
        {"%d%d", "/opt/app/opt/app"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expand(c.tmpl, dest), c.expected) << c.tmpl;

    // Not recursive; the first rule of a key wins; the table ends at a NULL value.
    const TR_InstExpansion tricky[] = {{'d', "%d-100%"}, {'d', "second"}, {'%', "P"}, {0, nullptr},
                                       {'z', "after the end"}};
    EXPECT_EQ(expand("[%d]", tricky), "[%d-100%]");
    EXPECT_EQ(expand("a%%b", tricky), "aPb");
    EXPECT_EQ(expand("%z", tricky), "");

    EXPECT_EQ(TR_instExpandString(nullptr, dest), nullptr);
    EXPECT_EQ(TR_instExpandString("%d", nullptr), nullptr);
}

}  // namespace
