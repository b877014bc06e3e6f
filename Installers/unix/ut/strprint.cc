// The formatter behind every message, title and command line of variable
// content. It makes two passes over the format, one that counts the bytes of
// the result and one that writes exactly that many, so that the result can
// never overrun its buffer whatever the arguments hold.
#include "strprint.h"

#include <clocale>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <string>

namespace {

// A conversion specification: '%', flags, width, precision, then at most one
// conversion character (any byte, a newline included).
const char kPattern[] = "%([-+# 0]+)?([1-9][0-9]*)?(\\.[1-9][0-9]*)?(.?)";

// Longest parts the installer's formats use; longer ones fail the format.
const size_t kMaxFlags = 5;
const size_t kMaxWidthDigits = 19;
const size_t kMaxPrecision = 4;  // the point and 3 digits

// Results longer than this are refused: len is an unsigned int, and no
// message or command of the installer comes near it.
const unsigned long long kMaxResult = INT_MAX;

struct Regex {
    regex_t re;
    bool ok;
    Regex() : ok(regcomp(&re, kPattern, REG_EXTENDED) == 0) {}
    ~Regex()
    {
        if (ok)
            regfree(&re);
    }
};

// A pass runs in the C locale, whatever the process's locale is: the
// pattern then matches bytes, not a multibyte locale's characters, so the
// conversion character is one byte, and numbers keep '.' as their decimal
// point.
class CLocaleScope {
public:
    CLocaleScope() : previous(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(0)) {}
    ~CLocaleScope()
    {
        if (previous)
            uselocale(previous);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    static locale_t cLocale()
    {
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c;
    }
    locale_t previous;
};

// Formats one numeric conversion with the C library.
template <typename T>
bool formatNumber(std::string &out, const std::string &spec, T value)
{
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n < 0)
        return false;
    out.resize(static_cast<size_t>(n) + 1);
    std::snprintf(&out[0], out.size(), spec.c_str(), value);
    out.resize(static_cast<size_t>(n));
    return true;
}

// Produces the output of one conversion and takes its argument. False when
// the conversion can't be formatted.
bool convert(va_list *args, const std::string &flags, const std::string &width,
             const std::string &precision, const std::string &conversion, std::string &out)
{
    out.clear();
    if (flags.size() > kMaxFlags || width.size() > kMaxWidthDigits || precision.size() > kMaxPrecision)
        return false;
    if (conversion.empty())
        return true;  // a '%' that ends the format is dropped
    const std::string spec = "%" + flags + width + precision + conversion;
    switch (conversion[0]) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        return formatNumber(out, spec, va_arg(*args, int));
    case 'e': case 'E': case 'f': case 'g': case 'G':
        return formatNumber(out, spec, va_arg(*args, double));
    case 'c': {
        int c = va_arg(*args, int);
        if (static_cast<char>(c) == '\0')
            return true;  // a zero character adds nothing
        return formatNumber(out, "%" + flags + width + "c", c);
    }
    case 's': {
        const char *text = va_arg(*args, const char *);
        if (!text) {
            out = "(null)";
            return true;
        }
        out = text;
        unsigned long long w = width.empty() ? 0 : std::strtoull(width.c_str(), nullptr, 10);
        if (w > kMaxResult)
            return false;
        if (w > out.size()) {
            size_t pad = static_cast<size_t>(w) - out.size();
            if (flags.find('-') != std::string::npos)
                out.append(pad, ' ');
            else
                out.insert(0, pad, ' ');
        }
        return true;
    }
    case '%':
        out = "%";
        return true;
    default:
        return true;  // unknown: the whole conversion is dropped
    }
}

void clearRecord(DynString *record)
{
    std::free(record->str);
    record->str = nullptr;
    record->len = 0;
}

}  // namespace

