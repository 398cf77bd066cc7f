/*
 * Builds a fixed list of named WAV-like byte strings, valid, damaged and odd, for robustness tests
 * of a WAV loader. WaveCorpus runs the hand-built groups in a set order. It then runs two random
 * groups that draw from one mt19937 with a constant seed, so every call returns the same files in
 * the same order. The wave_builder helpers assemble chunks and RIFF wrappers, and each group
 * appends through Add, except the single folder entry.
 */
#include "wave_corpus.h"

#include <stdint.h>

#include <random>

#include "wave_builder.h"

using namespace wave;

namespace {

// Kept constant so the random files repeat: the test rebuilds the corpus in every child process
// and picks files by their position.
const uint32_t Seed = 20261212;
// Randomly made files of each kind at scale 1.
const int RandomFlipFiles = 300;
const int RandomLayoutFiles = 500;

// Every file added this way is a real file; only the folder entry in AddSpecialFiles sets isFile
// false.
void Add(std::vector<CorpusFile>* corpus, const std::string& name, const std::string& bytes) {
    corpus->push_back(CorpusFile{name, bytes, true});
}

// Small valid files of different layouts: the bases for truncation and flips.
std::vector<std::string> SmallValidFiles() {
    // Besides the plain PcmFile, one base puts a LIST chunk and the data ahead of a format with
    // two extra zero bytes and ends with a one-byte JUNK chunk. The other is stereo 16-bit at
    // 22050 with fact and cue chunks.
    const std::string mono = MonoFormat(), stereo = FormatFields(1, 2, 22050, 16);
    return {
        PcmFile(Samples(40, 1)),
        Riff(Chunk("LIST", "INFOISFT" + U32(3) + "ab\0" + std::string(1, '\0')) + Chunk("data", Samples(21, 2)) +
             Chunk("fmt ", mono + U16(0)) + Chunk("JUNK", "z")),
        Riff(Chunk("fmt ", stereo) + Chunk("fact", U32(10)) + Chunk("data", Samples(40, 3)) + Chunk("cue ", U32(0))),
    };
}

// A base of L bytes gives L + 1 files, lengths 0 through L, so both the empty string and the whole
// valid file appear.
void AddTruncations(std::vector<CorpusFile>* corpus) {
    std::vector<std::string> bases = SmallValidFiles();
    for (size_t b = 0; b < bases.size(); ++b)
        for (size_t length = 0; length <= bases[b].size(); ++length)
            Add(corpus, "file " + std::to_string(b) + " cut to " + std::to_string(length), bases[b].substr(0, length));
}

void AddHeaderFlips(std::vector<CorpusFile>* corpus) {
    const std::string base = SmallValidFiles()[0];
    // A 12-byte RIFF header, an 8-byte chunk header, a 16-byte format body and another chunk
    // header make 44 bytes; each of their 352 bits is flipped alone in its own file.
    const size_t headerBytes = 12 + 8 + 16 + 8;
    for (size_t bit = 0; bit < headerBytes * 8; ++bit) {
        std::string bytes = base;
        // Bit 10, for example, flips byte 1 with mask 4.
        bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
        Add(corpus, "header bit " + std::to_string(bit) + " flipped", bytes);
    }
}

// One odd chunk placed before the format, between format and data, or after
// the data, and the sizes of the format and data chunks themselves.
void AddChunkSizes(std::vector<CorpusFile>* corpus) {
    const std::string fmt = Chunk("fmt ", MonoFormat()), samples = Samples(30, 4);
    const std::string data = Chunk("data", samples);
    const std::string filler = "abcdefgh";
    // Besides small sizes and sizes past the body, these include values at the signed 32-bit limit
    // and just under the unsigned limit, where adding an 8-byte header or a pad byte passes 2^32.
    const uint32_t sizes[] = {0, 1, 7, 9, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFF8, 0xFFFFFFFF, 60, 1000};
    for (uint32_t size : sizes) {
        std::string s = std::to_string(size);
        // The header declares size while the body stays filler's eight bytes; each size yields
        // eight files.
        std::string odd = ChunkDeclaring("JUNK", size, filler);
        Add(corpus, "chunk of size " + s + " before the format", Riff(odd + fmt + data));
        Add(corpus, "chunk of size " + s + " between format and data", Riff(fmt + odd + data));
        Add(corpus, "chunk of size " + s + " after the data", Riff(fmt + data + odd));
        Add(corpus, "data declaring " + s, Riff(fmt + ChunkDeclaring("data", size, samples)));
        Add(corpus, "data declaring " + s + " before the format", Riff(ChunkDeclaring("data", size, samples) + fmt));
        Add(corpus, "format declaring " + s, Riff(ChunkDeclaring("fmt ", size, MonoFormat()) + data));
        Add(corpus, "format declaring " + s + " after the data",
            Riff(data + ChunkDeclaring("fmt ", size, MonoFormat())));
        // Built by hand so that the RIFF size field itself is the one that disagrees with the
        // contents.
        Add(corpus, "RIFF declaring " + s, "RIFF" + U32(size) + "WAVE" + fmt + data);
    }
}

void AddChunkRuns(std::vector<CorpusFile>* corpus) {
    const std::string fmt = Chunk("fmt ", MonoFormat()), data = Chunk("data", Samples(24, 5));
    const int counts[] = {1, 10, 40, 62, 63, 64, 65, 200, 5000, 100000};
    for (int count : counts) {
        std::string empty, odd;
        for (int i = 0; i < count; ++i) empty += Chunk("JUNK", "");
        // One-byte chunks stop at 5000, so the 100000 count leaves odd empty, and the check below
        // skips that file.
        if (count <= 5000)
            for (int i = 0; i < count; ++i) odd += Chunk("pad ", "x");
        std::string n = std::to_string(count);
        Add(corpus, n + " empty chunks before the format", Riff(empty + fmt + data));
        Add(corpus, n + " empty chunks between format and data", Riff(fmt + empty + data));
        Add(corpus, n + " empty chunks after the data", Riff(fmt + data + empty));
        if (!odd.empty()) Add(corpus, n + " one-byte chunks before the format", Riff(odd + fmt + data));
    }
}

void AddFormatSizes(std::vector<CorpusFile>* corpus) {
    // Prefixes of 0 to 40 bytes of this body become format chunks, placed before and after the
    // data, for 82 files; a prefix longer than full is all of it.
    const std::string full = MonoFormat() + U16(22) + Samples(22, 6);
    const std::string data = Chunk("data", Samples(26, 7));
    for (uint32_t size = 0; size <= 40; ++size) {
        std::string s = std::to_string(size);
        Add(corpus, "format of " + s + " bytes", Riff(Chunk("fmt ", full.substr(0, size)) + data));
        Add(corpus, "format of " + s + " bytes after the data", Riff(data + Chunk("fmt ", full.substr(0, size))));
    }
}

void AddChunkOrders(std::vector<CorpusFile>* corpus) {
    const std::string fmt = Chunk("fmt ", MonoFormat()), data = Chunk("data", Samples(32, 8));
    // The second format has tag 2 and 4 bits, so the two-format files differ in which format comes
    // first.
    const std::string other = Chunk("data", Samples(18, 9)), adpcm = Chunk("fmt ", FormatFields(2, 1, 8000, 4));
    Add(corpus, "data before format", Riff(data + fmt));
    Add(corpus, "data after format", Riff(fmt + data));
    Add(corpus, "no format", Riff(data));
    Add(corpus, "no data", Riff(fmt));
    Add(corpus, "no chunks", Riff(""));
    Add(corpus, "two formats, PCM first", Riff(fmt + adpcm + data));
    Add(corpus, "two formats, PCM second", Riff(adpcm + fmt + data));
    Add(corpus, "two data chunks", Riff(fmt + data + other));
    Add(corpus, "data, format, data", Riff(other + fmt + data));
    Add(corpus, "RIFF form type AVI ", Riff(fmt + data, "AVI "));
    Add(corpus, "RIFX", "RIFX" + Riff(fmt + data).substr(4));
    Add(corpus, "format chunk id in capitals", Riff(Chunk("FMT ", MonoFormat()) + data));
    Add(corpus, "data inside a list", Riff(fmt + Chunk("LIST", "wavl" + data)));
    Add(corpus, "nested RIFF", Riff(Chunk("RIFF", "WAVE" + fmt + data)));
}

void AddFormats(std::vector<CorpusFile>* corpus) {
    const std::string data = Chunk("data", Samples(48, 10));
    // 5 × 4 × 4 = 80 combinations, all at 8000 samples a second.
    const uint16_t tags[] = {0, 1, 2, 3, 0xFFFE};
    const uint16_t channels[] = {0, 1, 2, 6};
    const uint16_t bits[] = {0, 8, 16, 24};
    for (uint16_t tag : tags)
        for (uint16_t count : channels)
            for (uint16_t width : bits)
                Add(corpus,
                    "tag " + std::to_string(tag) + ", " + std::to_string(count) + " channels, " +
                        std::to_string(width) + " bits",
                    Riff(Chunk("fmt ", FormatFields(tag, count, 8000, width)) + data));
    const uint32_t rates[] = {0, 99, 100, 44100, 200000, 200001, 0xFFFFFFFF};
    for (uint32_t rate : rates)
        Add(corpus, "rate " + std::to_string(rate), Riff(Chunk("fmt ", FormatFields(1, 1, rate, 8)) + data));
    // Block alignment and bytes per second of 0 with otherwise sound fields.
    std::string noAlign = FormatFields(1, 1, 8000, 8), noSpeed = noAlign;
    // In the format body, bytes 8 to 11 hold the bytes per second and bytes 12 and 13 the block
    // alignment.
    noAlign[12] = noAlign[13] = 0;
    noSpeed[8] = noSpeed[9] = noSpeed[10] = noSpeed[11] = 0;
    Add(corpus, "block alignment 0", Riff(Chunk("fmt ", noAlign) + data));
    Add(corpus, "bytes per second 0", Riff(Chunk("fmt ", noSpeed) + data));
    Add(corpus, "alignment of 7 bytes", Riff(Chunk("fmt ", FormatFields(1, 7, 8000, 8)) + data));
}

void AddSpecialFiles(std::vector<CorpusFile>* corpus) {
    Add(corpus, "empty file", "");
    Add(corpus, "one byte", "R");
    Add(corpus, "text", "This is not a sound.\r\n");
    // Its bytes are unused; PutFile makes a directory in this place.
    corpus->push_back(CorpusFile{"a folder in the file's place", "", false});
    Add(corpus, "data of 0 bytes", Riff(Chunk("fmt ", MonoFormat()) + Chunk("data", "")));
    Add(corpus, "data of 3 bytes", Riff(Chunk("fmt ", MonoFormat()) + Chunk("data", "abc")));
    Add(corpus, "data of 4 bytes", Riff(Chunk("fmt ", MonoFormat()) + Chunk("data", "abcd")));
    Add(corpus, "data of 64 KiB", PcmFile(Samples(65536, 11)));
    // Declares 9 bytes while only 8 follow.
    Add(corpus, "data one byte longer than the file",
        Riff(Chunk("fmt ", MonoFormat()) + ChunkDeclaring("data", 9, "12345678")));
    Add(corpus, "odd data without its pad byte, last in the file",
        Riff(Chunk("fmt ", MonoFormat()) + ChunkDeclaring("data", 9, "123456789")));
}

std::string RandomBytes(std::mt19937& random, size_t count) {
    std::string bytes(count, '\0');
    // Each byte is the low 8 bits of one generator output.
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Valid files with a few random bits flipped anywhere.
void AddRandomFlips(std::vector<CorpusFile>* corpus, std::mt19937& random, int count) {
    std::vector<std::string> bases = SmallValidFiles();
    for (int i = 0; i < count; ++i) {
        // Starts from one of the three bases and applies 1 to 4 flips at any bit; two flips of the
        // same bit cancel.
        std::string bytes = bases[random() % bases.size()];
        int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            size_t bit = random() % (bytes.size() * 8);
            bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
        }
        Add(corpus, "random flips " + std::to_string(i), bytes);
    }
}

// Files put together from random chunks with random declared sizes, then
// perhaps cut short.
void AddRandomLayouts(std::vector<CorpusFile>* corpus, std::mt19937& random, int count) {
    const char* ids[] = {"fmt ", "data", "JUNK", "LIST", "fact"};
    const uint32_t oddSizes[] = {0, 1, 15, 16, 17, 0x7FFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF};
    // Tag 1 appears three times, so PCM is drawn three times in seven.
    const uint16_t tags[] = {0, 1, 1, 1, 2, 3, 0xFFFE};
    for (int i = 0; i < count; ++i) {
        std::string chunks;
        int pieces = 1 + static_cast<int>(random() % 6);
        for (int p = 0; p < pieces; ++p) {
            std::string id = ids[random() % 5];
            std::string body;
            if (id == "fmt ") {
                // Format bodies get a listed tag, 0 to 2 channels, 8000 or 44100, 8 or 16 bits,
                // then 0 to 3 random bytes; other chunks get 0 to 63 random bytes.
                body = FormatFields(tags[random() % 7], static_cast<uint16_t>(random() % 3),
                                    random() % 2 ? 8000 : 44100, random() % 2 ? 8 : 16);
                body += RandomBytes(random, random() % 4);
            } else {
                body = RandomBytes(random, random() % 64);
            }
            // A quarter of chunks declare a size from oddSizes, a quarter declare the body length
            // plus 0 to 7, and the rest declare their true size.
            switch (random() % 4) {
            case 0: chunks += ChunkDeclaring(id, oddSizes[random() % 8], body); break;
            case 1: chunks += ChunkDeclaring(id, static_cast<uint32_t>(body.size() + random() % 8), body); break;
            default: chunks += Chunk(id, body); break;
            }
        }
        std::string bytes = Riff(chunks);
        // One file in three is cut to a random length from 0 to its full size.
        if (random() % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
        Add(corpus, "random layout " + std::to_string(i), bytes);
    }
}

}  // namespace

// Changing how many values any random group draws changes every later random file; a scale of 0 or
// less leaves the random files out.
std::vector<CorpusFile> WaveCorpus(int scale) {
    std::vector<CorpusFile> corpus;
    AddTruncations(&corpus);
    AddHeaderFlips(&corpus);
    AddChunkSizes(&corpus);
    AddChunkRuns(&corpus);
    AddFormatSizes(&corpus);
    AddChunkOrders(&corpus);
    AddFormats(&corpus);
    AddSpecialFiles(&corpus);
    std::mt19937 random(Seed);
    AddRandomFlips(&corpus, random, RandomFlipFiles * scale);
    AddRandomLayouts(&corpus, random, RandomLayoutFiles * scale);
    return corpus;
}
