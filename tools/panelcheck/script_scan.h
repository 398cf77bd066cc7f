// The L: variables that a gauge's script reads and writes, with the number
// the script pushes right before a write.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace panelcheck {

// When the host runs a script.
enum class ScriptTime {
    Update,   // every panel cycle (an Update section)
    Display,  // when the gauge is drawn: visibility, values, texts, tooltips
    Mouse,    // on a click
    Keys,     // on a key
    MacroBody,  // a macro's own text: runs where a script names the macro
};

struct VariableUse {
    std::string name;   // as written, blanks around it trimmed
    std::string units;  // "" when the script names none
    bool write = false;
    int line = 0;
    ScriptTime time = ScriptTime::Display;
    bool fromMacro = false;  // reached through @name; the macro's own lines
    // A write with a decimal number right before it: "601 (>L:Sound knob,
    // enum)". With `ored`, the number was OR-ed in: "(L:x, mask) 8 | (>L:x, mask)".
    bool constant = false;
    bool ored = false;
    double value = 0;
    int constantLine = 0;  // the number's line
    bool constantFromMacro = false;
};

// One token of a script, with its line.
struct ScriptToken {
    enum Kind { Number, Variable, Macro, Word } kind = Word;
    std::string text;    // the token as written (a macro's name without '@')
    std::string prefix;  // Variable: "L", "A", "G" ...
    std::string name, units;
    bool write = false;
    double value = 0;    // Number
    int line = 0;
    bool fromMacro = false;
};

// Splits RPN into tokens. `line` is the line of the text's first character.
void TokenizeScript(const std::string& text, int line, bool fromMacro, std::vector<ScriptToken>* tokens);
// The script parts of a text with %( ... )% parts: each part is tokenized
// on its own line.
void TokenizeStringParts(const std::string& text, int line, bool fromMacro, std::vector<ScriptToken>* tokens);
// Every L: use of a token list, with the constants before writes.
void CollectUses(const std::vector<ScriptToken>& tokens, ScriptTime time,
                 const std::function<void(const VariableUse&)>& sink);

}  // namespace panelcheck
