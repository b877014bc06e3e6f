// The compound-string text reader, the String to XmString and String to
// XmStringTable converters built on it, and CONVERT.
#include "bxutils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "TRinstLasting.h"

namespace {

// The special characters, escape letters and modifier letters as the
// current locale's wide characters.
struct WideChars {
    wchar_t hash, colon, quote, backslash;
    wchar_t n, t, r, f, v;
    // The letters n, t, r, f and v feed unescape; after a colon, t, T and 1 turn a line break on,
    // f, F and 0 turn it off, and r, R, l and L pick right-to-left or left-to-right.
    wchar_t T, one, F, zero, R, l, L;
};

// Converts one byte through mbtowc; when that byte is not a whole character of the locale, its
// unsigned byte value serves as the wide character instead.
wchar_t dombtowc(char c)
{
    wchar_t wc = 0;
    if (std::mbtowc(&wc, &c, 1) != 1)
        return static_cast<unsigned char>(c);
    return wc;
}

const WideChars &CStrCommonWideCharsGet()
{
    // Filled once, on the first call, so the locale in force then fixes these values for the rest
    // of the process.
    static const WideChars chars = {
        dombtowc('#'), dombtowc(':'), dombtowc('"'), dombtowc('\\'), dombtowc('n'),
        dombtowc('t'), dombtowc('r'), dombtowc('f'), dombtowc('v'),  dombtowc('T'),
        dombtowc('1'), dombtowc('F'), dombtowc('0'), dombtowc('R'),  dombtowc('l'),
        dombtowc('L')};
    return chars;
}

size_t strlenWc(const wchar_t *s)
{
    // A NULL text counts as length 0.
    return s ? std::wcslen(s) : 0;
}

// The text as wide characters, up to its first byte that is not valid in
// the locale: nothing after that byte is read.
std::vector<wchar_t> doMbstowcs(const char *text)
{
    std::vector<wchar_t> wide;
    std::mbstate_t state{};
    size_t left = std::strlen(text);
    while (left > 0) {
        wchar_t wc;
        size_t used = std::mbrtowc(&wc, text, left, &state);
        // Stops at an invalid byte (-1), an incomplete character at the end (-2) or a null
        // character (0); what was converted before that is kept.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0)
            break;
        wide.push_back(wc);
        text += used;
        left -= used;
    }
    // The terminator is always added, so an empty or wholly invalid text still yields a usable
    // empty wide string.
    wide.push_back(L'\0');
    return wide;
}

// Scratch buffers of the reader, grown and never shrunk.
trinst::Lasting<std::vector<wchar_t>> wideScratchStore;
// The reader works through these references. Each buffer is shared by every call that writes it,
// so a text returned into one stays valid only until the next call that writes the same buffer.
std::vector<wchar_t> &wideScratch = *wideScratchStore;
trinst::Lasting<std::vector<char>> textBufferStore;
std::vector<char> &textBuffer = *textBufferStore;
trinst::Lasting<std::vector<char>> tagBufferStore;
std::vector<char> &tagBuffer = *tagBufferStore;

// Multibyte form of a wide text into buf (four bytes a character); the
// empty text when the locale can't represent it.
const char *doWcstombs(const wchar_t *wide, std::vector<char> &buf)
{
    // Room for four bytes per character plus the terminator; wcstombs gets need - 1, so the
    // terminator always fits. Example: three wide characters give need 13 and at most 12 bytes
    // written.
    size_t need = strlenWc(wide) * 4 + 1;
    if (buf.size() < need)
        buf.resize(need);
    size_t n = std::wcstombs(buf.data(), wide, need - 1);
    // -1 means some character has no multibyte form here; the output is then cut to the empty
    // text.
    if (n == static_cast<size_t>(-1))
        n = 0;
    buf[n] = '\0';
    return buf.data();
}

wchar_t unescape(wchar_t c)
{
    const WideChars &wc = CStrCommonWideCharsGet();
    // Only n, t, r, f and v become control characters; any other escaped character stands for
    // itself, so a backslash before a quote, '#', ':' or another backslash yields that character.
    if (c == wc.n)
        return L'\n';
    if (c == wc.t)
        return L'\t';
    if (c == wc.r)
        return L'\r';
    if (c == wc.f)
        return L'\f';
    if (c == wc.v)
        return L'\v';
    return c;
}

// The run [start, start + len) in multibyte form, with escapes processed
// when asked to.
const char *copyWcsToMbs(const wchar_t *start, size_t len, bool escapes, std::vector<char> &buf)
{
    const WideChars &wc = CStrCommonWideCharsGet();
    // Escapes only shorten the run, so len + 1 slots always hold the result and its terminator.
    if (wideScratch.size() < len + 1)
        wideScratch.resize(len + 1);
    size_t out = 0;
    for (size_t i = 0; i < len; ++i) {
        // A backslash that is the last character of the run is kept as it is. Example: the four
        // characters a, backslash, t, b become a, TAB, b.
        if (escapes && start[i] == wc.backslash && i + 1 < len)
            wideScratch[out++] = unescape(start[++i]);
        else
            wideScratch[out++] = start[i];
    }
    wideScratch[out] = L'\0';
    return doWcstombs(wideScratch.data(), buf);
}

bool isSpecial(wchar_t c)
{
    const WideChars &wc = CStrCommonWideCharsGet();
    return c == wc.hash || c == wc.colon || c == wc.quote;
}

// Position of the next '#', ':' or double quote at or after p (n for
// none); a backslash takes the character after it along.
size_t getNextSeparator(const wchar_t *s, size_t n, size_t p)
{
    const WideChars &wc = CStrCommonWideCharsGet();
    while (p < n && !isSpecial(s[p]))
        p += (s[p] == wc.backslash && p + 1 < n) ? 2 : 1;
    return p;
}

// Positions index the wide text; a length of 0 means no tag or no text. The defaults are
// left-to-right without a line break.
struct Segment {
    bool tagSeen = false, modifiersSeen = false;
    bool lineBreak = false, rightToLeft = false;
    size_t tagStart = 0, tagLen = 0;
    size_t textStart = 0, textLen = 0;
};

// Reads the segment at p into seg and moves p past it; true when more
// segments follow.
bool extractSegment(const wchar_t *s, size_t n, size_t &p, Segment &seg)
{
    const WideChars &wc = CStrCommonWideCharsGet();
    seg = Segment{};
    // Anything but a special character at p makes the whole rest one plain text segment, and
    // reading stops there; p at the end gives an empty last segment.
    if (p >= n || !isSpecial(s[p])) {
        seg.textStart = p;
        seg.textLen = n - p;
        p = n;
        return false;
    }
    while (p < n) {
        wchar_t c = s[p];
        // A segment holds at most one tag, one modifier group and one quoted text; a second '#' or
        // ':' ends it and is left at p to open the next segment.
        if (c == wc.hash) {
            if (seg.tagSeen)
                break;
            seg.tagSeen = true;
            // The tag runs from after '#' up to the next unescaped special character.
            size_t end = getNextSeparator(s, n, ++p);
            seg.tagStart = p;
            seg.tagLen = end - p;
            p = end;
        } else if (c == wc.colon) {
            if (seg.modifiersSeen)
                break;
            seg.modifiersSeen = true;
            if (++p >= n)
                break;
            wchar_t m = s[p];
            bool on = m == wc.t || m == wc.T || m == wc.one;
            bool off = m == wc.f || m == wc.F || m == wc.zero;
            bool rtl = m == wc.r || m == wc.R, ltr = m == wc.l || m == wc.L;
            // A line-break letter may be followed directly by ':' and a direction letter;
            // otherwise that colon stays at p and, as a second colon, ends this segment. Any other
            // letter after ':' is not taken here and is dropped by the last branch.
            if (on || off) {
                seg.lineBreak = on;
                ++p;
                if (p + 1 < n && s[p] == wc.colon) {
                    wchar_t d = s[p + 1];
                    if (d == wc.r || d == wc.R || d == wc.l || d == wc.L) {
                        seg.rightToLeft = d == wc.r || d == wc.R;
                        p += 2;
                    }
                }
            } else if (rtl || ltr) {
                seg.rightToLeft = rtl;
                ++p;
            }
        } else if (c == wc.quote) {
            // The quoted text ends the segment; its closing quote is consumed when present, and an
            // unclosed quote runs to the end.
            seg.textStart = ++p;
            while (p < n && s[p] != wc.quote)
                p += (s[p] == wc.backslash && p + 1 < n) ? 2 : 1;
            seg.textLen = p - seg.textStart;
            if (p < n)
                ++p;
            break;
        } else {
            // Characters outside tag, modifiers and quotes are dropped.
            ++p;
        }
    }
    // Example: #bold:t"Hi"rest gives tag bold, a line break and text Hi, and returns true with p
    // at rest, which the next call reads as plain text.
    return p < n;
}

// Appends part to *result; both intermediate strings are freed.
void append(XmString *result, XmString part)
{
    XmString joined = XmStringConcat(*result, part);
    XmStringFree(*result);
    XmStringFree(part);
    *result = joined;
}

// Hands a converter's result to the toolkit: into the caller's storage when
// it is big enough, else into our own. False (result freed by the caller)
// when the caller's storage is too small.
template <typename T>
bool placeResult(XrmValue *to, T value, T &storage)
{
    // A NULL address asks the converter to supply storage: the value goes into file-level storage,
    // which the next conversion of the same kind overwrites.
    if (!to->addr) {
        storage = value;
        to->addr = reinterpret_cast<XPointer>(&storage);
        to->size = sizeof(T);
        return true;
    }
    if (to->size >= sizeof(T)) {
        *reinterpret_cast<T *>(to->addr) = value;
        to->size = sizeof(T);
        return true;
    }
    // On failure the size is still set to what is needed.
    to->size = sizeof(T);
    return false;
}

void warnExtraArgs(Display *dpy, const char *name, const char *message)
{
    // With a display the warning goes through its application context's handler; without one,
    // through the process-wide handler.
    if (dpy)
        XtAppWarningMsg(XtDisplayToApplicationContext(dpy), name, "wrongParameters",
                        "XtToolkitError", message, nullptr, nullptr);
    else
        XtWarningMsg(name, "wrongParameters", "XtToolkitError", message, nullptr, nullptr);
}

void freeTable(XmString *table)
{
    if (!table)
        return;
    // The table is NULL-ended; freeing stops at the first empty entry.
    for (XmString *entry = table; *entry; ++entry)
        XmStringFree(*entry);
    XtFree(reinterpret_cast<char *>(table));
}

// Next item delimiter (',' or newline outside double quotes) at or after
// p, NULL at the end. A backslash makes the next character ordinary.
char *getNextCStrDelim(char *p, std::mbstate_t &state, bool &quoted)
{
    while (*p) {
        size_t len = std::mbrlen(p, MB_CUR_MAX, &state);
        // An invalid or incomplete sequence is stepped over one byte at a time, with the shift
        // state reset.
        if (len == static_cast<size_t>(-1) || len == static_cast<size_t>(-2)) {
            state = std::mbstate_t{};
            len = 1;
        }
        // The bytes of a multibyte character are skipped whole, so none of them is taken for a
        // comma, quote or backslash.
        if (len > 1) {
            p += len;
            continue;
        }
        if (*p == '\\') {
            // A backslash at the very end leaves no delimiter.
            if (!p[1])
                return nullptr;
            ++p;
            len = std::mbrlen(p, MB_CUR_MAX, &state);
            if (len == static_cast<size_t>(-1) || len == static_cast<size_t>(-2) || len == 0) {
                state = std::mbstate_t{};
                len = 1;
            }
            p += len;
            continue;
        }
        // quoted lives with the caller, so the counting pass and the splitting pass, which walk
        // the same text from a fresh state, see the same quote state and find the same delimiters.
        if (*p == '"')
            quoted = !quoted;
        else if (!quoted && (*p == ',' || *p == '\n'))
            return p;
        ++p;
    }
    return nullptr;
}

int getCStrCount(const char *text)
{
    // Example: a,"b,c" then a newline then d counts 3 items, the comma inside quotes being
    // skipped; an empty text counts 0.
    if (!*text)
        return 0;
    // The delimiter search takes a writable pointer, hence the copy.
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    std::mbstate_t state{};
    bool quoted = false;
    int count = 1;
    for (char *p = copy.data(); (p = getNextCStrDelim(p, state, quoted)); ++p)
        ++count;
    return count;
}

XmString xmStringResult;
XmString *xmStringTableResult;

}  // namespace

