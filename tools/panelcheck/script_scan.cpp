/*
 * Splits gauge script text into tokens and picks out the L: variables it reads and writes.
 * TokenizeScript yields quoted strings, variables such as "(>L:Flag, bool)", @macro names, decimal
 * numbers and other words, each tagged with the line it starts on. TokenizeStringParts runs the
 * tokenizer over each %( ... )% part of string text. CollectUses walks a finished token list and
 * passes each L: use to a sink, noting a number written just before it.
 */
#include "script_scan.h"

#include <cctype>
#include <cstdlib>

#include "text_matching.h"

namespace panelcheck {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Plain decimal numbers only: "601", "-1000000", "0.5". The RPN documents no
// other notation that panelcheck could rely on, so "0x8" stays a word.
bool ParseDecimalNumber(const std::string& text, double* value) {
    // Takes an optional sign, digits and at most one point. "-", "." and "1.2.3" are rejected, and
    // so is "1e5", since 'e' is neither a digit nor a point.
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    *value = std::strtod(text.c_str(), nullptr);
    return true;
}

}  // namespace

// `line` is the line of the text's first character. It advances at every newline, including those
// inside quoted strings and variable tokens, so later tokens keep their true line.
void TokenizeScript(const std::string& text, int line, bool fromMacro, std::vector<ScriptToken>* tokens) {
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        ScriptToken token;
        token.line = line;
        token.fromMacro = fromMacro;
        if (c == '\'') {  // a quoted string: skipped whole
            size_t end = text.find('\'', i + 1);
            // An unclosed quote runs to the end of the text.
            end = end == std::string::npos ? n : end + 1;
            for (size_t k = i; k < end; ++k)
                if (text[k] == '\n') ++line;
            token.text = text.substr(i, end - i);
            tokens->push_back(token);
            i = end;
            continue;
        }
        if (c == '(') {
            // (L:name, units), (>L:name, units), (A:name, units), (G:Var1) ...
            size_t close = text.find(')', i);
            size_t colon = text.find(':', i);
            // The colon must come before the first ')', so "(x) (A:y)" does not join across tokens
            // and "(x)" is read as a plain word.
            if (close != std::string::npos && colon != std::string::npos && colon < close) {
                std::string head = text.substr(i + 1, colon - i - 1);
                bool write = !head.empty() && head[0] == '>';
                std::string prefix = Trim(write ? head.substr(1) : head);
                // The prefix must be letters only, so "(1:x)" or "(:x)" fall through to the word
                // case.
                bool letters = !prefix.empty();
                for (char p : prefix)
                    if (!std::isalpha(static_cast<unsigned char>(p))) letters = false;
                if (letters) {
                    std::string inside = text.substr(colon + 1, close - colon - 1);
                    size_t comma = inside.find(',');
                    token.kind = ScriptToken::Variable;
                    token.prefix = prefix;
                    token.write = write;
                    // For "(>L:Flag, bool)" this gives write true, prefix "L", name "Flag" and
                    // units "bool". Without a comma the units are empty.
                    token.name = Trim(inside.substr(0, comma));
                    token.units = comma == std::string::npos ? "" : Trim(inside.substr(comma + 1));
                    token.text = text.substr(i, close + 1 - i);
                    tokens->push_back(token);
                    for (size_t k = i; k < close; ++k)
                        if (text[k] == '\n') ++line;
                    i = close + 1;
                    continue;
                }
            }
        }
        size_t end = i;
        while (end < n && !IsBlank(text[end])) ++end;
        token.text = text.substr(i, end - i);
        // "@Foo(1)" becomes a Macro token with text "Foo", while a lone "@" stays a plain word.
        if (token.text.size() > 1 && token.text[0] == '@') {
            token.kind = ScriptToken::Macro;
            std::string name = token.text.substr(1);
            size_t open = name.find('(');
            token.text = open == std::string::npos ? name : name.substr(0, open);
        } else if (ParseDecimalNumber(token.text, &token.value)) {
            token.kind = ScriptToken::Number;
        }
        tokens->push_back(token);
        i = end;
    }
}

// Lines are counted through the text before each %( and inside each part. The text between one )%
// and the next %( is counted on the following pass, starting from `at`.
void TokenizeStringParts(const std::string& text, int line, bool fromMacro, std::vector<ScriptToken>* tokens) {
    size_t at = 0;
    for (;;) {
        size_t open = text.find("%(", at);
        if (open == std::string::npos) return;
        size_t close = text.find(")%", open + 2);
        // An unclosed part runs to the end of the text and ends the scan once it is tokenized.
        if (close == std::string::npos) close = text.size();
        for (size_t k = at; k < open; ++k)
            if (text[k] == '\n') ++line;
        std::string part = text.substr(open + 2, close - open - 2);
        TokenizeScript(part, line, fromMacro, tokens);
        for (char c : part)
            if (c == '\n') ++line;
        at = close + 2 > text.size() ? text.size() : close + 2;
        if (close == text.size()) return;
    }
}

void CollectUses(const std::vector<ScriptToken>& tokens, ScriptTime time,
                 const std::function<void(const VariableUse&)>& sink) {
    for (size_t i = 0; i < tokens.size(); ++i) {
        const ScriptToken& token = tokens[i];
        // Only the L prefix is reported, whatever its case; A:, G: and other variables are
        // skipped.
        if (token.kind != ScriptToken::Variable || Lower(token.prefix) != "l") continue;
        VariableUse use;
        use.name = token.name;
        use.units = token.units;
        use.write = token.write;
        use.line = token.line;
        use.time = time;
        use.fromMacro = token.fromMacro;
        // Looks back at most two tokens: "1 (>L:X)" records the constant 1, and "8 | (>L:X)"
        // records 8 with ored set. A write fed by anything else, such as "(L:Y) (>L:X)", has no
        // constant.
        if (token.write && i >= 1) {
            const ScriptToken& before = tokens[i - 1];
            if (before.kind == ScriptToken::Number) {
                use.constant = true;
                use.value = before.value;
                use.constantLine = before.line;
                use.constantFromMacro = before.fromMacro;
            } else if (before.text == "|" && i >= 2 && tokens[i - 2].kind == ScriptToken::Number) {
                use.constant = use.ored = true;
                use.value = tokens[i - 2].value;
                use.constantLine = tokens[i - 2].line;
                use.constantFromMacro = tokens[i - 2].fromMacro;
            }
        }
        sink(use);
    }
}

}  // namespace panelcheck
