// The compound-string reader and the string-table splitter on arbitrary
// text: no crash, no read beyond the text, no leak. Compound strings need no
// display. Each input is read as it is and as a compound-string text.
// Motif's own separator leak is suppressed by xmstring.supp (see there);
// build the foundation with -fsanitize=fuzzer-no-link so that it is
// instrumented too.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bxutils.h"

namespace {

void convert(const std::string &text)
{
    XrmValue from = {static_cast<unsigned int>(text.size() + 1), const_cast<char *>(text.c_str())};
    Cardinal none = 0;
    XmString s = nullptr;
    XrmValue to = {sizeof s, reinterpret_cast<XPointer>(&s)};
    if (CvtStringToXmString(nullptr, nullptr, &none, &from, &to, nullptr))
        XmStringFree(s);
    XmString *table = nullptr;
    to = {sizeof table, reinterpret_cast<XPointer>(&table)};
    if (CvtStringToXmStringTable(nullptr, nullptr, &none, &from, &to, nullptr))
        XmStringTableCvtDestroy(nullptr, &to, nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Multibyte characters make the interesting cases.
    static bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    (void)locale;
    // The converters read a NUL-terminated text: stop at the first NUL.
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    convert(text);
    if (text.compare(0, 2, "::") != 0)
        convert("::" + text);
    return 0;
}
