// A gauge's panel as the host drives it, without drawing: the host refreshes
// text and value elements through their callbacks, routes a left click at a
// point of the gauge to the click area under it, and resolves the tooltip
// text under a point. Tests and the demo use these to work a panel by
// coordinates.
#pragma once

#include <string>

#include "gauge_element_kinds.h"

namespace headless {

// The text buffer that the headless host gives each text element. Before
// every refresh it is filled with TextBufferFill, so a test can see how far
// a callback wrote.
const size_t TextBufferSize = 64;
const char TextBufferFill = '\xCD';

// The gauge's first text element (kind 2), found by walking the element tree.
GaugeTextElement* FindTextElement(GaugeRecord* gauge);
// The gauge's first image-by-value element (kind 4).
GaugeImageByValueElement* FindImageByValueElement(GaugeRecord* gauge);

// Refreshes the text element as the host does before drawing it: on first
// use the host stores its buffer's address into the element, then it calls
// the element's text callback. Returns the text up to its NUL.
std::string RefreshText(GaugeRecord* gauge);
// The host's buffer of the gauge's text element; null before the first refresh.
const char* TextBufferOf(GaugeRecord* gauge);

// The value callback's result, and the bitmap the host would show for it:
// the element's first bitmap id plus the value, clamped to its image count.
double RefreshValue(GaugeRecord* gauge);
int32_t ShownImage(GaugeRecord* gauge);

// A single left click at (x, y) in gauge pixels: runs the routine of the
// first child area whose box contains the point and whose flags include a
// left single click. Returns the routine that ran, or null for none.
const void* ClickAt(GaugeRecord* gauge, int x, int y);

// The tooltip at (x, y): the text of the innermost parent area that contains
// the point, with each insert "%n!s!" replaced by what argument n's callback
// returns. Empty when that area has no text. A parent box of zero size
// stands for the whole gauge.
std::string TooltipAt(GaugeRecord* gauge, int x, int y);

}  // namespace headless
