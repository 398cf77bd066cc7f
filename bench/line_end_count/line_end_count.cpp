// The plain read that keylog's speed is measured against: the file read in
// blocks of the size keylog reads, and its line feeds counted, nothing more.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    std::vector<char> buffer(256 * 1024);
    unsigned long long lines = 0;
    DWORD got = 0;
    while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
        lines += static_cast<unsigned long long>(std::count(buffer.data(), buffer.data() + got, '\n'));
    CloseHandle(file);
    std::printf("%llu\n", lines);
    return 0;
}
