// Builds RIFF WAVE files byte by byte, well-formed or not, for the loader's
// tests: chunks with their pad bytes, chunks that declare a size of their
// choosing, format records of any tag and length.
#pragma once

#include <stdint.h>

#include <string>

namespace wave {

std::string U16(uint16_t value);
std::string U32(uint32_t value);

// A chunk that declares its data's length, with a pad byte after odd data.
std::string Chunk(const std::string& id, const std::string& data);
// A chunk that declares `declared` bytes whatever it holds; no pad byte.
std::string ChunkDeclaring(const std::string& id, uint32_t declared, const std::string& data);

// The 16 bytes of a format record; the average bytes per second and the
// block alignment follow from the others.
std::string FormatFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
// The usual format of these tests: PCM, one channel, 8000 samples of 8 bits
// a second, so 8 bytes a millisecond.
std::string MonoFormat();

// "RIFF", the size of what follows, the form type, then the chunks.
std::string Riff(const std::string& chunks, const std::string& formType = "WAVE");

// `count` bytes that differ from those of other seeds.
std::string Samples(size_t count, uint8_t seed);

// A well-formed PCM file: format chunk, then data chunk.
std::string PcmFile(const std::string& samples, const std::string& format = MonoFormat());

}  // namespace wave
