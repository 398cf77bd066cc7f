/*
 * Builds WAVE bytes from little-endian integers upward: U16 and U32 lay out numbers, a chunk is an
 * id, a declared size and data, and Riff puts the outer header around the chunks. PcmFile puts a
 * format chunk and then a data chunk into one file. Samples gives repeatable filler bytes from a
 * linear congruential generator.
 */
#include "wave_builder.h"

namespace wave {

std::string U16(uint16_t value) {
    std::string bytes;
    // Low byte first: 0x1234 becomes 0x34 then 0x12.
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
    return bytes;
}

std::string U32(uint32_t value) { return U16(static_cast<uint16_t>(value)) + U16(static_cast<uint16_t>(value >> 16)); }

std::string ChunkDeclaring(const std::string& id, uint32_t declared, const std::string& data) {
    return id + U32(declared) + data;
}

std::string Chunk(const std::string& id, const std::string& data) {
    std::string chunk = ChunkDeclaring(id, static_cast<uint32_t>(data.size()), data);
    // The pad byte is not counted in the declared size: 3 data bytes declare 3 but take 4.
    if (data.size() % 2) chunk += '\0';
    return chunk;
}

std::string FormatFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    // Bytes per sample round up, so 12 bits on 2 channels gives an alignment of 2 * 2 = 4;
    // MonoFormat gives 1, with 8000 * 1 = 8000 bytes a second.
    uint16_t align = static_cast<uint16_t>(channels * ((bits + 7) / 8));
    return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

std::string MonoFormat() { return FormatFields(1, 1, 8000, 8); }

std::string Riff(const std::string& chunks, const std::string& formType) {
    // The 4 counts the form type; `chunks` already holds any pad bytes.
    return "RIFF" + U32(static_cast<uint32_t>(4 + chunks.size())) + formType + chunks;
}

std::string Samples(size_t count, uint8_t seed) {
    std::string bytes(count, '\0');
    uint32_t state = 0x9E3779B9u * (seed + 1u);
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of this generator repeat with a short period.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string PcmFile(const std::string& samples, const std::string& format) {
    return Riff(Chunk("fmt ", format) + Chunk("data", samples));
}

}  // namespace wave
