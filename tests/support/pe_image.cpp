/*
 * Parses a 32-bit x86 PE file from disk, without loading it, into the exports, imports and
 * resources that tests check. Reader holds the file's bytes and its section table, and maps
 * relative virtual addresses to file offsets; an address outside every section gives a null
 * pointer or empty text. ReadPeImage resets the PeImage, checks the headers, and then reads the
 * export directory, the import descriptors and the three-level resource tree in turn.
 */
#include "pe_image.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

struct Reader {
    std::vector<uint8_t> file;
    const IMAGE_SECTION_HEADER* sections = nullptr;
    unsigned sectionCount = 0;

    // File offset of a relative virtual address, or 0 when it lies in no section.
    size_t Offset(uint32_t rva) const {
        for (unsigned i = 0; i < sectionCount; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            // When a section's virtual size is 0, its raw size bounds it instead. A section at RVA
            // 0x1000 with raw data at 0x400 maps RVA 0x1234 to offset 0x634.
            uint32_t size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + size)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        // 0 marks an address that lies in no section, and callers treat it as not found.
        return 0;
    }
    template <typename T>
    const T* At(uint32_t rva) const {
        size_t offset = Offset(rva);
        // Also null when the object would run past the end of the file.
        if (!offset || offset + sizeof(T) > file.size()) return nullptr;
        return reinterpret_cast<const T*>(file.data() + offset);
    }
    std::string Text(uint32_t rva) const {
        size_t offset = Offset(rva);
        if (!offset) return {};
        std::string text;
        while (offset < file.size() && file[offset]) text += static_cast<char>(file[offset++]);
        return text;
    }
};

// Walks the type, name and language levels; offsets are relative to the resource section start
// `base`, and a directory's entries follow it directly. Types and names given as strings are
// skipped, so only numeric ids are kept, and each language entry yields one PeResource.
void ReadResources(const Reader& r, uint32_t base, PeImage* image) {
    auto dir = [&](uint32_t offset) { return r.At<IMAGE_RESOURCE_DIRECTORY>(base + offset); };
    auto entries = [&](const IMAGE_RESOURCE_DIRECTORY* d) {
        return reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(d + 1);
    };
    const IMAGE_RESOURCE_DIRECTORY* types = dir(0);
    if (!types) return;
    for (unsigned t = 0; t < types->NumberOfNamedEntries + types->NumberOfIdEntries; ++t) {
        const auto& type = entries(types)[t];
        if (type.NameIsString || !type.DataIsDirectory) continue;
        const IMAGE_RESOURCE_DIRECTORY* names = dir(type.OffsetToDirectory);
        for (unsigned n = 0; n < names->NumberOfNamedEntries + names->NumberOfIdEntries; ++n) {
            const auto& name = entries(names)[n];
            if (name.NameIsString || !name.DataIsDirectory) continue;
            const IMAGE_RESOURCE_DIRECTORY* langs = dir(name.OffsetToDirectory);
            for (unsigned l = 0; l < langs->NumberOfNamedEntries + langs->NumberOfIdEntries; ++l) {
                const auto& lang = entries(langs)[l];
                // Tree offsets are relative to the resource section, but a data entry's
                // OffsetToData is an RVA, so it goes through Offset rather than being added to
                // base.
                const auto* data = r.At<IMAGE_RESOURCE_DATA_ENTRY>(base + lang.OffsetToData);
                size_t offset = r.Offset(data->OffsetToData);
                PeResource res{type.Id, name.Id, lang.Id, {}};
                // Data outside the sections or past the end of the file leaves the bytes empty,
                // but the resource is still recorded.
                if (offset && offset + data->Size <= r.file.size())
                    res.bytes.assign(r.file.begin() + offset, r.file.begin() + offset + data->Size);
                image->resources.push_back(res);
            }
        }
    }
}

}  // namespace

