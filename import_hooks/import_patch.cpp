/*
 * Finds a module's import table slot by walking its PE import directory, from the DOS header to
 * the NT headers, then each descriptor whose library name matches, reading entry names from the
 * original thunk list and returning the slot at the same index in the FirstThunk list.
 * ImportedAddress reads that slot; PatchImport and PatchImportOrdinal write it under briefly
 * lifted page protection and return the previous entry.
 */
#include "import_patch.h"

#include <cstring>

namespace {

// The table slot of dll!name, or of dll's import by `ordinal` when name is
// null, in the module's import directory.
void** FindImportSlot(HMODULE module, const char* dll, const char* name, WORD ordinal = 0) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (!module || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name; ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
        // Names come from the OriginalFirstThunk list; when a module has none, the FirstThunk list
        // is read for them instead.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (size_t i = 0; names[i].u1.AddressOfData; ++i) {
            // An entry imported by ordinal matches only an ordinal lookup, and a named entry
            // matches only a name lookup.
            if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) {
                if (!name && IMAGE_ORDINAL(names[i].u1.Ordinal) == ordinal)
                    return reinterpret_cast<void**>(&slots[i].u1.Function);
                continue;
            }
            if (!name) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
                return reinterpret_cast<void**>(&slots[i].u1.Function);
        }
    }
    return nullptr;
}

}  // namespace

void* ImportedAddress(HMODULE module, const char* dll, const char* name) {
    void** slot = FindImportSlot(module, dll, name);
    return slot ? *slot : nullptr;
}

static void* PatchSlot(void** slot, void* replacement) {
    if (!slot) return nullptr;
    DWORD oldProtection = 0;
    // The slot may sit in a read-only page, so it is made writable for the write; the old
    // protection is then restored, and a failed restore is ignored.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &oldProtection)) return nullptr;
    void* previous = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof *slot, oldProtection, &oldProtection);
    return previous;
}

void* PatchImport(HMODULE module, const char* dll, const char* name, void* replacement) {
    return PatchSlot(FindImportSlot(module, dll, name), replacement);
}

void* PatchImportOrdinal(HMODULE module, const char* dll, WORD ordinal, void* replacement) {
    return PatchSlot(FindImportSlot(module, dll, nullptr, ordinal), replacement);
}
