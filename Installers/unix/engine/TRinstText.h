// C++ helpers over the texts of the C interface, which are malloc'd and
// freed by their receiver.
#ifndef TRINSTTEXT_H
#define TRINSTTEXT_H

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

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

// A path as the commands the installer runs take it: absolute, so that no
// command reads one that begins with '-' as an option, and naming the same
// file after the command has changed into another directory. A relative
// path is joined to the working directory ("./" when that is unavailable).
inline std::string CommandPath(const char *path)
{
    std::string text = path != nullptr ? path : "";
    if (!text.empty() && text[0] == '/')
        return text;
    char cwd[4097];
    std::string base = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    return base + (base.back() == '/' ? "" : "/") + text;
}

}  // namespace trinst

#endif
