// A sound file as the WAV rules read it: a size, and bytes read at an
// offset. The rules read chunk headers, the format and nothing of the
// samples, so a file of any size costs a handful of small reads and no
// memory that grows with it.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>

class WaveSource {
public:
    virtual ~WaveSource() = default;
    // False when there is nothing to read (no such file, a folder).
    virtual bool Opened() const = 0;
    virtual uint64_t Size() const = 0;
    // Reads up to `count` bytes at `offset`; returns how many it read.
    virtual uint32_t ReadAt(uint64_t offset, void* bytes, uint32_t count) = 0;
};

// The bytes of a file held in memory.
class MemoryWaveSource final : public WaveSource {
public:
    explicit MemoryWaveSource(const std::string& bytes, bool isFile = true) : bytes_(bytes), isFile_(isFile) {}
    bool Opened() const override { return isFile_; }
    uint64_t Size() const override { return bytes_.size(); }
    uint32_t ReadAt(uint64_t offset, void* bytes, uint32_t count) override;

private:
    const std::string& bytes_;
    bool isFile_;
};

// A file on disk, read in blocks through one small buffer.
class FileWaveSource final : public WaveSource {
public:
    explicit FileWaveSource(const std::wstring& path);
    explicit FileWaveSource(const std::string& path);  // in the system's code page
    ~FileWaveSource() override;
    FileWaveSource(const FileWaveSource&) = delete;
    FileWaveSource& operator=(const FileWaveSource&) = delete;
    bool Opened() const override { return file_ != INVALID_HANDLE_VALUE; }
    uint64_t Size() const override { return size_; }
    uint32_t ReadAt(uint64_t offset, void* bytes, uint32_t count) override;
    // Why it did not open: the system's error code (0 when it opened).
    DWORD OpenError() const { return openError_; }

private:
    void TakeSize();
    static const uint32_t BlockBytes = 4096;
    HANDLE file_;
    DWORD openError_ = 0;
    uint64_t size_ = 0;
    uint64_t blockAt_ = 0;
    uint32_t blockHeld_ = 0;  // bytes of the block read; 0 for none
    unsigned char block_[BlockBytes];
};
