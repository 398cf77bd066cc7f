#include "name_table.h"

namespace {

uint32_t Hash(std::string_view text) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

}  // namespace

NameEntry* FindName(NameTable* table, std::string_view name) {
    if (table->last >= 0 && table->entries[static_cast<size_t>(table->last)].raw == name)
        return &table->entries[static_cast<size_t>(table->last)];
    if (table->slots.empty()) {
        table->slots.assign(NameTableLimit * 2, -1);
        table->entries.reserve(256);
    }
    size_t mask = table->slots.size() - 1;
    for (size_t slot = Hash(name) & mask;; slot = (slot + 1) & mask) {
        int32_t index = table->slots[slot];
        if (index < 0) {
            if (table->entries.size() >= NameTableLimit) return nullptr;
            table->slots[slot] = static_cast<int32_t>(table->entries.size());
            table->entries.emplace_back();
            table->entries.back().raw.assign(name);
            index = table->slots[slot];
        } else if (table->entries[static_cast<size_t>(index)].raw != name) {
            continue;
        }
        table->last = index;
        return &table->entries[static_cast<size_t>(index)];
    }
}
