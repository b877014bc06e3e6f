// Reads a compound string back component by component, and as the lines a
// label would show, for checks in unit and GUI tests.
#ifndef XMSTRING_COMPONENTS_H
#define XMSTRING_COMPONENTS_H

#include <Xm/Xm.h>

#include <string>
#include <vector>

namespace xms {

// One component: "dir:L", "dir:R", "sep", "text:<text>" or "tag:<tag>"
// (a tag is listed only when it changes), "other:<type>".
inline std::vector<std::string> components(XmString s)
{
    std::vector<std::string> out;
    XmStringContext context;
    if (!s || !XmStringInitContext(&context, s))
        return out;
    for (;;) {
        unsigned int length = 0;
        XtPointer value = nullptr;
        XmStringComponentType type = XmStringGetNextTriple(context, &length, &value);
        if (type == XmSTRING_COMPONENT_END) {
            XtFree(static_cast<char *>(value));
            break;
        }
        const char *bytes = static_cast<const char *>(value);
        switch (type) {
        case XmSTRING_COMPONENT_DIRECTION:
            out.push_back(*static_cast<XmStringDirection *>(value) == XmSTRING_DIRECTION_R_TO_L
                              ? "dir:R"
                              : "dir:L");
            break;
        case XmSTRING_COMPONENT_SEPARATOR:
            out.push_back("sep");
            break;
        case XmSTRING_COMPONENT_TEXT:
        case XmSTRING_COMPONENT_LOCALE_TEXT:
            out.push_back("text:" + std::string(bytes ? bytes : "", length));
            break;
        case XmSTRING_COMPONENT_TAG:
            out.push_back("tag:" + std::string(bytes ? bytes : "", length));
            break;
        default:
            out.push_back("other:" + std::to_string(type));
            break;
        }
        XtFree(static_cast<char *>(value));
    }
    XmStringFreeContext(context);
    return out;
}

// The text as shown: text components in order, a newline for each
// separator.
inline std::string lines(XmString s)
{
    std::string text;
    for (const std::string &c : components(s)) {
        if (c == "sep")
            text += '\n';
        else if (c.compare(0, 5, "text:") == 0)
            text += c.substr(5);
    }
    return text;
}

}  // namespace xms

#endif
