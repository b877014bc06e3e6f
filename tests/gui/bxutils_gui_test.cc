// The converters as the toolkit uses them, CONVERT by resource size, widget
// lookup by name, XPM pixmaps and the application-default helpers.
#include <gtest/gtest.h>

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bxutils.h"
#include "gui_harness.h"
#include "uiut.h"
#include "xmstring_components.h"

namespace {

// CONVERT returns small values packed into its pointer result; this casts them back to an integer
// so the cases can compare them.
intptr_t value(Widget w, const char *text, const char *type, Boolean *ok)
{
    return reinterpret_cast<intptr_t>(CONVERT(w, text, type, 0, ok));
}

// Integer-like types come back inside the pointer, string and floating types as an address,
// failures as NULL with the flag 0.
TEST(Convert, ResultsByTypeAndSize)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, app.main, NULL);
        Widget la = XtVaCreateManagedWidget("laTarget", xmLabelWidgetClass, form, NULL);
        Widget other = XtVaCreateManagedWidget("laOther", xmLabelWidgetClass, form, NULL);
        // 2 is neither True nor False, so each check proves CONVERT set the flag.
        Boolean ok = 2;
        struct Case {
            const char *type, *text;
            intptr_t expected;
        };
        // 1- and 2-byte values are sign-extended; 4-byte ones taken as int.
        const Case cases[] = {
            {XtRBoolean, "True", 1},         {XtRUnsignedChar, "200", -56},
            {XmRAlignment, "alignment_end", XmALIGNMENT_END},
            {XtRDimension, "40000", -25536}, {XtRPosition, "-5", -5},
            {XtRInt, "-7", -7},              {XtRPixel, "red", 0xff0000},
        };
        // Worked: "200" stored in one byte is 0xC8, read back signed as -56; "40000" in a 16-bit
        // Dimension is 0x9C40, which sign-extends to 40000 - 65536 = -25536.
        for (const Case &c : cases) {
            intptr_t v = value(la, c.text, c.type, &ok);
            // The message names the type, value and flag so a failing case identifies itself.
            gui::check(ok == 1 && v == c.expected,
                       std::string(c.type) + " gave " + std::to_string(v) + " ok " + std::to_string(ok));
        }
        // Pointer-sized values come whole.
        gui::check(value(la, "laOther", XmRWidget, &ok) == reinterpret_cast<intptr_t>(other) && ok,
                   "Widget");
        // Two quoted segments after the prefix become two lines, read back as "a\nb".
        XmString s = static_cast<XmString>(CONVERT(la, ":::t\"a\"\"b\"", XmRXmString, 0, &ok));
        gui::check(ok && xms::lines(s) == "a\nb", "XmString " + xms::lines(s));
        XmStringFree(s);
        // Entries are split at commas, plain or prefixed; the table ends with a null entry,
        // checked as t[2].
        XmString *t = static_cast<XmString *>(CONVERT(la, "x,::\"y\"", XmRXmStringTable, 0, &ok));
        gui::check(ok && t && xms::lines(t[0]) == "x" && xms::lines(t[1]) == "y" && !t[2],
                   "XmStringTable");
        // The table is released through its converter destructor, given, as the toolkit would, an
        // XrmValue holding the address of the table pointer.
        XrmValue tv = {sizeof t, reinterpret_cast<XPointer>(&t)};
        XmStringTableCvtDestroy(app.context, &tv, nullptr, nullptr, nullptr);
        // String, Double and Float: the address of the value.
        const char *text = "some text";
        const char *str = static_cast<const char *>(CONVERT(la, text, XtRString, 0, &ok));
        gui::check(ok && str && std::string(str) == text, "String");
        float *f = static_cast<float *>(CONVERT(la, "2.5", XtRFloat, 0, &ok));
        gui::check(ok && f && *f == 2.5f, "Float");
        // A failed conversion: NULL and success 0 (the toolkit warns).
        ok = 2;
        gui::check(CONVERT(la, "abc", XtRInt, 0, &ok) == nullptr && ok == 0, "failed Int");
        ok = 2;
        gui::check(CONVERT(la, "x", "NoSuchType", 0, &ok) == nullptr && ok == 0, "unknown type");
        gui::say("done");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "done\n");
    // The toolkit's warning for the failed Int reaches stderr.
    EXPECT_NE(r.err.find("Cannot convert string \"abc\" to type Int"), std::string::npos) << r.err;
}

