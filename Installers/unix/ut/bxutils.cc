// Builder utilities beside the converters: widget lookup by name, pixmaps
// from XPM data and small helpers that generated code calls.
#include "bxutils.h"

#include <Xm/RowColumn.h>
#include <X11/Shell.h>
#include <X11/xpm.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The resource-line functions keep their lines within this many bytes.
const size_t lineMax = 1000;

// The unsigned char cast keeps isspace defined for bytes above 127; an all-blank text gives "".
std::string trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// The names of a widget list "a, b" or "[a, b]".
std::vector<std::string> widgetNames(const char *list)
{
    std::string text(list);
    // Everything up to the first '[' and from the last ']' goes, each on its own, so "x [a, b] y"
    // leaves "a, b".
    size_t open = text.find('[');
    if (open != std::string::npos)
        text.erase(0, open + 1);
    size_t close = text.rfind(']');
    if (close != std::string::npos)
        text.erase(close);
    text = trim(text);
    // Only pieces empty as split are dropped; one of blanks is an empty name,
    // looked up and reported like any other.
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                          : comma - start);
        if (!piece.empty())
            names.push_back(trim(piece));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return names;
}

// Lines go into a private database first, then are combined into the display's database with
// override False, so a resource already set there keeps its value.
void mergeLines(Widget w, const std::vector<std::string> &lines)
{
    XrmDatabase db = nullptr;
    for (const std::string &line : lines)
        XrmPutLineResource(&db, line.c_str());
    // With no lines there is no database and the display's is left untouched.
    if (!db)
        return;
    XrmDatabase target = XtDatabase(XtDisplay(w));
    XrmCombineDatabase(db, &target, False);
}

// Declared apart so that the printf-format attribute lets the compiler check each call's arguments
// against its format.
bool formatLine(std::vector<std::string> &lines, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

bool formatLine(std::vector<std::string> &lines, const char *format, ...)
{
    char line[lineMax];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    // A line that needs lineMax characters or more is not added, so 999 is the longest kept; the
    // callers here ignore the false.
    if (n < 0 || static_cast<size_t>(n) >= sizeof line)
        return false;
    lines.push_back(line);
    return true;
}

const char *orEmpty(const char *s)
{
    return s ? s : "";
}

}  // namespace

