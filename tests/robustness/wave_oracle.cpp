/*
 * Runs the WAV rules on a file's bytes held in memory and turns their result into a verdict that
 * the suite compares with the loader. JudgeWaveFile wraps the bytes in a MemoryWaveSource, lets
 * CheckWave decide, and Why gives any refusal a short text.
 */
#include "wave_oracle.h"

namespace {

// Short names of the reasons, for the suite's fault lines.
const char* Why(const WaveCheck& check) {
    switch (check.reason) {
    case WaveLoads: return "";
    case WaveFileMissing: return "not a file";
    case WaveNotRiffWave: return "no RIFF WAVE header";
    case WaveNoFormatChunk: return "no format chunk";
    case WaveFormatBeyondSearch: return "format beyond the chunks searched";
    case WaveFormatBeyondReach: return "format beyond the file layer's reach";
    case WaveFormatTooShort: return "format chunk under 16 bytes";
    case WaveFormatCutOff: return "format cut off";
    case WaveNotPcm: return "not PCM";
    case WaveNoDataChunk: return "no data chunk";
    case WaveDataBeyondSearch: return "data beyond the chunks searched";
    case WaveDataBeyondReach: return "data beyond the file layer's reach";
    case WaveFileBeyondReach: return "file beyond the file layer's reach";
    case WaveDataBeyondFile: return "data chunk longer than the file";
    case WaveDeviceRefused:
        // This is the one reason with two texts: the device's own answer picks buffer size or
        // format.
        return check.device == BufferSizeOutOfRange ? "buffer size refused by the device"
                                                    : "format refused by the device";
    }
    // Reached only for a reason that no case above names.
    return "?";
}

}  // namespace

WaveVerdict JudgeWaveFile(const std::string& bytes, bool isFile) {
    MemoryWaveSource source(bytes, isFile);
    WaveCheck check = CheckWave(source);
    WaveVerdict verdict;
    verdict.reason = check.reason;
    verdict.why = Why(check);
    verdict.deviceAsked = LoaderAsksDevice(check);
    verdict.accepted = check.reason == WaveLoads;
    // The data and its block figures are filled only when the loader would ask the device; a file
    // refused earlier leaves them empty and zero.
    if (verdict.deviceAsked) {
        verdict.data = bytes.substr(static_cast<size_t>(check.dataAt), check.dataBytes);
        verdict.blockAlign = check.format.blockAlign;
        verdict.bytesPerSecond = check.format.averageBytesPerSecond;
    }
    return verdict;
}
