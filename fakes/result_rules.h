// Results that a test chooses for the calls of a DLL fake, shared by the
// fakes so that they all answer and refuse rules alike.
//
// A rule names a call, optionally one object (a buffer, a data definition)
// and how many calls it answers. A rule for a name the fake cannot answer is
// refused: a misspelt name would otherwise be ignored in silence and a test
// would pass for the wrong reason.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace fake_rules {

// A rule's object when it is for every object.
const DWORD AnyObject = 0xFFFFFFFF;

struct Rule {
    char name[48];
    DWORD object;   // AnyObject, or the one object the rule is for
    int remaining;  // calls still to answer; 0: for ever
    HRESULT result;
};

struct RuleBook {
    const char* const* names;  // the calls the fake answers by rule, up to a null
    std::vector<Rule> rules;
};

inline bool Answers(const RuleBook& book, const char* name) {
    for (const char* const* known = book.names; name && *known; ++known)
        if (std::strcmp(*known, name) == 0) return true;
    return false;
}

// False, and no rule, when the fake has no call of that name or `times` is
// below 0.
inline bool AddRule(RuleBook* book, const char* name, DWORD object, int times, HRESULT result) {
    if (!Answers(*book, name) || times < 0) return false;
    Rule rule = {};
    std::snprintf(rule.name, sizeof rule.name, "%s", name);
    rule.object = object;
    rule.remaining = times;
    rule.result = result;
    book->rules.push_back(rule);
    return true;
}

// The first rule that matches the call, oldest first; it is used up when its
// count runs out. False when no rule applies.
inline bool Match(RuleBook* book, const char* name, DWORD object, HRESULT* result) {
    for (size_t i = 0; i < book->rules.size(); ++i) {
        Rule& rule = book->rules[i];
        if (std::strcmp(rule.name, name) != 0) continue;
        if (rule.object != AnyObject && rule.object != object) continue;
        *result = rule.result;
        if (rule.remaining > 0 && --rule.remaining == 0) book->rules.erase(book->rules.begin() + i);
        return true;
    }
    return false;
}

}  // namespace fake_rules