extern "C" {

// Names keep their order, and each search stops at the first ancestor with a match. Names not
// found are left out, so "[ok, cancel]" with no cancel gives {ok, NULL} and prints "Cannot find
// widget *cancel".
Widget *BxWidgetIdsFromNames(Widget ref, const char *cbName, const char *stringList)
{
    std::vector<Widget> found;
    for (const std::string &name : widgetNames(stringList ? stringList : "")) {
        std::string pattern = "*" + name;
        Widget match = nullptr;
        for (Widget from = ref; from && !match; from = XtParent(from))
            match = XtNameToWidget(from, pattern.c_str());
        if (match)
            found.push_back(match);
        else
            std::printf("Callback Error (%s):\n\tCannot find widget %s\n", orEmpty(cbName),
                        pattern.c_str());
    }
    // Flushed so that the reports appear now, even when standard output is buffered.
    std::fflush(stdout);
    Widget *ids = reinterpret_cast<Widget *>(XtMalloc((found.size() + 1) * sizeof(Widget)));
    for (size_t i = 0; i < found.size(); ++i)
        ids[i] = found[i];
    ids[found.size()] = nullptr;
    return ids;
}

// Depth and colormap come from w, the visual from the default screen; null data takes the same
// warning path as bad data.
Pixmap XPM_PIXMAP(Widget w, char **pixmapName)
{
    Display *dpy = XtDisplay(w);
    Cardinal depth = 0;
    Colormap colormap = 0;
    XtVaGetValues(w, XmNdepth, &depth, XmNcolormap, &colormap, NULL);
    XpmAttributes attrs;
    std::memset(&attrs, 0, sizeof attrs);
    attrs.visual = DefaultVisual(dpy, DefaultScreen(dpy));
    attrs.colormap = colormap;
    attrs.depth = depth;
    attrs.valuemask = XpmVisual | XpmColormap | XpmDepth;
    Pixmap pixmap = 0, mask = 0;
    int status = pixmapName ? XpmCreatePixmapFromData(dpy, RootWindow(dpy, DefaultScreen(dpy)),
                                                      pixmapName, &pixmap, &mask, &attrs)
                            : XpmFileInvalid;
    // Only the pixmap is kept; the mask is freed at once.
    if (mask)
        XFreePixmap(dpy, mask);
    XpmFreeAttributes(&attrs);
    // Xpm's error codes are negative, so a positive status such as a colour warning still returns
    // the pixmap.
    if (status < XpmSuccess || !pixmap) {
        if (pixmap)
            XFreePixmap(dpy, pixmap);
        XtWarning("Could not create pixmap.");
        return XmUNSPECIFIED_PIXMAP;
    }
    return pixmap;
}

// Other events and other buttons are ignored; the menu is placed at the press before it is
// managed.
void MENU_POST(Widget, XtPointer mw, XEvent *ev, Boolean *)
{
    Widget menu = static_cast<Widget>(mw);
    if (!menu || !ev || ev->type != ButtonPress)
        return;
    unsigned int whichButton = 0;
    XtVaGetValues(menu, XmNwhichButton, &whichButton, NULL);
    if (ev->xbutton.button != whichButton)
        return;
    XmMenuPosition(menu, &ev->xbutton);
    XtManageChild(menu);
}

// args must have room at index *argcnt.
void SET_BACKGROUND_COLOR(Widget, ArgList args, Cardinal *argcnt, Pixel bg_color)
{
    XtSetArg(args[*argcnt], XmNbackground, bg_color);
    ++*argcnt;
}

// A null start gives null.
Widget BxFindTopShell(Widget start)
{
    Widget top = start;
    while (top && XtParent(top))
        top = XtParent(top);
    return top;
}

float *SINGLE(float val)
{
    float *cell = static_cast<float *>(std::malloc(sizeof(float)));
    if (cell)
        *cell = val;
    return cell;
}

double *DOUBLE(double val)
{
    double *cell = static_cast<double *>(std::malloc(sizeof(double)));
    if (cell)
        *cell = val;
    return cell;
}

// The spec follows "*<_name>" directly and supplies its own separator: _name "dlg" with
// ".background: grey" gives "*dlg.background: grey".
void setDefaultResources(const char *_name, Widget w, char **resourceSpec)
{
    if (!w || !resourceSpec)
        return;
    std::vector<std::string> lines;
    for (char **spec = resourceSpec; *spec; ++spec)
        formatLine(lines, "*%s%s", orEmpty(_name), *spec);
    mergeLines(w, lines);
}

void InitAppDefaults(Widget parent, UIAppDefault *defs)
{
    if (!parent || !defs)
        return;
    XrmDatabase db = XrmGetDatabase(XtDisplay(parent));
    if (!db)
        return;
    // The query is class name, widget name (the class name when empty), the instance name when not
    // empty, then the resource. It is used for names and classes alike: "Dlg", "", NULL,
    // "labelString" looks up Dlg.Dlg.labelString. A record with no entry keeps its value.
    for (UIAppDefault *def = defs; def->wName; ++def) {
        XrmQuark quarks[5];
        int n = 0;
        quarks[n++] = XrmStringToQuark(orEmpty(def->cName));
        quarks[n++] = XrmStringToQuark(*def->wName ? def->wName : orEmpty(def->cName));
        if (def->cInstName && *def->cInstName)
            quarks[n++] = XrmStringToQuark(def->cInstName);
        quarks[n++] = XrmStringToQuark(orEmpty(def->wRsc));
        quarks[n] = NULLQUARK;
        XrmRepresentation type;
        XrmValue value;
        if (XrmQGetResource(db, quarks, quarks, &type, &value) && value.addr) {
            char *copy = strdup(value.addr);
            if (copy)
                def->value = copy;
        }
    }
}

void SetAppDefaults(Widget w, UIAppDefault *defs, const char *inst_name)
{
    if (!w || !defs || !inst_name)
        return;
    std::string path;
    // Each widget from w up to, but not including, the application shell is prefixed as "*name",
    // so ok inside form f gives "*f*ok".
    for (Widget p = w; p && !XtIsApplicationShell(p); p = XtParent(p))
        path = "*" + std::string(XtName(p)) + path;
    // A path this long leaves no room in any line.
    if (path.size() >= lineMax)
        return;
    std::vector<std::string> lines;
    for (UIAppDefault *def = defs; def->wName; ++def) {
        if (!def->value)
            continue;
        const char *wName = def->wName, *wRsc = orEmpty(def->wRsc), *value = def->value;
        // Four shapes of line: a named instance "path.w*inst.rsc"; an empty one "path.w.rsc"; with
        // no instance, inst_name goes in, as in "*f*ok*inst*label.labelString: v", with the widget
        // name dropped when it is empty.
        if (def->cInstName && *def->cInstName)
            formatLine(lines, "%s.%s*%s.%s: %s", path.c_str(), wName, def->cInstName, wRsc, value);
        else if (def->cInstName)
            formatLine(lines, "%s.%s.%s: %s", path.c_str(), wName, wRsc, value);
        else if (*wName)
            formatLine(lines, "%s*%s*%s.%s: %s", path.c_str(), inst_name, wName, wRsc, value);
        else
            formatLine(lines, "%s*%s.%s: %s", path.c_str(), inst_name, wRsc, value);
    }
    mergeLines(w, lines);
}

}  // extern "C"
