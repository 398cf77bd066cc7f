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
