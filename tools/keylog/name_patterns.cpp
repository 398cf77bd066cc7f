/*
 * Decides whether a record's name passes the --name and --exclude filters. MakeNamePattern folds a
 * pattern's case once and notes whether it holds `*` or `?`; KeepsName folds each name with the
 * same FoldCase and hands both to MatchesName, which takes either a substring search or the
 * wildcard walk.
 */
#include "name_patterns.h"

#include <windows.h>

namespace {

// Walks both texts once, remembering the last star and backtracking to it on a mismatch. For
// example, for "k*_a" against "key_a" the star first takes nothing, '_' fails on 'e' and then on
// 'y', the star ends up taking "ey", and the rest matches.
bool MatchesWildcards(std::wstring_view pattern, std::wstring_view name) {
    size_t p = 0, n = 0;
    size_t star = std::wstring_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring_view::npos) {
            // The last star takes one character more.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

}  // namespace

std::wstring FoldCase(std::wstring_view text) {
    std::wstring folded(text);
    if (folded.empty()) return folded;
    // The invariant locale: the same folding whatever the user's settings.
    int size = static_cast<int>(folded.size());
    std::wstring lower(folded.size(), L'\0');
    // A failed call, or a mapping that changes the length, falls back to folding A to Z only.
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, folded.data(), size, &lower[0], size) == size) return lower;
    for (wchar_t& c : folded)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return folded;
}

NamePattern MakeNamePattern(std::wstring_view text) {
    NamePattern pattern;
    pattern.folded = FoldCase(text);
    pattern.wildcards = pattern.folded.find_first_of(L"*?") != std::wstring::npos;
    return pattern;
}

bool MatchesName(const NamePattern& pattern, std::wstring_view foldedName) {
    // An empty pattern is found in every name, so it keeps them all.
    if (!pattern.wildcards) return foldedName.find(pattern.folded) != std::wstring_view::npos;
    return MatchesWildcards(pattern.folded, foldedName);
}

bool KeepsName(const NameFilter& filter, std::wstring_view name) {
    if (filter.names.empty() && filter.excludes.empty()) return true;
    std::wstring folded = FoldCase(name);
    // With no --name, every name counts as named and only the excludes can drop it.
    bool named = filter.names.empty();
    for (const NamePattern& pattern : filter.names) named = named || MatchesName(pattern, folded);
    if (!named) return false;
    for (const NamePattern& pattern : filter.excludes)
        if (MatchesName(pattern, folded)) return false;
    return true;
}
