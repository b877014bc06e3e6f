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

}  // namespace gui

#endif
