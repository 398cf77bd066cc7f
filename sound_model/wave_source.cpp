/*
 * Reads bytes at an offset, either from a file's bytes held in memory or from a file on disk. The
 * memory source copies what lies between the offset and the end, so a read near the end comes back
 * short. The disk source takes the size once on opening. It serves every read through one block
 * aligned to a multiple of its own size, and refills it only when the wanted byte lies outside it.
 * The repeated small header reads of the WAV rules thus cost one system read per block.
 */
#include "wave_source.h"

#include <cstring>

uint32_t MemoryWaveSource::ReadAt(uint64_t offset, void* bytes, uint32_t count) {
    // Returns 0 both for an offset at or past the end and for a source built as not a file.
    if (!isFile_ || offset >= bytes_.size()) return 0;
    uint64_t left = bytes_.size() - offset;
    uint32_t taken = left < count ? static_cast<uint32_t>(left) : count;
    std::memcpy(bytes, bytes_.data() + offset, taken);
    return taken;
}

FileWaveSource::FileWaveSource(const std::wstring& path)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {
    TakeSize();
}

FileWaveSource::FileWaveSource(const std::string& path)
    : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {
    TakeSize();
}

// When the size cannot be taken, the handle is closed, so Opened turns false and every read
// returns 0. openError_ keeps the system's code in both failing cases.
void FileWaveSource::TakeSize() {
    if (file_ == INVALID_HANDLE_VALUE) {
        openError_ = GetLastError();
        return;
    }
    LARGE_INTEGER size;
    if (GetFileSizeEx(file_, &size)) {
        size_ = static_cast<uint64_t>(size.QuadPart);
        return;
    }
    openError_ = GetLastError();
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}

FileWaveSource::~FileWaveSource() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

uint32_t FileWaveSource::ReadAt(uint64_t offset, void* bytes, uint32_t count) {
    unsigned char* out = static_cast<unsigned char*>(bytes);
    uint32_t done = 0;
    while (done < count && Opened()) {
        uint64_t at = offset + done;
        if (!(blockHeld_ && at >= blockAt_ && at < blockAt_ + blockHeld_)) {
            blockAt_ = at - at % BlockBytes;
            // Cleared before the read, so a failed read leaves no stale block behind.
            blockHeld_ = 0;
            LARGE_INTEGER position;
            position.QuadPart = static_cast<LONGLONG>(blockAt_);
            DWORD read = 0;
            if (!SetFilePointerEx(file_, position, nullptr, FILE_BEGIN) ||
                !ReadFile(file_, block_, BlockBytes, &read, nullptr) || read <= at - blockAt_)
                break;
            blockHeld_ = read;
        }
        // Offset 5000 takes the block at 4096, and the copy starts 904 bytes into it.
        uint32_t inBlock = static_cast<uint32_t>(at - blockAt_);
        uint32_t run = blockHeld_ - inBlock;
        if (run > count - done) run = count - done;
        std::memcpy(out + done, block_ + inBlock, run);
        done += run;
    }
    return done;
}
