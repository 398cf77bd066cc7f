// Where each schema holds script:
// - <Gauge>: Element/Visible; Value in Select, Rotate and Shift; Text/String
//   with %( ... )% parts; Mouse Area/Click; Tooltip (text with %( ... )%
//   parts); Update; Keys handlers; Macro bodies; attributes that hold a
//   variable. A Case's Value attribute is a constant.
// - <SimBase.Document>: Visibility; Script under Expression (Select,
//   Rotation, Shift), MouseClick and Update; GaugeString with %( ... )%
//   parts; Tooltip/DefaultScript (text with %( ... )% parts); Macro bodies.
//   Minimum and Maximum beside a Script are numbers.
// Comments (Comment elements, and their Value) are plain text in both.
#include "gauge_xml.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pugixml.hpp"
#include "text_matching.h"

namespace panelcheck {
namespace {

const int MacroDepthLimit = 8;

enum class Holder { None, Script, StringParts };

struct Walk {
    GaugeSchema schema;
    const std::vector<size_t>* lineStarts;
    pugi::xml_node root;
    const std::function<void(const VariableUse&)>* sink;
};

int LineOf(const Walk& walk, ptrdiff_t offset) {
    if (offset < 0) return 0;
    auto after = std::upper_bound(walk.lineStarts->begin(), walk.lineStarts->end(), static_cast<size_t>(offset));
    return static_cast<int>(after - walk.lineStarts->begin());
}

bool Named(pugi::xml_node node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

// The elements around the one being read that decide when its script runs.
struct Context {
    bool keys = false, update = false, mouse = false;
};

Context Inside(Context outer, pugi::xml_node element) {
    if (Named(element, "Keys")) outer.keys = true;
    if (Named(element, "Update")) outer.update = true;
    if (Named(element, "MouseClick") || Named(element, "MouseArea")) outer.mouse = true;
    return outer;
}

// What an element's own text is, and when it runs.
Holder Classify(const Walk& walk, pugi::xml_node node, const Context& around, ScriptTime* time) {
    pugi::xml_node parent = node.parent();
    *time = ScriptTime::Display;
    if (around.keys) {
        *time = ScriptTime::Keys;
        return Holder::Script;
    }
    if (walk.schema == GaugeSchema::Older) {
        if (Named(node, "Update")) {
            *time = ScriptTime::Update;
            return Holder::Script;
        }
        if (Named(node, "Visible")) return Holder::Script;
        if (Named(node, "Value") && (Named(parent, "Select") || Named(parent, "Rotate") || Named(parent, "Shift")))
            return Holder::Script;
        if (Named(node, "String") && Named(parent, "Text")) return Holder::StringParts;
        if (Named(node, "Click")) {
            *time = ScriptTime::Mouse;
            return Holder::Script;
        }
        if (Named(node, "Tooltip")) return Holder::StringParts;
        return Holder::None;
    }
    if (Named(node, "Visibility")) return Holder::Script;
    if (Named(node, "GaugeString")) return Holder::StringParts;
    if (Named(node, "DefaultScript")) return Holder::StringParts;
    if (Named(node, "Script") || (Named(node, "Update") && walk.schema == GaugeSchema::SimBase)) {
        if (Named(node, "Update") || around.update) *time = ScriptTime::Update;
        if (around.mouse) *time = ScriptTime::Mouse;
        return Holder::Script;
    }
    return Holder::None;
}

pugi::xml_node FindMacro(const Walk& walk, const std::string& name) {
    std::string wanted = Lower(name);
    return walk.root.find_node([&wanted](pugi::xml_node node) {
        return Named(node, "Macro") && Lower(node.attribute("Name").value()) == wanted;
    });
}

void Tokenize(const Walk& walk, pugi::xml_node element, Holder holder, bool fromMacro,
              std::vector<ScriptToken>* tokens) {
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
        int line = LineOf(walk, child.offset_debug());
        std::string text = child.value();
        bool parts = holder == Holder::StringParts || text.find("%(") != std::string::npos;
        if (parts)
            TokenizeStringParts(text, line, fromMacro, tokens);
        else
            TokenizeScript(text, line, fromMacro, tokens);
    }
}

// Puts each macro's tokens where the script names it.
void ExpandMacros(const Walk& walk, const std::vector<ScriptToken>& in, int depth, std::vector<ScriptToken>* out) {
    for (const ScriptToken& token : in) {
        pugi::xml_node macro;
        if (token.kind == ScriptToken::Macro && depth < MacroDepthLimit) macro = FindMacro(walk, token.text);
        if (!macro) {
            out->push_back(token);
            continue;
        }
        std::vector<ScriptToken> body;
        Tokenize(walk, macro, Holder::Script, true, &body);
        ExpandMacros(walk, body, depth + 1, out);
    }
}

void ScanHolder(const Walk& walk, pugi::xml_node element, Holder holder, ScriptTime time) {
    std::vector<ScriptToken> tokens, expanded;
    Tokenize(walk, element, holder, false, &tokens);
    ExpandMacros(walk, tokens, 0, &expanded);
    CollectUses(expanded, time, *walk.sink);
}

void ScanAttributes(const Walk& walk, pugi::xml_node element) {
    for (pugi::xml_attribute attribute : element.attributes()) {
        std::string value = attribute.value();
        if (value.find("L:") == std::string::npos) continue;
        std::vector<ScriptToken> tokens;
        // Attributes carry no offset of their own: the element's line.
        TokenizeScript(value, LineOf(walk, element.offset_debug()), false, &tokens);
        CollectUses(tokens, ScriptTime::Display, *walk.sink);
    }
}

// Depth first, with a stack of its own rather than the program's: a gauge
// nested deeper than any real one still cannot overflow it.
void WalkElements(const Walk& walk) {
    std::vector<std::pair<pugi::xml_node, Context>> pending{{walk.root, Context()}};
    while (!pending.empty()) {
        pugi::xml_node element = pending.back().first;
        Context around = pending.back().second;
        pending.pop_back();
        if (Named(element, "Comment")) continue;
        if (Named(element, "Macro")) {
            ScanHolder(walk, element, Holder::Script, ScriptTime::MacroBody);
            continue;
        }
        if (walk.schema == GaugeSchema::Older && Named(element, "Case")) continue;  // its Value is a constant
        ScanAttributes(walk, element);
        ScriptTime time;
        Holder holder = Classify(walk, element, around, &time);
        if (holder != Holder::None) ScanHolder(walk, element, holder, time);
        Context inside = Inside(around, element);
        // Children pushed last first, so that they are read in file order.
        for (pugi::xml_node child = element.last_child(); child; child = child.previous_sibling())
            if (child.type() == pugi::node_element) pending.push_back({child, inside});
    }
}

// The file in UTF-8: a UTF-16 file (byte order mark) and one that declares
// a Western single-byte encoding are converted, so that the parser's offsets
// count in the same text as the lines.
void ToUtf8(std::string* bytes) {
    UINT codePage = 0;
    if (bytes->size() >= 2 && static_cast<unsigned char>((*bytes)[0]) == 0xFF &&
        static_cast<unsigned char>((*bytes)[1]) == 0xFE) {
        std::wstring wide((bytes->size() - 2) / 2, L'\0');
        std::memcpy(&wide[0], bytes->data() + 2, wide.size() * 2);
        int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                         nullptr);
        std::string utf8(length, '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr,
                            nullptr);
        bytes->swap(utf8);
        return;
    }
    if (bytes->size() >= 3 && bytes->compare(0, 3, "\xEF\xBB\xBF") == 0) return;
    std::string head = Lower(bytes->substr(0, std::min<size_t>(bytes->size(), 200)));
    size_t declaration = head.find("encoding=");
    if (declaration == std::string::npos || head.compare(0, 5, "<?xml") != 0) return;
    std::string name = head.substr(declaration + 10, 20);
    if (name.compare(0, 10, "iso-8859-1") == 0 || name.compare(0, 12, "windows-1252") == 0 ||
        name.compare(0, 6, "latin1") == 0)
        codePage = 1252;
    if (!codePage) return;
    int wideLength = MultiByteToWideChar(codePage, 0, bytes->data(), static_cast<int>(bytes->size()),
                                         nullptr, 0);
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(codePage, 0, bytes->data(), static_cast<int>(bytes->size()), &wide[0],
                        wideLength);
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], length, nullptr, nullptr);
    bytes->swap(utf8);
}

}  // namespace

GaugeXmlResult ScanGaugeXml(std::string* bytes, const std::function<void(const VariableUse&)>& sink) {
    GaugeXmlResult result;
    ToUtf8(bytes);
    std::vector<size_t> lineStarts{0};
    for (size_t i = 0; i < bytes->size(); ++i)
        if ((*bytes)[i] == '\n') lineStarts.push_back(i + 1);

    pugi::xml_document document;
    pugi::xml_parse_result parse =
        document.load_buffer_inplace(&(*bytes)[0], bytes->size(), pugi::parse_default, pugi::encoding_utf8);
    Walk walk{GaugeSchema::NotAGauge, &lineStarts, pugi::xml_node(), &sink};
    if (!parse) {
        result.errorLine = LineOf(walk, parse.offset);
        result.error = parse.description();
        return result;
    }
    result.parsed = true;
    pugi::xml_node root = document.document_element();
    result.rootName = root.name();
    if (Named(root, "Gauge"))
        result.schema = GaugeSchema::Older;
    else if (Named(root, "SimBase.Document"))
        result.schema = GaugeSchema::SimBase;
    else
        return result;
    walk.schema = result.schema;
    walk.root = root;
    WalkElements(walk);
    return result;
}

}  // namespace panelcheck
