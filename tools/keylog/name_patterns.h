// The patterns of --name and --exclude: `*` stands for any text, `?` for one
// character, and case does not matter. A pattern without either matches the
// names that contain it, as --name always did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct NamePattern {
    std::wstring folded;  // lower case
    bool wildcards = false;
};

NamePattern MakeNamePattern(std::wstring_view text);
std::wstring FoldCase(std::wstring_view text);
bool MatchesName(const NamePattern& pattern, std::wstring_view foldedName);

// The name filter: at least one --name (when there are any) and no --exclude.
struct NameFilter {
    std::vector<NamePattern> names, excludes;
};

bool KeepsName(const NameFilter& filter, std::wstring_view name);
