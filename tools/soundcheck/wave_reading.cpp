#include "wave_reading.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "device_rules.h"

namespace {

uint32_t U32At(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t U16At(const std::vector<unsigned char>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool IdAt(const std::vector<unsigned char>& bytes, size_t at, const char* id) {
    return std::memcmp(&bytes[at], id, 4) == 0;
}

struct Chunk {
    bool found = false;
    size_t dataAt = 0;       // offset of its first data byte
    uint32_t declared = 0;   // its size field
};

// The first chunk with `id` after the form type. Like the file layer's chunk
// search, each other chunk is stepped over by its declared size rounded up
// to even, and the search ends where no whole chunk header is left.
Chunk FindChunk(const std::vector<unsigned char>& bytes, const char* id) {
    Chunk chunk;
    uint64_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t declared = U32At(bytes, static_cast<size_t>(at) + 4);
        if (IdAt(bytes, static_cast<size_t>(at), id)) {
            chunk.found = true;
            chunk.dataAt = static_cast<size_t>(at) + 8;
            chunk.declared = declared;
            return chunk;
        }
        at += 8 + static_cast<uint64_t>(declared) + (declared & 1);
    }
    return chunk;
}

}  // namespace

std::string FormatTagName(uint16_t tag) {
    switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "ADPCM";
    case 0x0003: return "32-bit float";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0055: return "MP3";
    case 0xFFFE: return "the extensible form";
    default: return "";
    }
}

std::string DescribeFormat(const WaveFormat& format) {
    char text[160];
    std::snprintf(text, sizeof text, "%u channel%s, %lu samples a second, %u bits, block %u, %lu bytes a second",
                  format.channels, format.channels == 1 ? "" : "s",
                  static_cast<unsigned long>(format.samplesPerSecond), format.bitsPerSample, format.blockAlign,
                  static_cast<unsigned long>(format.averageBytesPerSecond));
    return text;
}

WaveReading ReadWave(const std::string& path) {
    WaveReading reading;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reading.reason = "the file is missing";
        return reading;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || !IdAt(bytes, 0, "RIFF") || !IdAt(bytes, 8, "WAVE")) {
        reading.reason = "not a RIFF/WAVE file";
        return reading;
    }

    Chunk fmt = FindChunk(bytes, "fmt ");
    if (!fmt.found) {
        reading.reason = "no \"fmt \" chunk";
        return reading;
    }
    if (fmt.declared < 16 || fmt.dataAt + 16 > bytes.size()) {
        char text[120];
        std::snprintf(text, sizeof text, "the \"fmt \" chunk is shorter than 16 bytes (%lu %s)",
                      static_cast<unsigned long>(fmt.declared < 16 ? fmt.declared : bytes.size() - fmt.dataAt),
                      fmt.declared < 16 ? "declared" : "in the file");
        reading.reason = text;
        return reading;
    }
    reading.formatRead = true;
    WaveFormat& format = reading.format;
    format.tag = U16At(bytes, fmt.dataAt);
    format.channels = U16At(bytes, fmt.dataAt + 2);
    format.samplesPerSecond = U32At(bytes, fmt.dataAt + 4);
    format.averageBytesPerSecond = U32At(bytes, fmt.dataAt + 8);
    format.blockAlign = U16At(bytes, fmt.dataAt + 12);
    format.bitsPerSample = U16At(bytes, fmt.dataAt + 14);

    Chunk data = FindChunk(bytes, "data");
    reading.dataFound = data.found;
    reading.dataBytes = data.declared;
    if (format.tag != 1) {
        char text[160];
        std::string name = FormatTagName(format.tag);
        std::snprintf(text, sizeof text, "format tag %u (0x%04X%s%s), not PCM: save it as 16-bit PCM", format.tag,
                      format.tag, name.empty() ? "" : ", ", name.c_str());
        reading.reason = text;
        return reading;
    }
    if (!data.found) {
        reading.reason = "no \"data\" chunk";
        return reading;
    }
    uint64_t held = bytes.size() - data.dataAt;
    if (data.declared > held) {
        char text[160];
        std::snprintf(text, sizeof text, "the \"data\" chunk declares %lu bytes but the file holds %lu after its start",
                      static_cast<unsigned long>(data.declared), static_cast<unsigned long>(held));
        reading.reason = text;
        return reading;
    }
    std::string refusal = DeviceRefusal(format, data.declared);
    if (!refusal.empty()) reading.reason = "the sound device refused the format (" + DescribeFormat(format) + "): " + refusal;
    return reading;
}
