// soundcheck reads a file through a small buffer of blocks, never whole: a
// chunk header or the format that straddles a block's end must read as it
// does from memory, wherever it lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_paths.h"
#include "wave_builder.h"
#include "wave_rules.h"
#include "wave_source.h"

namespace {

using namespace wave;

TEST(WaveSource, AFileReadsAsItsBytesWhereverItsChunksLie) {
    const std::string fmt = Chunk("fmt ", FormatFields(1, 2, 22050, 16)), data = Chunk("data", Samples(400, 2));
    const std::string folder = MakeScratchFolder("wave_source");
    // Where the last chunk's header starts: on both sides of the first
    // block's end (4096), so that the header or the format's 16 bytes
    // straddle it, and at the ends of later blocks.
    std::vector<size_t> starts;
    for (size_t at = 4070; at <= 4100; ++at) starts.push_back(at);
    for (size_t at : {8186u, 65530u, 65536u}) starts.push_back(at);
    for (bool formatLast : {false, true}) {
        const size_t before = 12 + (formatLast ? data.size() : fmt.size()) + 8;  // up to the filler's data
        for (size_t start : starts) {
            if ((start - before) % 2) continue;  // a chunk of odd size would need its pad byte
            SCOPED_TRACE("last chunk at " + std::to_string(start) + (formatLast ? ", format last" : ", data last"));
            const std::string junk = ChunkDeclaring("JUNK", static_cast<uint32_t>(start - before),
                                                    std::string(start - before, 'j'));
            const std::string bytes = formatLast ? Riff(data + junk + fmt) : Riff(fmt + junk + data);
            ASSERT_EQ(formatLast ? "fmt " : "data", bytes.substr(start, 4));
            const std::string path = folder + "\\file.wav";
            WriteFileBytes(path, bytes);
            FileWaveSource file(path);
            MemoryWaveSource memory(bytes);
            WaveCheck fromFile = CheckWave(file), fromMemory = CheckWave(memory);
            EXPECT_EQ(WaveLoads, fromFile.reason) << WaveReasonText(fromFile);
            EXPECT_EQ(fromMemory.dataAt, fromFile.dataAt);
            EXPECT_EQ(400u, fromFile.dataBytes);
            EXPECT_EQ(2, fromFile.format.channels);
            EXPECT_EQ(22050u, fromFile.format.samplesPerSecond);
            EXPECT_EQ(bytes.size(), fromFile.fileBytes);
        }
    }
}

TEST(WaveSource, NoFileAndAFolderReadAsMissing) {
    const std::string folder = MakeScratchFolder("wave_source_missing");
    for (const std::string& path : {folder + "\\absent.wav", folder}) {
        FileWaveSource file(path);
        EXPECT_FALSE(file.Opened()) << path;
        EXPECT_EQ("the file is missing", WaveReasonText(CheckWave(file))) << path;
    }
}

}  // namespace
