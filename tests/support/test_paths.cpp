/*
 * Gives the tests paths beside the running program, a scratch folder for each process and tag
 * under the temporary folder, and whole-file reads and writes as raw bytes. MakeScratchFolder
 * deletes any leftover tree of the same name before it creates the folder, so a test starts from
 * an empty one. RemoveTree walks only ANSI names. WriteSparseFile uses the wide API and makes the
 * file `size` bytes long by moving its end, without writing the bytes after the head.
 */
#include "test_paths.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

std::string ProgramFolder() {
    char path[MAX_PATH];
    // With a null module handle this is the running program's own path; `length` is the count of
    // characters copied.
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // Cuts at the last backslash or slash, so "C:\b\t.exe" gives "C:\b"; with no separator, npos
    // keeps the whole string.
    return folder.substr(0, folder.find_last_of("\\/"));
}

std::string BuiltFile(const std::string& name) { return ProgramFolder() + "\\" + name; }

static void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            // Subfolders are emptied first because RemoveDirectoryA removes only empty folders.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else {
                // Clears a read-only attribute, which would otherwise make DeleteFileA fail.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string MakeScratchFolder(const std::string& tag) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends with a backslash, so none is added; process 4242 with tag "x" gives
    // "...\gauge-tests-4242-x".
    std::string folder = std::string(temp) + "gauge-tests-" + std::to_string(GetCurrentProcessId()) + "-" + tag;
    // Clears what an earlier test with the same tag in this process left behind.
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // When the file cannot be opened both iterators are at end, so the result is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WriteSparseFile(const std::string& path, const std::string& head, unsigned long long size) {
    // UTF-8 never needs more UTF-16 units than it has bytes, so the byte count is room enough; the
    // resize keeps only what was converted.
    std::wstring wide(path.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                                        &wide[0], static_cast<int>(wide.size()))));
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // The && chain stops at the first failed step; moving the pointer to `size` and setting the
    // end there makes the file that long, and truncates it when `size` is below the head's length.
    bool ok = WriteFile(file, head.data(), static_cast<DWORD>(head.size()), &written, nullptr) &&
              written == head.size() && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    // The handle is closed whichever step failed.
    CloseHandle(file);
    return ok;
}