extern "C" {

void copy_reg_match(char *target, const char *searched, regmatch_t match)
{
    if (match.rm_so < 0) {
        target[0] = '\0';
        return;
    }
    size_t len = static_cast<size_t>(match.rm_eo - match.rm_so);
    std::memcpy(target, searched + match.rm_so, len);
    target[len] = '\0';
}

int get_len_or_allocate(va_list args, const char *format, DynString *record, StrOper pass)
{
    CLocaleScope cLocale;
    Regex regex;
    if (!regex.ok)
        return 1;
    if (!record || (pass != LENGTH && pass != ALLOC) || !format)
        return 1;

    char *pos = nullptr;
    if (pass == LENGTH) {
        record->len = static_cast<unsigned int>(std::strlen(format));
        if (record->len == 0)
            return 0;
    } else {
        record->str = static_cast<char *>(std::malloc(static_cast<size_t>(record->len) + 1));
        if (!record->str) {
            record->len = 0;
            return 1;
        }
        if (record->len == 0) {
            record->str[0] = '\0';
            return 0;
        }
        pos = record->str;
    }

    va_list ap;
    va_copy(ap, args);
    unsigned long long length = record->len;
    const char *rest = format;
    bool failed = false;
    try {
        std::string parts[4];
        std::string output;
        // No part of a match is longer than the format itself.
        std::string scratch(std::strlen(format) + 1, '\0');
        regmatch_t m[5];
        while (*rest && regexec(&regex.re, rest, 5, m, 0) == 0) {
            for (int i = 0; i < 4; ++i) {
                copy_reg_match(&scratch[0], rest, m[i + 1]);
                parts[i] = scratch.c_str();
            }
            if (!convert(&ap, parts[0], parts[1], parts[2], parts[3], output)) {
                failed = true;
                break;
            }
            size_t specLen = static_cast<size_t>(m[0].rm_eo - m[0].rm_so);
            if (pass == LENGTH) {
                length = length + output.size() - specLen;
                if (length > kMaxResult) {
                    failed = true;
                    break;
                }
            } else {
                // The length pass counted these same bytes, so they fit.
                std::memcpy(pos, rest, static_cast<size_t>(m[0].rm_so));
                pos += m[0].rm_so;
                std::memcpy(pos, output.data(), output.size());
                pos += output.size();
            }
            rest += m[0].rm_eo;
        }
    } catch (const std::bad_alloc &) {
        failed = true;
    }
    va_end(ap);

    if (failed) {
        clearRecord(record);
        return 1;
    }
    if (pass == LENGTH)
        record->len = static_cast<unsigned int>(length);
    else
        std::memcpy(pos, rest, std::strlen(rest) + 1);
    return 0;
}

// Names in parentheses: the header's checking macros of the same names
// must not expand here.
char *(TR_instVStrprint)(const char *format, va_list args)
{
    if (!format)
        return nullptr;
    DynString record = {0, nullptr};
    if (get_len_or_allocate(args, format, &record, LENGTH) != 0)
        return nullptr;
    if (get_len_or_allocate(args, format, &record, ALLOC) != 0)
        return nullptr;
    return record.str;
}

char *(TR_instStrPrint)(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *result = TR_instVStrprint(format, ap);
    va_end(ap);
    return result;
}

char *TR_instStrConcat(char *text, ...)
{
    size_t length = text ? std::strlen(text) : 0;
    va_list ap;
    va_start(ap, text);
    for (const char *part = va_arg(ap, const char *); part; part = va_arg(ap, const char *))
        length += std::strlen(part);
    va_end(ap);

    size_t used = text ? std::strlen(text) : 0;
    char *grown = static_cast<char *>(std::realloc(text, length + 1));
    if (!grown)
        return nullptr;  // text stays valid and the caller's
    grown[used] = '\0';
    va_start(ap, text);
    for (const char *part = va_arg(ap, const char *); part; part = va_arg(ap, const char *)) {
        size_t n = std::strlen(part);
        std::memcpy(grown + used, part, n + 1);
        used += n;
    }
    va_end(ap);
    return grown;
}

FILE *(TR_instStrPopen)(const char *format, const char *mode, ...)
{
    va_list ap;
    va_start(ap, mode);
    char *command = TR_instVStrprint(format, ap);
    va_end(ap);
    if (!command)
        return nullptr;
    FILE *stream = popen(command, mode);
    std::free(command);
    return stream;
}

int (TR_instStrSystem)(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *command = TR_instVStrprint(format, ap);
    va_end(ap);
    if (!command)
        return 1;
    int status = std::system(command);
    std::free(command);
    return status;
}

}  // extern "C"
