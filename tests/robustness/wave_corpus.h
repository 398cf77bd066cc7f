// Malformed and unusual WAV files, made the same way on every run from a
// fixed seed, for the loader's robustness suite.
#pragma once

#include <string>
#include <vector>

struct CorpusFile {
    std::string name;   // how it was made, for the report
    std::string bytes;
    bool isFile = true;  // false: a folder stands in the file's place
};

// The whole corpus; `scale` multiplies the number of randomly made files.
std::vector<CorpusFile> WaveCorpus(int scale);
