// Where the test programs find the modules and keep their scratch files.
#pragma once

#include <string>

// The folder of the running test program; the modules are built beside it.
std::string ProgramFolder();
std::string BuiltFile(const std::string& name);
// A fresh, empty folder under the system's temporary folder.
std::string MakeScratchFolder(const std::string& tag);
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);  // empty when absent
bool FileExists(const std::string& path);
// `head`, then nothing up to `size` bytes: the file system keeps no blocks
// for the rest, so logs and sound files of gigabytes cost the disk nothing.
// The path is UTF-8. False when any step failed.
bool WriteSparseFile(const std::string& path, const std::string& head, unsigned long long size);
