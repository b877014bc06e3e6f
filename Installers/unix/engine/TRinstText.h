// C++ helpers over the texts of the C interface, which are malloc'd and
// freed by their receiver.
#ifndef TRINSTTEXT_H
#define TRINSTTEXT_H

#include <cstdlib>
#include <memory>
#include <string>

namespace trinst {

struct FreeDeleter {
    void operator()(char *text) const { std::free(text); }
};
// Owns a text that a C function returned ("caller frees").
using CText = std::unique_ptr<char, FreeDeleter>;

// A copy of text; the empty text for NULL.
inline std::string OrEmpty(const char *text)
{
    return text != nullptr ? text : "";
}

// One word for the shell whatever the text holds (NULL: the empty word):
// single quotes, an embedded single quote written as '\''.
inline std::string ShellQuote(const char *text)
{
    std::string out = "'";
    for (const char *p = text ? text : ""; *p; p++) {
        if (*p == '\'') {
            out += "'\\''";
        } else {
            out += *p;
        }
    }
    out += "'";
    return out;
}

}  // namespace trinst

#endif
