// %-key template expansion: "%d" in a registry value becomes the destination.
#include "TRinstExpand.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

const TR_InstExpansion *findRule(const TR_InstExpansion *rules, char key)
{
    for (; rules->value; ++rules)
        if (rules->key == key)
            return rules;
    return nullptr;
}

}  // namespace

extern "C" {

char *TR_instExpandString(const char *tmpl, const TR_InstExpansion *rules)
{
    if (!tmpl || !rules)
        return nullptr;
    try {
        std::string out;
        out.reserve(std::strlen(tmpl));
        bool armed = false;
        for (const char *p = tmpl; *p; ++p) {
            if (armed) {
                // Not recursive: a '%' inside an inserted value stays as it is.
                if (const TR_InstExpansion *rule = findRule(rules, *p))
                    out += rule->value;
                armed = false;
            } else if (*p == '%') {
                armed = true;
            } else {
                out += *p;
            }
        }
        char *result = static_cast<char *>(std::malloc(out.size() + 1));
        if (result)
            std::memcpy(result, out.c_str(), out.size() + 1);
        return result;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

}  // extern "C"
