#include "wave_startup.h"

#include <windows.h>
#include <dsound.h>
#include <mmsystem.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_modules.h"
#include "module_paths.h"
#include "paired_timing.h"
#include "stand_ins.h"

namespace bench {

namespace {

// Little-endian, low byte first: 0x1234 written in 2 bytes gives 34 12.
void WriteLittle(std::vector<BYTE>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// 16-bit mono PCM at 22050 Hz, with a LIST chunk before the data as sound
// editors write it.
void WriteWave(const char* path, size_t dataBytes) {
    std::vector<BYTE> file;
    const char info[] = "INFOISFT\x0e\0\0\0bench writer\0\0";
    // The array's size minus its terminating null.
    size_t listBytes = sizeof info - 1;
    WriteLittle(file, mmioFOURCC('R', 'I', 'F', 'F'), 4);
    // The RIFF size counts everything after itself: "WAVE" (4), the fmt header and body (8 + 16),
    // the LIST header and body (8 + listBytes), and the data header and samples (8 + dataBytes).
    WriteLittle(file, static_cast<uint32_t>(4 + 8 + 16 + 8 + listBytes + 8 + dataBytes), 4);
    WriteLittle(file, mmioFOURCC('W', 'A', 'V', 'E'), 4);
    WriteLittle(file, mmioFOURCC('f', 'm', 't', ' '), 4);
    WriteLittle(file, 16, 4);
    WriteLittle(file, WAVE_FORMAT_PCM, 2);
    WriteLittle(file, 1, 2);
    WriteLittle(file, 22050, 4);
    // Byte rate 22050 × 2, for 16-bit mono, followed by a block align of 2 and 16 bits per sample.
    WriteLittle(file, 44100, 4);
    WriteLittle(file, 2, 2);
    WriteLittle(file, 16, 2);
    WriteLittle(file, mmioFOURCC('L', 'I', 'S', 'T'), 4);
    WriteLittle(file, static_cast<uint32_t>(listBytes), 4);
    file.insert(file.end(), info, info + listBytes);
    WriteLittle(file, mmioFOURCC('d', 'a', 't', 'a'), 4);
    WriteLittle(file, static_cast<uint32_t>(dataBytes), 4);
    // A fixed seed, so a given size always gets the same sample bytes; each byte comes from bits
    // 16 to 23 of the running value.
    uint32_t noise = 12345;
    for (size_t i = 0; i < dataBytes; ++i) {
        noise = noise * 1103515245u + 12345u;
        file.push_back(static_cast<BYTE>(noise >> 16));
    }
    FILE* out = std::fopen(path, "wb");
    // On failure the file is simply not written and the caller is not told.
    if (!out) {
        std::fprintf(stderr, "bench: cannot write %s\n", path);
        return;
    }
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}

// ---- the direct loads -----------------------------------------------------------------
IDirectSound* Device;
// Held by slot so that ReleaseDirect can free every buffer afterwards.
IDirectSoundBuffer* Buffers[16];

// Copies from samples when given, or else reads straight from the mmio file into the locked
// memory; either way exactly the Lock's first region is filled.
bool FillBuffer(int slot, const WAVEFORMATEX& format, DWORD bytes, const BYTE* samples, HMMIO file) {
    DSBUFFERDESC description = {sizeof description, DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC, bytes, 0,
                                const_cast<WAVEFORMATEX*>(&format), {}};
    if (Device->CreateSoundBuffer(&description, &Buffers[slot], nullptr) != DS_OK) return false;
    void* first = nullptr;
    DWORD firstBytes = 0;
    if (Buffers[slot]->Lock(0, bytes, &first, &firstBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) != DS_OK)
        return false;
    if (samples)
        std::memcpy(first, samples, firstBytes);
    else if (mmioRead(file, static_cast<HPSTR>(first), static_cast<LONG>(firstBytes)) != static_cast<LONG>(firstBytes))
        return false;
    return Buffers[slot]->Unlock(first, firstBytes, nullptr, 0) == DS_OK;
}

bool LoadWithMmio(int slot, const char* path) {
    HMMIO file = mmioOpenA(const_cast<LPSTR>(path), nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!file) return false;
    MMCKINFO riff = {}, chunk = {};
    WAVEFORMATEX format = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    // Finds the WAVE form, reads the 16-byte PCM header from fmt and ascends past it, then finds
    // data, whose cksize sizes the buffer. Each step runs only if every earlier one succeeded.
    bool ok = mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ok = ok && mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
    ok = ok && mmioRead(file, reinterpret_cast<HPSTR>(&format), 16) == 16;
    ok = ok && mmioAscend(file, &chunk, 0) == MMSYSERR_NOERROR;
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ok = ok && mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR;
    ok = ok && FillBuffer(slot, format, chunk.cksize, nullptr, file);
    mmioClose(file, 0);
    return ok;
}

std::vector<BYTE> Scratch;  // whole files, for the ReadFile loads

bool LoadWithReadFile(int slot, const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(file, nullptr);
    // Scratch only grows, so later loads reuse the largest allocation.
    if (Scratch.size() < size) Scratch.resize(size);
    DWORD read = 0;
    bool ok = ReadFile(file, Scratch.data(), size, &read, nullptr) && read == size;
    CloseHandle(file);
    // A file shorter than the 12-byte RIFF header fails.
    if (!ok || size < 12) return false;
    WAVEFORMATEX format = {};
    // Walks the chunks after the RIFF header; an odd size is followed by one pad byte, so a
    // 13-byte chunk puts the next one 22 bytes on.
    for (DWORD at = 12; at + 8 <= size;) {
        DWORD id, bytes;
        std::memcpy(&id, &Scratch[at], 4);
        std::memcpy(&bytes, &Scratch[at + 4], 4);
        if (id == mmioFOURCC('f', 'm', 't', ' ')) std::memcpy(&format, &Scratch[at + 8], 16);
        if (id == mmioFOURCC('d', 'a', 't', 'a'))
            return bytes <= size - at - 8 && FillBuffer(slot, format, bytes, &Scratch[at + 8], nullptr);
        at += 8 + bytes + (bytes & 1);
    }
    return false;
}

void ReleaseDirect() {
    for (IDirectSoundBuffer*& buffer : Buffers)
        if (buffer) {
            buffer->Release();
            buffer = nullptr;
        }
    if (Device) Device->Release();
    Device = nullptr;
}

// The time covers device creation and all 16 loads but not the release.
double TimeDirectLoads(bool (*load)(int, const char*)) {
    double start = Seconds();
    StandInDirectSoundCreate(nullptr, &Device, nullptr);
    Device->SetCooperativeLevel(nullptr, DSSCL_NORMAL);
    bool ok = true;
    for (int slot = 0; slot < 16; ++slot) ok &= load(slot, SoundSlotFiles[slot].file);
    double seconds = Seconds() - start;
    ReleaseDirect();
    if (!ok) std::fputs("bench: a direct load failed\n", stderr);
    return seconds;
}

size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}

}  // namespace

// Slot sizes run evenly from smallest to largest, rounded down to whole samples. With 1000 and
// 16000, slot 1 gets 2000 and slot 15 gets 16000.
size_t WriteSoundPack(size_t smallest, size_t largest) {
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
    size_t total = 0;
    for (int slot = 0; slot < 16; ++slot) {
        // Whole 16-bit samples, spread evenly from the smallest to the largest.
        size_t bytes = (smallest + (largest - smallest) * slot / 15) & ~static_cast<size_t>(1);
        if (slot == 13) bytes = (smallest + (largest - smallest) * 12 / 15) & ~static_cast<size_t>(1);  // primer:2 shares primer:1's file
        if (slot != 13) WriteWave(SoundSlotFiles[slot].file, bytes);
        // Slot 13's bytes are counted although its file is not written separately.
        total += bytes;
    }
    return total;
}

bool MeasureStartUp(const std::string& pack, int reps, StartUpResult* result) {
    std::vector<double> moduleTimes, mmioTimes, readFileTimes, ratiosMmio, ratiosReadFile, growth;
    // One unmeasured round brings the files into the system's cache.
    TimeDirectLoads(LoadWithMmio);
    // reps + 1 rounds, because round 0 is dropped below.
    for (int rep = 0; rep <= reps; ++rep) {
        LoadedModule module;
        if (!LoadGaugeModule("Varnek_Q7T2.dll", true, &module)) return false;
        GaugeRecord* main = GaugeNamed(module, "Main");
        main->parameters = nullptr;
        size_t before = WorkingSet();
        double start = Seconds();
        SendGaugeMessage(main, ServicePreUpdate);
        double moduleSeconds = Seconds() - start;
        size_t after = WorkingSet();
        // Read before the destroy message and the unload, while the buffers from start-up are
        // still counted.
        int loaded = LiveBuffers();
        SendGaugeMessage(main, ServiceDestroy);
        UnloadGaugeModule(&module);
        if (loaded != 16) {
            std::fprintf(stderr, "bench: start-up made %d buffers, not 16\n", loaded);
            return false;
        }
        double mmio = 0, readFile = 0;
        // The loaders alternate order each round so that neither one always runs second.
        if (rep % 2) {
            mmio = TimeDirectLoads(LoadWithMmio);
            readFile = TimeDirectLoads(LoadWithReadFile);
        } else {
            readFile = TimeDirectLoads(LoadWithReadFile);
            mmio = TimeDirectLoads(LoadWithMmio);
        }
        if (rep == 0) continue;  // the first round warms the module's code
        moduleTimes.push_back(moduleSeconds * 1e3);
        mmioTimes.push_back(mmio * 1e3);
        readFileTimes.push_back(readFile * 1e3);
        // Ratios are taken per round, and their medians are reported, not ratios of the median
        // times.
        ratiosMmio.push_back(moduleSeconds / mmio);
        ratiosReadFile.push_back(moduleSeconds / readFile);
        // Taken as doubles so a shrinking working set gives a negative growth rather than
        // wrapping.
        growth.push_back(static_cast<double>(after) - static_cast<double>(before));
    }
    result->pack = pack;
    result->moduleMs = Median(moduleTimes);
    result->mmioMs = Median(mmioTimes);
    result->readFileMs = Median(readFileTimes);
    result->ratioMmio = Median(ratiosMmio);
    result->ratioReadFile = Median(ratiosReadFile);
    result->workingSetGrowth = Median(growth);
    return true;
}

}  // namespace bench
