/*
 * Interns record names: FindName gives one NameEntry per distinct byte string, found through an
 * open-addressed slot array. Each slot holds an entry's index and hash, so Grow can rehome slots
 * without hashing again or moving any entry. A check of the entry found last comes before any
 * hashing.
 */
#include "name_table.h"

#include <cstring>

namespace {

// Taken for every record, so from a few words only: the length, the first,
// middle and last four bytes after the common "KEY_" (overlapping in a short
// name). Names that share them are told apart by the comparison.
uint32_t Hash(std::string_view text) {
    uint32_t words[4] = {0, 0, 0, 0};
    size_t size = text.size();
    // For "KEY_ABCD" all three reads start at byte 4, so the length term is what sets it apart;
    // words[3] always stays zero.
    if (size >= 8) {
        std::memcpy(words, text.data() + 4, 4);
        std::memcpy(words + 1, text.data() + size / 2, 4);
        std::memcpy(words + 2, text.data() + size - 4, 4);
    } else {
        std::memcpy(words, text.data(), size);
    }
    uint32_t hash = words[0] * 0x9E3779B1u + words[1] * 0x85EBCA77u + words[2] * 0xC2B2AE3Du +
                    static_cast<uint32_t>(size) * 0x27D4EB2Fu;
    // The slot is picked by the low bits, so the shift folds the high bits' mixing down into them.
    return hash ^ (hash >> 15);
}

bool SameBytes(const char* a, const char* b, size_t size) {
    size_t at = 0;
    for (; at + 4 <= size; at += 4) {
        uint32_t x, y;
        std::memcpy(&x, a + at, 4);
        std::memcpy(&y, b + at, 4);
        if (x != y) return false;
    }
    for (; at < size; ++at)
        if (a[at] != b[at]) return false;
    return true;
}

}  // namespace

void Grow(NameTable* table) {
    // Sizes stay powers of two, 1024 and then doubling, so `& mask` can stand for a modulo.
    std::vector<NameSlot> slots(table->slots.empty() ? 1024 : table->slots.size() * 2);
    size_t mask = slots.size() - 1;
    for (const NameSlot& slot : table->slots) {
        if (slot.entry < 0) continue;
        size_t at = slot.hash & mask;
        while (slots[at].entry >= 0) at = (at + 1) & mask;
        slots[at] = slot;
    }
    table->slots.swap(slots);
}

NameEntry* FindName(NameTable* table, std::string_view name) {
    if (table->last >= 0) {
        NameEntry& last = table->entries[static_cast<size_t>(table->last)];
        if (last.raw.size() == name.size() && SameBytes(last.raw.data(), name.data(), name.size())) return &last;
    }
    if (name.size() > NameKeptBytes) return nullptr;
    // On an empty table this grows to 1024 at once. Growth stops once there are NameTableLimit
    // entries, with 8192 slots, so the table stays at most half full and the probe below always
    // reaches a free slot.
    if (table->entries.size() * 2 >= table->slots.size() && table->entries.size() < NameTableLimit) Grow(table);
    uint32_t hash = Hash(name);
    size_t mask = table->slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        NameSlot& slot = table->slots[at];
        if (slot.entry < 0) {
            if (table->entries.size() >= NameTableLimit) return nullptr;
            slot.hash = hash;
            slot.entry = static_cast<int32_t>(table->entries.size());
            // Adding an entry can reallocate `entries`, so a pointer from an earlier call holds
            // only until the next new name.
            table->entries.emplace_back();
            table->entries.back().raw.assign(name);
            table->last = slot.entry;
            return &table->entries.back();
        }
        if (slot.hash != hash) continue;
        NameEntry& entry = table->entries[static_cast<size_t>(slot.entry)];
        if (entry.raw.size() == name.size() && SameBytes(entry.raw.data(), name.data(), name.size())) {
            table->last = slot.entry;
            return &entry;
        }
    }
}
