// The two element kinds beside the static image that a gauge may use, and
// the argument record of a tooltip text. Each begins with the 60 bytes that
// every element shares (GaugeElementHead); the host reads the rest at fixed
// offsets, pinned here with static_asserts.
#pragma once

#include "gauge_interface.h"

struct GaugeImageByValueElement;
struct GaugeTextElement;

// Element callbacks: the host passes the element's own address.
typedef double(HOSTCALL* ImageValueCallback)(GaugeImageByValueElement* element);
typedef double(HOSTCALL* ElementTextCallback)(GaugeTextElement* element);
// A tooltip argument's text: six 32-bit values from the host's mouse
// handling, which no module reads.
typedef const char*(HOSTCALL* TooltipTextCallback)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                   uint32_t);

// Kind 4: one image out of several, chosen by a value. The host shows bitmap
// head.bitmapId + value, for values from 0 to imageCount - 1.
struct GaugeImageByValueElement {
    GaugeElementHead head;          // kind 4, first bitmap id, position, owner ...
    uint32_t reserved60[8];         // 0
    uint32_t selectMode;            // placed by the module (3), read only by the host
    uint32_t reserved96[4];         // 0
    uint32_t imageCount;            // images in the run of consecutive bitmap ids
    uint32_t reserved116[4];        // 0
    ImageValueCallback valueCallback;  // which image to show
    uint32_t reserved136;           // 0
};
static_assert(sizeof(GaugeImageByValueElement) == 140, "GaugeImageByValueElement");
static_assert(offsetof(GaugeImageByValueElement, head) == 0, "ImageByValue.head");
static_assert(offsetof(GaugeImageByValueElement, reserved60) == 60, "ImageByValue.reserved60");
static_assert(offsetof(GaugeImageByValueElement, selectMode) == 92, "ImageByValue.selectMode");
static_assert(offsetof(GaugeImageByValueElement, reserved96) == 96, "ImageByValue.reserved96");
static_assert(offsetof(GaugeImageByValueElement, imageCount) == 112, "ImageByValue.imageCount");
static_assert(offsetof(GaugeImageByValueElement, reserved116) == 116, "ImageByValue.reserved116");
static_assert(offsetof(GaugeImageByValueElement, valueCallback) == 132, "ImageByValue.valueCallback");
static_assert(offsetof(GaugeImageByValueElement, reserved136) == 136, "ImageByValue.reserved136");

// Kind 2: a line of text that the host draws from a buffer of its own.
struct GaugeTextElement {
    GaugeElementHead head;        // kind 2, bitmap -1, position, owner ...
    uint32_t reserved60[31];      // 0
    char* textBuffer;             // null in the module; the host stores its buffer here
    uint32_t reserved188;         // 0
    int32_t width;                // pixels
    int32_t height;               // pixels
    uint32_t reserved200[2];      // 0
    uint32_t textColour;          // 0x00BBGGRR
    uint32_t backgroundColour;    // 0x00BBGGRR
    uint32_t highlightColour;     // 0x00BBGGRR
    uint32_t reserved220[7];      // 0
    char fontName[32];            // a font of the host, NUL-padded
    int32_t fontWeight;
    uint32_t charSet;
    uint32_t fontOption288;       // placed by the module, read only by the host
    uint32_t fontOption292;       // placed by the module, read only by the host
    uint32_t reserved296[4];      // 0
    ElementTextCallback textCallback;  // fills textBuffer
    uint32_t reserved316[2];      // 0
};
static_assert(sizeof(GaugeTextElement) == 324, "GaugeTextElement");
static_assert(offsetof(GaugeTextElement, head) == 0, "Text.head");
static_assert(offsetof(GaugeTextElement, reserved60) == 60, "Text.reserved60");
static_assert(offsetof(GaugeTextElement, textBuffer) == 184, "Text.textBuffer");
static_assert(offsetof(GaugeTextElement, reserved188) == 188, "Text.reserved188");
static_assert(offsetof(GaugeTextElement, width) == 192, "Text.width");
static_assert(offsetof(GaugeTextElement, height) == 196, "Text.height");
static_assert(offsetof(GaugeTextElement, reserved200) == 200, "Text.reserved200");
static_assert(offsetof(GaugeTextElement, textColour) == 208, "Text.textColour");
static_assert(offsetof(GaugeTextElement, backgroundColour) == 212, "Text.backgroundColour");
static_assert(offsetof(GaugeTextElement, highlightColour) == 216, "Text.highlightColour");
static_assert(offsetof(GaugeTextElement, reserved220) == 220, "Text.reserved220");
static_assert(offsetof(GaugeTextElement, fontName) == 248, "Text.fontName");
static_assert(offsetof(GaugeTextElement, fontWeight) == 280, "Text.fontWeight");
static_assert(offsetof(GaugeTextElement, charSet) == 284, "Text.charSet");
static_assert(offsetof(GaugeTextElement, fontOption288) == 288, "Text.fontOption288");
static_assert(offsetof(GaugeTextElement, fontOption292) == 292, "Text.fontOption292");
static_assert(offsetof(GaugeTextElement, reserved296) == 296, "Text.reserved296");
static_assert(offsetof(GaugeTextElement, textCallback) == 312, "Text.textCallback");
static_assert(offsetof(GaugeTextElement, reserved316) == 316, "Text.reserved316");

// One argument of a kind-4 mouse record's text: the host replaces insert n
// ("%n!s!") by what argument n's callback returns.
struct TooltipArgumentRecord {
    uint32_t reserved[17];          // 0
    TooltipTextCallback textCallback;
};
static_assert(sizeof(TooltipArgumentRecord) == 72, "TooltipArgumentRecord");
static_assert(offsetof(TooltipArgumentRecord, textCallback) == 68, "TooltipArgument.textCallback");

// Mouse flag of a child area: a single click of the left button.
const uint32_t MouseLeftSingle = 0x20000000;
