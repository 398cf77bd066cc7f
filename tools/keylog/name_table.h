// The distinct names of the records read so far, each with what keylog
// works out once per name: its count, the filter's verdict, and its text as
// the output prints it. Bounded: past NameTableLimit distinct names, and for
// a name longer than NameKeptBytes (the name table's longest has 46), a name
// gets no entry and is worked out again on each record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

const size_t NameTableLimit = 4096;
const size_t NameKeptBytes = 128;

struct NameEntry {
    std::string raw;    // as the log holds it
    long long count = 0;
    signed char kept = -1;  // the name filter's verdict; -1 not asked yet
    std::string shown;      // as the output prints it; made on first use
    bool shownMade = false;
};

struct NameSlot {
    uint32_t hash = 0;
    int32_t entry = -1;  // -1: free
};

struct NameTable {
    std::vector<NameEntry> entries;
    std::vector<NameSlot> slots;  // open addressing, at most half full
    int32_t last = -1;            // the entry found last: a joystick sends one name many times over
};

// The entry of `name`, made when new; null when the table is full.
NameEntry* FindName(NameTable* table, std::string_view name);
