// Reading the progress dialog's bar back from its window, for the tests
// of the dialog and of the graphical run.
#ifndef PROGRESS_PROBE_H
#define PROGRESS_PROBE_H

#include <Xm/Xm.h>

#include <string>

#include "Progresscr.h"
#include "gui_input.h"

namespace gui {

// The pixel of the bar's window at x, y.
inline unsigned long pixelAt(int x, int y)
{
    XSync(XtDisplay(daProgress), False);
    XImage *image = XGetImage(XtDisplay(daProgress), XtWindow(daProgress), x, y, 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) gui::fail("no image of the bar");
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// The bar as a row of the top line: 'B' for the bar's colour, '.' for the
// background, '?' for anything else, sampled at each eighth of the width;
// then how the text's rows look left and right of the middle ("fg"/"bg"
// pixels found there).
inline std::string bar()
{
    Dimension width = 0, height = 0;
    Pixel fg = 0, bg = 0;
    XtVaGetValues(daProgress, XmNwidth, &width, XmNheight, &height, XmNforeground, &fg,
                  XmNbackground, &bg, nullptr);
    std::string row;
    for (int i = 0; i < 8; ++i) {
        unsigned long p = pixelAt(width * i / 8 + width / 16, 1);
        row += p == fg ? 'B' : p == bg ? '.' : '?';
    }
    return row;
}

// Whether the middle rows hold both colours on either side of x: the text
// drawn over the bar and over the background.
inline std::string textSides(int percent)
{
    Dimension width = 0, height = 0;
    Pixel fg = 0, bg = 0;
    XtVaGetValues(daProgress, XmNwidth, &width, XmNheight, &height, XmNforeground, &fg,
                  XmNbackground, &bg, nullptr);
    XSync(XtDisplay(daProgress), False);
    XImage *image = XGetImage(XtDisplay(daProgress), XtWindow(daProgress), 0, 0, width, height,
                              AllPlanes, ZPixmap);
    int x = percent * width / 100;
    bool bgOnBar = false, fgOffBar = false;
    for (int y = height / 4; y < height * 3 / 4; ++y)
        for (int i = width / 4; i < width * 3 / 4; ++i) {
            unsigned long p = XGetPixel(image, i, y);
            if (i < x && p == bg) bgOnBar = true;
            if (i >= x && p == fg) fgOffBar = true;
        }
    XDestroyImage(image);
    return std::string(bgOnBar ? "light text on the bar" : "no text on the bar") + ", " +
           (fgOffBar ? "dark text beside it" : "no text beside it");
}

// Where the text sits against its baseline (half the text's height, as the
// current-file label's fonts measure it, below the middle of the bar): its
// ink from above the baseline and, for the descender of the "p" in
// "completed", below it. The bar is full, so the text's ink is what shows
// the background.
inline std::string textAgainstBaseline(int percent)
{
    Dimension width = 0, height = 0;
    Pixel bg = 0;
    XmFontList fontList = nullptr;
    XtVaGetValues(daProgress, XmNwidth, &width, XmNheight, &height, XmNbackground, &bg, nullptr);
    XtVaGetValues(laProgressDestination, XmNfontList, &fontList, nullptr);
    std::string text = std::to_string(percent) + "% completed";
    XmString s = XmStringCreate(const_cast<char *>(text.c_str()),
                                const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    Dimension textWidth = 0, textHeight = 0;
    XmStringExtent(fontList, s, &textWidth, &textHeight);
    XmStringFree(s);
    int baseline = height / 2 + textHeight / 2;
    XSync(XtDisplay(daProgress), False);
    XImage *image = XGetImage(XtDisplay(daProgress), XtWindow(daProgress), 0, 0, width, height,
                              AllPlanes, ZPixmap);
    int top = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (XGetPixel(image, x, y) == bg) {
                if (top < 0) top = y;
                bottom = y;
            }
    XDestroyImage(image);
    if (top < 0) return "no text";
    return std::string(top < baseline ? "ink above the baseline" : "no ink above the baseline") +
           ", " + (bottom >= baseline ? "descender below it" : "nothing below it");
}

}  // namespace gui

#endif