extern "C" {

XmString StringToXmString(const char *str)
{
    if (!str)
        return nullptr;
    std::vector<wchar_t> wide = doMbstowcs(str);
    const wchar_t *s = wide.data();
    size_t n = strlenWc(s), p = 0;
    // The result always starts with a left-to-right direction component; another is added only
    // when a segment's direction differs from the one before.
    XmString result = XmStringDirectionCreate(XmSTRING_DIRECTION_L_TO_R);
    bool rightToLeft = false, more = true;
    while (more) {
        Segment seg;
        more = extractSegment(s, n, p, seg);
        if (seg.rightToLeft != rightToLeft) {
            rightToLeft = seg.rightToLeft;
            append(&result, XmStringDirectionCreate(rightToLeft ? XmSTRING_DIRECTION_R_TO_L
                                                                : XmSTRING_DIRECTION_L_TO_R));
        }
        const char *text = copyWcsToMbs(s + seg.textStart, seg.textLen, true, textBuffer);
        // A segment with empty text adds no text component but may still change direction or add a
        // separator. The tag is read into its own buffer so the text stays valid beside it.
        if (*text) {
            const char *tag = copyWcsToMbs(s + seg.tagStart, seg.tagLen, false, tagBuffer);
            append(&result, XmStringCreate(const_cast<char *>(text), const_cast<char *>(tag)));
        }
        // The separator follows the segment's text. Example: "Hi":t:r"Yo" gives left-to-right, Hi,
        // right-to-left, Yo, separator.
        if (seg.lineBreak)
            append(&result, XmStringSeparatorCreate());
    }
    return result;
}

Boolean CvtStringToXmString(Display *dpy, XrmValue *, Cardinal *num_args, XrmValue *from,
                            XrmValue *to, XtPointer *)
{
    if (num_args && *num_args != 0)
        warnExtraArgs(dpy, "cvtStringToXmString",
                      "String to XmString converter needs no extra arguments");
    const char *text = from ? reinterpret_cast<const char *>(from->addr) : nullptr;
    if (!text)
        return False;
    XmString result;
    // Only text that begins with two colons goes through the segment reader, without those colons;
    // any other text becomes one compound string with the empty tag, where XmStringCreateLtoR
    // turns newlines into separators.
    if (text[0] == ':' && text[1] == ':')
        result = StringToXmString(text + 2);
    else
        result = XmStringCreateLtoR(const_cast<char *>(text), const_cast<char *>(""));
    if (placeResult(to, result, xmStringResult))
        return True;
    // The result could not be placed, so it is freed here and the conversion reports failure.
    if (dpy)
        XtDisplayStringConversionWarning(dpy, text, XmRXmString);
    XmStringFree(result);
    return False;
}

Boolean CvtStringToXmStringTable(Display *dpy, XrmValue *args, Cardinal *num_args,
                                 XrmValue *from, XrmValue *to, XtPointer *converter_data)
{
    if (num_args && *num_args != 0)
        warnExtraArgs(dpy, "cvtStringToXmStringTable",
                      "String to XmStringTable converter needs no extra arguments");
    // A missing source reads as the empty text: count 0 and a table holding only its NULL
    // terminator.
    const char *text = (from && from->addr) ? reinterpret_cast<const char *>(from->addr) : "";
    int count = getCStrCount(text);
    // count + 1 zeroed slots keep the table NULL-ended.
    XmString *table =
        reinterpret_cast<XmString *>(XtCalloc(count + 1, sizeof(XmString)));
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    std::mbstate_t state{};
    bool quoted = false;
    char *item = copy.data();
    for (int i = 0; i < count; ++i) {
        char *delim = getNextCStrDelim(item, state, quoted);
        if (delim)
            *delim = '\0';
        // Each item, its delimiter cut off, is converted straight into its slot; it keeps its
        // quotes and blanks, and its own leading two colons select the segment reader.
        XrmValue itemFrom = {static_cast<unsigned int>(std::strlen(item) + 1),
                             reinterpret_cast<XPointer>(item)};
        XrmValue itemTo = {sizeof(XmString), reinterpret_cast<XPointer>(&table[i])};
        CvtStringToXmString(dpy, args, num_args, &itemFrom, &itemTo, converter_data);
        // The last item has no delimiter after it.
        if (!delim)
            break;
        item = delim + 1;
    }
    if (placeResult(to, table, xmStringTableResult))
        return True;
    if (dpy)
        XtDisplayStringConversionWarning(dpy, text, XmRXmStringTable);
    freeTable(table);
    return False;
}

void XmStringCvtDestroy(XtAppContext, XrmValue *to, XtPointer, XrmValue *, Cardinal *)
{
    // to->addr holds the compound string the converter made; that string is freed, not the storage
    // holding it.
    if (to && to->addr)
        XmStringFree(*reinterpret_cast<XmString *>(to->addr));
}

void XmStringTableCvtDestroy(XtAppContext, XrmValue *to, XtPointer, XrmValue *, Cardinal *)
{
    if (to && to->addr)
        freeTable(*reinterpret_cast<XmString **>(to->addr));
}

void RegisterBxConverters(XtAppContext appContext)
{
    // XtCacheNone makes each request convert anew; each converter is paired with the destructor
    // matching its kind of result.
    XtAppSetTypeConverter(appContext, XmRString, XmRXmString, CvtStringToXmString, nullptr, 0,
                          XtCacheNone, XmStringCvtDestroy);
    XtAppSetTypeConverter(appContext, XmRString, XmRXmStringTable, CvtStringToXmStringTable,
                          nullptr, 0, XtCacheNone, XmStringTableCvtDestroy);
}

XtPointer CONVERT(Widget w, const char *from_string, const char *to_type, int, Boolean *success)
{
    Boolean dummy;
    // A NULL success flag is pointed at a local, so the writes below need no checks.
    if (!success)
        success = &dummy;
    *success = False;
    if (!w || !from_string || !to_type)
        return nullptr;
    XrmValue from = {static_cast<unsigned int>(std::strlen(from_string) + 1),
                     const_cast<XPointer>(from_string)};
    XrmValue to = {0, nullptr};
    // to starts empty, so the converter supplies the storage; its value is read out at once,
    // before another conversion can overwrite it.
    if (!XtConvertAndStore(w, XmRString, &from, to_type, &to) || !to.addr)
        return nullptr;
    *success = True;
    // For these types the address of the converted value is returned; for all others, the value
    // itself packed into the pointer.
    if (!std::strcmp(to_type, "String") || !std::strcmp(to_type, "Double") ||
        !std::strcmp(to_type, "Float"))
        return to.addr;
    // By the size of the converted value. Pointer-sized values (compound
    // strings, tables, pixels) are read whole: a 32-bit read would cut them.
    switch (to.size) {
    // Sizes 1, 2 and 4 are read as signed and sign-extended; example: a 2-byte -1 returns
    // (XtPointer)-1.
    case 1:
        return reinterpret_cast<XtPointer>(static_cast<intptr_t>(*reinterpret_cast<signed char *>(to.addr)));
    case 2:
        return reinterpret_cast<XtPointer>(static_cast<intptr_t>(*reinterpret_cast<int16_t *>(to.addr)));
    case 4:
        return reinterpret_cast<XtPointer>(static_cast<intptr_t>(*reinterpret_cast<int32_t *>(to.addr)));
    default: {
        XtPointer value = nullptr;
        // Values larger than a pointer are cut to the pointer's size.
        std::memcpy(&value, to.addr, to.size < sizeof value ? to.size : sizeof value);
        return value;
    }
    }
}

}  // extern "C"
