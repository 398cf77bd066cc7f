// Reads a PE file from disk, the way a tool would look at a shipped module:
// its exports, its imports and its resources.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct PeExport {
    uint32_t ordinal;
    std::string name;  // empty when exported by ordinal only
};

struct PeImport {
    std::string dll;
    std::string name;   // empty when imported by ordinal
    uint32_t ordinal;   // valid when name is empty
};

struct PeResource {
    uint32_t type;
    uint32_t id;
    uint32_t language;
    std::vector<uint8_t> bytes;
};

struct PeImage {
    std::vector<PeExport> exports;
    std::vector<PeImport> imports;
    std::vector<PeResource> resources;  // resources with numeric type and id
    std::string error;
};

bool ReadPeImage(const std::string& path, PeImage* image);

// The resource of this numeric type and id, in whatever language; null if none.
const PeResource* FindPeResource(const PeImage& image, uint32_t type, uint32_t id);

// A gauge module exports exactly ImportTable (ordinal 1) and Linkage
// (ordinal 2); reports each difference as a test failure.
void ExpectOnlyGaugeModuleExports(const PeImage& image);
