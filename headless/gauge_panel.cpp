// The headless host's panel handling: element refreshes, click routing and
// tooltip texts, read from the gauge's element tree and mouse list.
#include "gauge_panel.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace headless {
namespace {

// Depth-first, parent before children, so the first match in that order wins; children is a
// null-ended array, and a null array ends the branch.
GaugeElementHead* FindElement(GaugeElementHead* element, uint32_t kind) {
    if (!element) return nullptr;
    if (element->kind == kind) return element;
    if (!element->children) return nullptr;
    for (GaugeElement** child = element->children; *child; ++child)
        if (GaugeElementHead* found = FindElement(&(*child)->head, kind)) return found;
    return nullptr;
}

// Only the first entry of the element list is searched; a null gauge, list or entry gives null.
GaugeElementHead* TopElement(GaugeRecord* gauge) {
    if (!gauge || !gauge->elementList || !*gauge->elementList) return nullptr;
    return &(*gauge->elementList)->head;
}

// The host's text buffers, one per text element, kept for the process's life
// so that an element never points at freed memory.
std::map<GaugeTextElement*, std::unique_ptr<char[]>>& TextBuffers() {
    static std::map<GaugeTextElement*, std::unique_ptr<char[]>> buffers;
    return buffers;
}

// Zero width and height mean the whole gauge; otherwise the box is half-open, so x 10 with width 5
// covers 10 to 14.
bool Contains(const MouseArea& area, int x, int y) {
    if (area.width == 0 && area.height == 0) return true;
    return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// What the host passes to a click routine: the point and the mouse action.
struct ClickPoint {
    int32_t x, y;
};

}  // namespace

GaugeTextElement* FindTextElement(GaugeRecord* gauge) {
    return reinterpret_cast<GaugeTextElement*>(FindElement(TopElement(gauge), ElementText));
}

GaugeImageByValueElement* FindImageByValueElement(GaugeRecord* gauge) {
    return reinterpret_cast<GaugeImageByValueElement*>(FindElement(TopElement(gauge), ElementImageByValue));
}

std::string RefreshText(GaugeRecord* gauge) {
    GaugeTextElement* element = FindTextElement(gauge);
    if (!element || !element->textCallback) return std::string();
    // Made on the first refresh of an element and kept for every later one.
    std::unique_ptr<char[]>& buffer = TextBuffers()[element];
    if (!buffer) buffer.reset(new char[TextBufferSize]);
    // Refilled before every refresh so leftover text from the last call cannot pass for new
    // output.
    std::memset(buffer.get(), static_cast<unsigned char>(TextBufferFill), TextBufferSize);
    // An element that already holds a buffer address keeps it.
    if (!element->textBuffer) element->textBuffer = buffer.get();
    element->textCallback(element);
    const char* text = buffer.get();
    // strnlen stops at 64 bytes when the callback wrote no NUL.
    return std::string(text, strnlen(text, TextBufferSize));
}

const char* TextBufferOf(GaugeRecord* gauge) {
    GaugeTextElement* element = FindTextElement(gauge);
    auto found = TextBuffers().find(element);
    return found == TextBuffers().end() ? nullptr : found->second.get();
}

double RefreshValue(GaugeRecord* gauge) {
    GaugeImageByValueElement* element = FindImageByValueElement(gauge);
    // Gives 0.0 when there is no such element or it has no callback.
    if (!element || !element->valueCallback) return 0.0;
    return element->valueCallback(element);
}

int32_t ShownImage(GaugeRecord* gauge) {
    GaugeImageByValueElement* element = FindImageByValueElement(gauge);
    if (!element) return -1;
    double value = RefreshValue(gauge);
    // With 4 images last is 3: value 2.7 shows index 2, 5 shows 3, and -1 or NaN shows 0; with no
    // images every value shows index 0.
    int32_t last = element->imageCount > 0 ? static_cast<int32_t>(element->imageCount) - 1 : 0;
    int32_t index = 0;
    if (value >= last) index = last;
    else if (value > 0) index = static_cast<int32_t>(value);
    return element->head.bitmapId + index;
}

const void* ClickAt(GaugeRecord* gauge, int x, int y) {
    // Areas are scanned in list order up to the MouseEnd record.
    for (const MouseArea* area = gauge->mouseAreas; area && area->kind != MouseEnd; ++area) {
        if (area->kind != MouseChild || !(area->flags & MouseLeftSingle) || !Contains(*area, x, y)) continue;
        // The first area that matches ends the search, even when it has no routine to run.
        if (!area->routine) return nullptr;
        ClickPoint point = {x, y};
        // The routine gets the point's address as its first 32-bit argument and the click flag as
        // its second.
        reinterpret_cast<MouseRoutine>(const_cast<void*>(area->routine))(
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&point)), MouseLeftSingle);
        return area->routine;
    }
    return nullptr;
}

std::string TooltipAt(GaugeRecord* gauge, int x, int y) {
    // Open parents as a stack; the innermost one that contains the point wins.
    struct Open {
        const MouseArea* begin;
        bool contains;
        int depth;
    };
    std::vector<Open> open;
    const MouseArea* best = nullptr;
    int bestDepth = -1;
    for (const MouseArea* area = gauge->mouseAreas; area && area->kind != MouseEnd; ++area) {
        if (area->kind == MouseParentBegin) {
            // A parent counts as inside only when the enclosing open parent does too, so a point
            // outside an outer box never picks an inner one.
            bool inside = Contains(*area, x, y) && (open.empty() || open.back().contains);
            int depth = static_cast<int>(open.size());
            open.push_back({area, inside, depth});
            // Strictly deeper wins, so of two parents at the same depth the earlier one stays.
            if (inside && depth > bestDepth) {
                best = area;
                bestDepth = depth;
            }
        } else if (area->kind == MouseParentEnd && !open.empty()) {
            open.pop_back();
        }
    }
    if (!best) return std::string();
    // The parent's text is the first kind-4 record directly inside it.
    int depth = 0;
    // Walks from the chosen parent; depth counts nested parents so only records directly inside it
    // qualify, and its own end record stops the walk.
    for (const MouseArea* area = best + 1; area->kind != MouseEnd; ++area) {
        if (area->kind == MouseParentBegin) ++depth;
        if (area->kind == MouseParentEnd && depth-- == 0) break;
        if (area->kind != MouseParentText || depth != 0 || !area->routine) continue;
        const char* text = static_cast<const char*>(area->routine);
        const TooltipArgumentRecord* arguments = static_cast<const TooltipArgumentRecord*>(area->data);
        std::string result;
        for (const char* p = text; *p; ++p) {
            unsigned n = 0;
            int used = 0;
            // "%2!s!" reads n 2 and used 5; n must lie from 1 to the area's eventId, and text such
            // as "%x" that fails to match is copied as it stands.
            if (*p == '%' && std::sscanf(p, "%%%u!s!%n", &n, &used) == 1 && used > 0 && n >= 1 &&
                n <= area->eventId && arguments) {
                TooltipTextCallback callback = arguments[n - 1].textCallback;
                // The callback gets fixed arguments; a null callback or a null return inserts
                // nothing.
                const char* insert = callback ? callback(0xDEADBEEF, 1, 2, 3, 4, 5) : nullptr;
                result += insert ? insert : "";
                // Skips the rest of the insert; the loop's ++p steps past its last character.
                p += used - 1;
            } else {
                result += *p;
            }
        }
        return result;
    }
    return std::string();
}

}  // namespace headless
