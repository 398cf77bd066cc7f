/*
 * Works out, from a file's RIFF header, chunk headers and format fields alone, the first rule that
 * keeps a sound file from loading and playing, and puts that rule into words. CheckWave reads the
 * 12-byte header, walks the chunks twice with Find, once for "fmt " and once for "data", and
 * decodes the format fields. It then tests the rules in a fixed order and keeps the first that
 * fails, so only a file that passes them all reaches the device check. WaveReasonText turns the
 * resulting WaveCheck into text, using FormatTagName and DescribeFormat for the values it quotes.
 */
#include "wave_rules.h"

#include <cstdio>
#include <cstring>

#include "wave_file_limits.h"

namespace {

const uint64_t FirstChunkAt = 12;  // after "RIFF", its size and "WAVE"

// Little-endian, byte 0 lowest: the bytes 10 00 00 00 give 16.
uint32_t Little32(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t Little16(const unsigned char* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// What one walk learned. When found is false, number, dataAt and declared stay 0, but pastReach
// may still be set.
struct FoundChunk {
    bool found = false;
    unsigned number = 0;      // from 1, counted from the first chunk after the form type
    bool pastReach = false;   // a chunk before it ends beyond the file layer's reach
    uint64_t dataAt = 0;
    uint32_t declared = 0;
};

// The first chunk `id` of the file. Each other chunk is stepped over by its
// declared size rounded up to even; a chunk header needs all its 8 bytes.
// The walk goes on past the loader's bounds, so that a chunk the loader
// never reaches can be told from one that is not there.
FoundChunk Find(WaveSource& source, const char* id) {
    FoundChunk chunk;
    uint64_t at = FirstChunkAt;
    for (unsigned number = 1;; ++number) {
        unsigned char header[8];
        // A header cut short by the end of the file or by a short read ends the walk as not found,
        // so a truncated last chunk is never matched.
        if (at + 8 > source.Size() || source.ReadAt(at, header, 8) != 8) return chunk;
        uint32_t declared = Little32(header + 4);
        if (std::memcmp(header, id, 4) == 0) {
            chunk.found = true;
            chunk.number = number;
            chunk.dataAt = at + 8;
            chunk.declared = declared;
            return chunk;
        }
        // Odd sizes carry a pad byte: a declared 17 steps 8 + 17 + 1 = 26 bytes. Widening to 64
        // bits first keeps a size near 4 GiB from wrapping the offset.
        at += 8 + static_cast<uint64_t>(declared) + (declared & 1);
        // Once set, pastReach stays set for every later chunk, including the one finally returned.
        if (at > WaveFarthestOffset) chunk.pastReach = true;
    }
}

}  // namespace

WaveCheck CheckWave(WaveSource& source) {
    WaveCheck check;
    // A source that did not open keeps the default reason, WaveFileMissing, and a zero size.
    if (!source.Opened()) return check;
    check.fileBytes = source.Size();
    unsigned char riff[12];
    // The size test comes first, so a file under 12 bytes is never read. Bytes 4 to 7, the RIFF
    // size, are not checked.
    if (check.fileBytes < 12 || source.ReadAt(0, riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        check.reason = WaveNotRiffWave;
        return check;
    }

    FoundChunk fmt = Find(source, "fmt ");
    // Copied whether or not the chunk was found, so the reason texts can quote its size, number
    // and offset.
    check.formatDeclared = fmt.declared;
    check.formatNumber = fmt.number;
    check.formatAt = fmt.dataAt;
    unsigned char fields[WaveFormatBytes];
    // Only the first WaveFormatBytes of the chunk are read. formatRead stays false both when the
    // chunk declares fewer and when the file ends inside them.
    if (fmt.found && fmt.declared >= WaveFormatBytes &&
        source.ReadAt(fmt.dataAt, fields, WaveFormatBytes) == WaveFormatBytes) {
        check.formatRead = true;
        // Offsets 0, 2, 4, 8, 12 and 14 of the chunk body, each little-endian.
        check.format.tag = Little16(fields);
        check.format.channels = Little16(fields + 2);
        check.format.samplesPerSecond = Little32(fields + 4);
        check.format.averageBytesPerSecond = Little32(fields + 8);
        check.format.blockAlign = Little16(fields + 12);
        check.format.bitsPerSample = Little16(fields + 14);
    }
    // A second walk from the start, so data is found whether it lies before or after the format
    // chunk.
    FoundChunk data = Find(source, "data");
    check.dataFound = data.found;
    check.dataAt = data.dataAt;
    check.dataBytes = data.declared;
    check.dataNumber = data.number;

    // In the loader's order: the format and its tag, then the data.
    if (!fmt.found)
        check.reason = WaveNoFormatChunk;
    else if (fmt.number > WaveChunksSearched)
        check.reason = WaveFormatBeyondSearch;
    else if (fmt.pastReach)
        check.reason = WaveFormatBeyondReach;
    else if (fmt.declared < WaveFormatBytes)
        check.reason = WaveFormatTooShort;
    else if (!check.formatRead)
        check.reason = WaveFormatCutOff;
    else if (check.format.tag != WAVE_FORMAT_PCM)
        check.reason = WaveNotPcm;
    else if (!data.found)
        check.reason = WaveNoDataChunk;
    else if (data.number > WaveChunksSearched)
        check.reason = WaveDataBeyondSearch;
    else if (data.pastReach)
        check.reason = WaveDataBeyondReach;
    else if (check.fileBytes > WaveFarthestOffset)
        check.reason = WaveFileBeyondReach;
    else if (data.declared > check.fileBytes - data.dataAt)
        check.reason = WaveDataBeyondFile;
    else {
        // Only a file that passes every test above gets here. The device is asked about a record
        // built from the decoded fields and the data chunk's declared size. The reason becomes
        // WaveLoads only on DS_OK, and any other result is kept in deviceResult.
        WAVEFORMATEX record = FormatRecord(check.format);
        BufferCheck device = CheckBufferDescription(data.declared, &record);
        check.device = device.broken;
        check.deviceResult = device.result;
        check.reason = device.result == DS_OK ? WaveLoads : WaveDeviceRefused;
    }
    return check;
}

// Any tag not listed, 0 included, gives an empty string, which WaveReasonText takes as the sign to
// leave the name out.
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

// The word is singular only for exactly 1 channel. snprintf cuts the text to fit the buffer rather
// than overrun it.
std::string DescribeFormat(const WaveFormat& format) {
    char text[160];
    std::snprintf(text, sizeof text, "%u channel%s, %lu samples a second, %u bits, block %u, %lu bytes a second",
                  format.channels, format.channels == 1 ? "" : "s",
                  static_cast<unsigned long>(format.samplesPerSecond), format.bitsPerSample, format.blockAlign,
                  static_cast<unsigned long>(format.averageBytesPerSecond));
    return text;
}

std::string WaveReasonText(const WaveCheck& check) {
    // Starts empty, so WaveLoads, which only breaks, returns an empty string.
    char text[200] = "";
    switch (check.reason) {
    case WaveLoads: break;
    case WaveFileMissing: return "the file is missing";
    case WaveNotRiffWave: return "not a RIFF/WAVE file";
    case WaveNoFormatChunk: return "no \"fmt \" chunk";
    case WaveFormatBeyondSearch:
    case WaveDataBeyondSearch:
        // Example: a "data" chunk found as chunk 9 reads 'the "data" chunk is chunk 9 of the file,
        // but the module looks at the first N chunks only', where N is WaveChunksSearched.
        std::snprintf(text, sizeof text,
                      "the \"%s\" chunk is chunk %u of the file, but the module looks at the first %u chunks only",
                      check.reason == WaveFormatBeyondSearch ? "fmt " : "data",
                      check.reason == WaveFormatBeyondSearch ? check.formatNumber : check.dataNumber,
                      WaveChunksSearched);
        break;
    case WaveFormatBeyondReach:
    case WaveDataBeyondReach:
        std::snprintf(text, sizeof text, "the \"%s\" chunk follows a chunk that ends beyond 2 GiB, where the module stops looking",
                      check.reason == WaveFormatBeyondReach ? "fmt " : "data");
        break;
    case WaveFormatTooShort:
        std::snprintf(text, sizeof text, "the \"fmt \" chunk is shorter than %u bytes (%lu declared)", WaveFormatBytes,
                      static_cast<unsigned long>(check.formatDeclared));
        break;
    case WaveFormatCutOff:
        // This is the part of the chunk body the file holds. formatAt never exceeds fileBytes,
        // because Find read the whole header before it, so the subtraction cannot wrap.
        std::snprintf(text, sizeof text, "the \"fmt \" chunk is shorter than %u bytes (%lu in the file)",
                      WaveFormatBytes, static_cast<unsigned long>(check.fileBytes - check.formatAt));
        break;
    case WaveNotPcm: {
        std::string name = FormatTagName(check.format.tag);
        // Tag 3 reads "format tag 3 (0x0003, 32-bit float), not PCM: ..."; an unnamed tag such as
        // 0x1234 drops both the comma and the name.
        std::snprintf(text, sizeof text, "format tag %u (0x%04X%s%s), not PCM: save it as 16-bit PCM", check.format.tag,
                      check.format.tag, name.empty() ? "" : ", ", name.c_str());
        break;
    }
    case WaveNoDataChunk: return "no \"data\" chunk";
    case WaveFileBeyondReach:
        std::snprintf(text, sizeof text, "the file holds %llu bytes, more than the module's file functions reach (2 GiB)",
                      static_cast<unsigned long long>(check.fileBytes));
        break;
    case WaveDataBeyondFile:
        std::snprintf(text, sizeof text, "the \"data\" chunk declares %lu bytes but the file holds %lu after its start",
                      static_cast<unsigned long>(check.dataBytes),
                      static_cast<unsigned long>(check.fileBytes - check.dataAt));
        break;
    case WaveDeviceRefused:
        // Quotes the format and the data size the device was asked about.
        return "the sound device refused the format (" + DescribeFormat(check.format) +
               "): " + DeviceRefusal(check.format, check.dataBytes);
    }
    return text;
}