bool ReadPeImage(const std::string& path, PeImage* image) {
    *image = PeImage();
    Reader r;
    std::ifstream in(path, std::ios::binary);
    // The comma expression sets the error and returns false in one statement.
    if (!in) return image->error = "cannot open " + path, false;
    r.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (r.file.size() < sizeof(IMAGE_DOS_HEADER)) return image->error = "too short", false;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(r.file.data());
    // e_lfanew gives the file offset of the NT headers.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(r.file.data() + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->FileHeader.Machine != IMAGE_FILE_MACHINE_I386)
        return image->error = "not a 32-bit x86 PE image", false;
    // The section headers follow the optional header, and IMAGE_FIRST_SECTION locates them from
    // that header's size field.
    r.sections = IMAGE_FIRST_SECTION(nt);
    r.sectionCount = nt->FileHeader.NumberOfSections;
    const IMAGE_DATA_DIRECTORY* dirs = nt->OptionalHeader.DataDirectory;

    // Exports with an address of 0 are skipped. The name is taken from the name entry whose
    // ordinal index equals i, and stays empty for exports by ordinal only.
    if (const auto* exp = r.At<IMAGE_EXPORT_DIRECTORY>(dirs[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress)) {
        const uint32_t* functions = r.At<uint32_t>(exp->AddressOfFunctions);
        const uint32_t* names = r.At<uint32_t>(exp->AddressOfNames);
        const uint16_t* nameOrdinals = r.At<uint16_t>(exp->AddressOfNameOrdinals);
        for (uint32_t i = 0; i < exp->NumberOfFunctions; ++i) {
            if (!functions[i]) continue;
            // The ordinal is Base plus the index, so with Base 1 the index 0 becomes ordinal 1.
            PeExport e{exp->Base + i, {}};
            for (uint32_t n = 0; n < exp->NumberOfNames; ++n)
                if (nameOrdinals[n] == i) e.name = r.Text(names[n]);
            image->exports.push_back(e);
        }
    }

    uint32_t importRva = dirs[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    // Descriptors are read one after another by advancing the RVA by the descriptor's size, until
    // one has Name 0 or lies outside the sections.
    for (const IMAGE_IMPORT_DESCRIPTOR* d = r.At<IMAGE_IMPORT_DESCRIPTOR>(importRva); d && d->Name;
         d = r.At<IMAGE_IMPORT_DESCRIPTOR>(importRva += sizeof *d)) {
        std::string dll = r.Text(d->Name);
        // OriginalFirstThunk lists the imports; a file without it falls back to FirstThunk, which
        // holds the same entries on disk.
        uint32_t thunkRva = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
        for (const uint32_t* thunk = r.At<uint32_t>(thunkRva); thunk && *thunk;
             thunk = r.At<uint32_t>(thunkRva += 4)) {
            // An entry with the top bit set carries an ordinal in its low 16 bits. Otherwise it is
            // the RVA of a 2-byte hint followed by the name, hence the +2.
            if (*thunk & IMAGE_ORDINAL_FLAG32)
                image->imports.push_back({dll, {}, *thunk & 0xFFFF});
            else
                image->imports.push_back({dll, r.Text(*thunk + 2), 0});
        }
    }

    // A resource RVA of 0 means the image has no resources.
    if (uint32_t rsrc = dirs[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress) ReadResources(r, rsrc, image);
    return true;
}

// Returns the first resource with that type and id in any language, or null when there is none.
const PeResource* FindPeResource(const PeImage& image, uint32_t type, uint32_t id) {
    for (const PeResource& r : image.resources)
        if (r.type == type && r.id == id) return &r;
    return nullptr;
}

void ExpectOnlyGaugeModuleExports(const PeImage& image) {
    // ASSERT leaves the function on a wrong count, so the element checks below never index past
    // the list.
    ASSERT_EQ(2u, image.exports.size());
    EXPECT_EQ(1u, image.exports[0].ordinal);
    EXPECT_EQ("ImportTable", image.exports[0].name);
    EXPECT_EQ(2u, image.exports[1].ordinal);
    EXPECT_EQ("Linkage", image.exports[1].name);
}
