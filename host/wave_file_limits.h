// How far the systems module's loader reads an aircraft's sound file. The
// loader is written against these, and the diagnosis tools and the tests
// explain a file by the same numbers, so that a file the module refuses for
// its layout is never one a tool calls good.
#pragma once

// Chunk headers one search for the "fmt " or the "data" chunk reads, from
// the first chunk after the form type, before it gives up. Sound tools put
// the format, the data and a few chunks of metadata at the top level of a
// WAV file; a dozen is already many, so 64 leaves room and is never reached
// by a real file.
const unsigned WaveChunksSearched = 64;

// Bytes of the "fmt " chunk the loader reads: the PCM format record without
// its extra-size field. A chunk that declares fewer is refused.
const unsigned WaveFormatBytes = 16;

// The file layer's positions are signed 32-bit numbers: a chunk that ends
// beyond this offset ends a search, and a file whose size does not fit is
// not read.
const unsigned long WaveFarthestOffset = 0x7FFFFFFFul;