TEST(Convert, OurConvertersServeEveryWayATextBecomesACompoundString)
{
    gui::Result r = gui::run([] {
        gui::App app;
        // A resource file line, a typed argument and a string-table resource.
        XrmDatabase db = XtDatabase(XtDisplay(app.shell));
        XrmPutLineResource(&db, "*laFromFile.labelString: :::t\"from\"\"file\"");
        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, app.main, NULL);
        Widget file = XtVaCreateManagedWidget("laFromFile", xmLabelWidgetClass, form, NULL);
        const char typed[] = "::#big\"typed\":t\"arg\"";
        // sizeof typed counts the terminating NUL; the expected "[typedarg\n]" shows both segments
        // joined on one line ending in a break.
        Widget arg = XtVaCreateManagedWidget("laTyped", xmLabelWidgetClass, form, XtVaTypedArg,
                                             XmNlabelString, XmRString, typed, sizeof typed, NULL);
        // Three comma-separated items, the middle one two lines, so four item lines are printed
        // for three items.
        const char items[] = "one,:::t\"two\"\"lines\",three";
        Widget list = XtVaCreateManagedWidget("list", xmListWidgetClass, form, XtVaTypedArg,
                                              XmNitems, XmRString, items, sizeof items,
                                              XmNitemCount, 3, NULL);
        gui::say("[%s] [%s]", gui::label(file).c_str(), gui::label(arg).c_str());
        XmStringTable got = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNitems, &got, XmNitemCount, &count, NULL);
        for (int i = 0; i < count; ++i)
            gui::say("item %s", xms::lines(got[i]).c_str());
        // Registering again changes nothing.
        RegisterBxConverters(app.context);
        // After registering again the same syntax still converts, giving "again\nhere".
        TR_instUpdateLabelString(arg, ":::t\"again\"\"here\"");
        gui::say("[%s]", gui::label(arg).c_str());
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[from\nfile] [typedarg\n]\nitem one\nitem two\nlines\nitem three\n[again\nhere]\n");
}

// Under the Xt converter protocol a destination too small is refused with False and its size set
// to what is needed, here sizeof(XmString).
TEST(Convert, DestinationTooSmallIsWarnedAboutAndRefused)
{
    gui::Result r = gui::run([] {
        gui::App app;
        const char text[] = "short";
        XrmValue from = {sizeof text, const_cast<char *>(text)};
        char small[1];
        XrmValue to = {sizeof small, small};
        Cardinal none = 0;
        gui::check(!CvtStringToXmString(XtDisplay(app.shell), nullptr, &none, &from, &to, nullptr),
                   "accepted a 1-byte destination");
        gui::check(to.size == sizeof(XmString), "size not corrected");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Cannot convert string \"short\" to type XmString"), std::string::npos)
        << r.err;
}

