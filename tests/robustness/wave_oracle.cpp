// The rules, in the order a reader of the file meets them:
// - the file starts with "RIFF", a size that is not looked at, and "WAVE";
// - chunks follow from offset 12: a 4-byte id, a 32-bit little-endian size,
//   the data, and a pad byte after odd data; a chunk header needs all its 8
//   bytes in the file;
// - each search (first for "fmt ", then afresh from offset 12 for "data")
//   looks at no more than 64 chunk headers;
// - the first "fmt " chunk declares at least 16 bytes, the file holds those
//   16, and its format tag is 1 (PCM);
// - the first "data" chunk's declared size fits in what the file holds
//   after its header;
// then the device decides, by the rules Wine's own DirectSound answers with
// (buffer_rules.h, which the DSOUND fake applies too).
#include "wave_oracle.h"

#include "buffer_rules.h"

namespace {

const size_t ChunksPerSearch = 64;

uint32_t Little32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

uint16_t Little16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Offset of the data of the first chunk `id` within the search's reach, and
// its declared size; false when there is none.
bool Search(const std::string& bytes, const char* id, uint64_t* dataAt, uint32_t* size) {
    uint64_t at = 12;
    for (size_t looked = 0; looked < ChunksPerSearch; ++looked) {
        if (at + 8 > bytes.size()) return false;
        uint32_t declared = Little32(bytes, at + 4);
        if (bytes.compare(at, 4, id) == 0) {
            *dataAt = at + 8;
            *size = declared;
            return true;
        }
        at += 8 + uint64_t(declared) + (declared & 1);
    }
    return false;
}

WaveVerdict Refused(const char* why) {
    WaveVerdict verdict;
    verdict.why = why;
    return verdict;
}

}  // namespace

WaveVerdict JudgeWaveFile(const std::string& bytes, bool isFile) {
    if (!isFile) return Refused("not a file");
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return Refused("no RIFF WAVE header");

    uint64_t formatAt = 0;
    uint32_t formatSize = 0;
    if (!Search(bytes, "fmt ", &formatAt, &formatSize)) return Refused("no format chunk");
    if (formatSize < 16) return Refused("format chunk under 16 bytes");
    if (formatAt + 16 > bytes.size()) return Refused("format cut off");
    uint16_t tag = Little16(bytes, formatAt);
    uint16_t channels = Little16(bytes, formatAt + 2);
    uint32_t rate = Little32(bytes, formatAt + 4);
    uint32_t bytesPerSecond = Little32(bytes, formatAt + 8);
    uint16_t blockAlign = Little16(bytes, formatAt + 12);
    uint16_t bits = Little16(bytes, formatAt + 14);
    if (tag != 1) return Refused("not PCM");

    uint64_t dataAt = 0;
    uint32_t dataSize = 0;
    if (!Search(bytes, "data", &dataAt, &dataSize)) return Refused("no data chunk");
    if (dataAt + dataSize > bytes.size()) return Refused("data chunk longer than the file");

    WaveVerdict verdict;
    verdict.deviceAsked = true;
    verdict.data = bytes.substr(dataAt, dataSize);
    verdict.blockAlign = blockAlign;
    verdict.bytesPerSecond = bytesPerSecond;
    WAVEFORMATEX format = {};
    format.wFormatTag = tag;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = bytesPerSecond;
    format.nBlockAlign = blockAlign;
    format.wBitsPerSample = bits;
    BufferCheck device = CheckBufferDescription(dataSize, &format);
    if (device.broken == BufferSizeOutOfRange)
        verdict.why = "buffer size refused by the device";
    else if (device.result != DS_OK)
        verdict.why = "format refused by the device";
    else
        verdict.accepted = true;
    return verdict;
}
