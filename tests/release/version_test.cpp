// The modules and tools as they ship: the modules' version block carries the
// project's version (written once, in CMakeLists.txt), and the files the tests
// load are the stripped ones that go into the package.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_paths.h"

namespace {

const char* const ShippedModules[] = {"Varnek_Q7T2.dll", "Quillet.gau"};
const char* const ShippedTools[] = {"soundcheck.exe", "keylog.exe", "panelcheck.exe"};

std::string VersionValue(const std::vector<char>& block, const char* name) {
    std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || !value) return "(absent)";
    return static_cast<const char*>(value);
}

TEST(ShippedModules, VersionBlockCarriesTheProjectVersion) {
    const DWORD binaryHigh = MAKELONG(PROJECT_VERSION_MINOR, PROJECT_VERSION_MAJOR);
    const DWORD binaryLow = MAKELONG(0, PROJECT_VERSION_PATCH);
    const std::string text = std::string(PROJECT_VERSION) + ".0";
    for (const char* file : ShippedModules) {
        SCOPED_TRACE(file);
        std::string path = BuiltFile(file);
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        ASSERT_NE(0u, size) << "no version block, error " << GetLastError();
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(binaryHigh, fixed->dwFileVersionMS);
        EXPECT_EQ(binaryLow, fixed->dwFileVersionLS);
        EXPECT_EQ(binaryHigh, fixed->dwProductVersionMS);
        EXPECT_EQ(binaryLow, fixed->dwProductVersionLS);
        EXPECT_EQ(text, VersionValue(block, "FileVersion"));
        EXPECT_EQ(text, VersionValue(block, "ProductVersion"));
    }
}

// A module or tool with its symbol table still in it is the debugging build,
// two to three times the size; the tests must load what a panel author gets.
void ExpectNoSymbolTable(const char* file) {
    SCOPED_TRACE(file);
    std::string bytes = ReadFileBytes(BuiltFile(file));
    ASSERT_GE(bytes.size(), 0x40u);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    ASSERT_EQ(IMAGE_DOS_SIGNATURE, dos->e_magic);
    ASSERT_LE(static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32), bytes.size());
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
    ASSERT_EQ(IMAGE_NT_SIGNATURE, nt->Signature);
    EXPECT_EQ(0u, nt->FileHeader.NumberOfSymbols);
    EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_LOCAL_SYMS_STRIPPED);
    EXPECT_TRUE(nt->FileHeader.Characteristics & IMAGE_FILE_DEBUG_STRIPPED);
}

TEST(ShippedModules, CarryNoSymbolTable) {
    for (const char* file : ShippedModules) ExpectNoSymbolTable(file);
}

TEST(ShippedTools, CarryNoSymbolTable) {
    for (const char* file : ShippedTools) ExpectNoSymbolTable(file);
}

}  // namespace
