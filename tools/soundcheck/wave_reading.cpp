#include "wave_reading.h"

#include "wave_rules.h"
#include "wave_source.h"

WaveReading ReadWave(const std::string& path) {
    FileWaveSource file(path);
    WaveCheck check = CheckWave(file);
    WaveReading reading;
    reading.formatRead = check.formatRead;
    reading.format = check.format;
    reading.dataFound = check.dataFound;
    reading.dataBytes = check.dataBytes;
    reading.reason = WaveReasonText(check);
    return reading;
}