TEST(WidgetIds, NamesWithAndWithoutBracketsFoundThroughAncestors)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, app.main, NULL);
        Widget branchA = XtVaCreateManagedWidget("branchA", xmRowColumnWidgetClass, form, NULL);
        Widget branchB = XtVaCreateManagedWidget("branchB", xmRowColumnWidgetClass, form, NULL);
        Widget oneA = XtVaCreateManagedWidget("pbOne", xmPushButtonWidgetClass, branchA, NULL);
        Widget two = XtVaCreateManagedWidget("pbTwo", xmPushButtonWidgetClass, branchA, NULL);
        Widget oneB = XtVaCreateManagedWidget("pbOne", xmPushButtonWidgetClass, branchB, NULL);
        Widget three = XtVaCreateManagedWidget("laThree", xmLabelWidgetClass, branchB, NULL);
        // BxWidgetIdsFromNames returns a null-terminated array released with XtFree; "TestCB" is
        // the name its error messages carry.
        auto ids = [](Widget ref, const char *list) {
            Widget *found = BxWidgetIdsFromNames(ref, "TestCB", list);
            std::string names;
            for (Widget *w = found; *w; ++w)
                names += std::string(XtName(*w)) + "@" + XtName(XtParent(*w)) + " ";
            XtFree(reinterpret_cast<char *>(found));
            return names;
        };
        // From pbTwo: its own branch's pbOne is nearest; laThree is found from the form.
        for (const char *list : {"pbOne,laThree", "[pbOne, laThree]", "  [ pbOne ,  laThree ]  ",
                                 "pbOne,,laThree,"})
            gui::say("%s", ids(two, list).c_str());
        // From laThree the nearest pbOne is the one in its own branch, branchB.
        gui::say("%s", ids(three, "pbOne").c_str());
        // An empty list, brackets around blanks and a lone comma between blanks all give an empty
        // array with no error, unlike "pbOne, ,pbTwo" below.
        gui::say("[%s] [%s] [%s]", ids(two, "").c_str(), ids(two, "[  ]").c_str(),
                 ids(two, " , ").c_str());
        // An unknown name is reported in the output and skipped; the names that resolve are still
        // returned in order.
        gui::say("%s", ids(two, "pbOne, nowhere, pbTwo").c_str());
        // A piece of blanks between commas is a name, empty once trimmed: searched, not found.
        gui::say("%s", ids(two, "pbOne, ,pbTwo").c_str());
        (void)oneA, (void)oneB;
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "pbOne@branchA laThree@branchB \npbOne@branchA laThree@branchB \n"
              "pbOne@branchA laThree@branchB \npbOne@branchA laThree@branchB \n"
              "pbOne@branchB \n[] [] []\n"
              "Callback Error (TestCB):\n\tCannot find widget *nowhere\n"
              "pbOne@branchA pbTwo@branchA \n"
              "Callback Error (TestCB):\n\tCannot find widget *\n"
              "pbOne@branchA pbTwo@branchA \n");
}

// A 3x2 image: red, green, blue over three transparent pixels.
const char *goodXpm[] = {"3 2 4 1", "r c #ff0000", "g c #00ff00", "b c #0000ff", ". c None",
                         "rgb", "..."};

// XPM_PIXMAP turns XPM data into a pixmap for the widget's display, or XmUNSPECIFIED_PIXMAP when
// the data cannot be used.
TEST(XpmPixmap, GoodDataGivesThePixmapBrokenDataTheUnspecifiedOne)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget la = XtVaCreateManagedWidget("laIcon", xmLabelWidgetClass, app.main, NULL);
        Pixmap p = XPM_PIXMAP(la, const_cast<char **>(goodXpm));
        gui::check(p != XmUNSPECIFIED_PIXMAP && p != 0, "no pixmap");
        Window root;
        int x, y;
        unsigned int w = 0, h = 0, border, depth = 0;
        // Size and depth are read back from the server; the 0xffffff mask keeps the colour bits,
        // so pixel (0,0) is r and (2,0) is b of goodXpm.
        XGetGeometry(XtDisplay(la), p, &root, &x, &y, &w, &h, &border, &depth);
        XImage *img = XGetImage(XtDisplay(la), p, 0, 0, w, h, AllPlanes, ZPixmap);
        gui::say("%ux%u depth %u first pixel %06lx third %06lx", w, h, depth,
                 XGetPixel(img, 0, 0) & 0xffffff, XGetPixel(img, 2, 0) & 0xffffff);
        XDestroyImage(img);
        // The pixmap belongs to the caller, so it is freed here.
        XFreePixmap(XtDisplay(la), p);

        // A header that is not XPM and a valid header with an unparsable colour both give
        // XmUNSPECIFIED_PIXMAP.
        const char *broken[] = {"not an xpm header"};
        const char *badColours[] = {"2 1 1 1", "x c #nosuchcolour", "xx"};
        gui::say("%d", XPM_PIXMAP(la, const_cast<char **>(broken)) == XmUNSPECIFIED_PIXMAP);
        Pixmap q = XPM_PIXMAP(la, const_cast<char **>(badColours));
        gui::say("%d", q == XmUNSPECIFIED_PIXMAP);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3x2 depth 24 first pixel ff0000 third 0000ff\n1\n1\n");
    EXPECT_NE(r.err.find("Could not create pixmap."), std::string::npos) << r.err;
}

// setDefaultResources adds resource lines under an application name; SetAppDefaults writes, and
// InitAppDefaults reads, values described by a UIAppDefault table ending in an all-null entry.
TEST(AppDefaults, ResourceLinesReachTheDatabaseWithoutOverriding)
{
    gui::Result r = gui::run([] {
        gui::App app;
        // Static so the capture-less get lambda below can read the database.
        static XrmDatabase db = XtDatabase(XtDisplay(app.shell));
        // Put first so the test sees setDefaultResources leave an existing value alone: kept stays
        // "original" while added is new.
        XrmPutLineResource(&db, "*setup.kept: original");
        char spec1[] = ".kept: replaced", spec2[] = ".added: new";
        char *specs[] = {spec1, spec2, nullptr};
        setDefaultResources("setup", app.main, specs);
        auto get = [](const char *name) {
            char *type = nullptr;
            XrmValue v = {0, nullptr};
            std::string n = name;
            // The full name serves as class too; "-" marks a resource not found.
            return XrmGetResource(db, n.c_str(), n.c_str(), &type, &v) ? std::string(v.addr)
                                                                         : std::string("-");
        };
        gui::say("%s %s", get("x.setup.kept").c_str(), get("x.setup.added").c_str());

        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, app.main, NULL);
        Widget la = XtVaCreateManagedWidget("laName", xmLabelWidgetClass, form, NULL);
        char cls[] = "XmLabel", any[] = "", wName[] = "laName", rsc[] = "marginWidth",
             value[] = "17";
        UIAppDefault defs[] = {{cls, wName, nullptr, rsc, value},
                               {cls, any, nullptr, rsc, nullptr},
                               {nullptr, nullptr, nullptr, nullptr, nullptr}};
        SetAppDefaults(la, defs, "inst");
        // The line written: "*TopLevelShell*form*laName*inst*laName.marginWidth: 17".
        gui::say("%s", get("setup.TopLevelShell.form.laName.inst.laName.marginWidth").c_str());
        SetAppDefaults(la, defs, nullptr);

        XrmPutLineResource(&db, "XmLabel.laName.marginHeight: 9");
        char rsc2[] = "marginHeight";
        UIAppDefault read[] = {{cls, wName, nullptr, rsc2, nullptr},
                               {cls, any, nullptr, rsc2, nullptr},
                               {nullptr, nullptr, nullptr, nullptr, nullptr}};
        // InitAppDefaults fills value only for the entry whose widget name matches the database
        // line, giving "9 -"; the filled values are released with free below.
        InitAppDefaults(la, read);
        gui::say("%s %s", read[0].value ? read[0].value : "-", read[1].value ? read[1].value : "-");
        free(read[0].value);
        free(read[1].value);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "original new\n17\n9 -\n");
}

TEST(BuilderHelpers, SmallHelpers)
{
    gui::Result r = gui::run([] {
        gui::App app;
        Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, app.main, NULL);
        Widget la = XtVaCreateManagedWidget("la", xmLabelWidgetClass, form, NULL);
        // BxFindTopShell walks up from a child to app.shell and returns a shell it is given
        // unchanged.
        gui::check(BxFindTopShell(la) == app.shell, "top of a label");
        gui::check(BxFindTopShell(app.shell) == app.shell, "top of the top");
        Arg args[2];
        Cardinal n = 0;
        // The macro appends one Arg and advances the count, so n goes from 0 to 1.
        SET_BACKGROUND_COLOR(la, args, &n, 42);
        gui::check(n == 1 && std::string(args[0].name) == XmNbackground && args[0].value == 42,
                   "background argument");
        // SINGLE and DOUBLE return heap cells holding the value, freed with free.
        float *f = SINGLE(1.5f);
        double *d = DOUBLE(2.25);
        gui::check(*f == 1.5f && *d == 2.25, "cells");
        free(f);
        free(d);
        gui::say("ok");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
}

}  // namespace
