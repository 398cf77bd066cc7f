// A panel script driving the cockpit sounds: the lever played once and
// written back when it ends, the wind looped at -20 dB and stopped, and
// every buffer given back at shut-down. Runs in the demo's own folder,
// where it writes the aircraft's sound files first.
#include <windows.h>

#include <cstdio>
#include <string>

#include "aircraft.h"
#include "demo_names.h"
#include "demo_scenarios.h"
#include "fake_dsound_access.h"
#include "headless_host.h"

namespace {

// Builds four bytes, lowest first, by shifting, so the RIFF fields come out little-endian whatever
// the machine's byte order.
std::string Word32(uint32_t v) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// 250 ms of an 8-bit mono square wave at 8000 samples a second.
std::string ToneFile() {
    // 2000 samples at 8000 a second is 250 ms. The byte switches between 0xC0 and 0x40 every 10
    // samples, giving a 20-sample period, which is 400 Hz.
    std::string samples(2000, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i / 10) % 2 ? 0xC0 : 0x40);
    // The fmt body holds format tag 1 (PCM), one channel, 8000 samples and 8000 bytes a second,
    // block alignment 1 and 8 bits a sample.
    std::string format = std::string("\x01\x00\x01\x00", 4) + Word32(8000) + Word32(8000) + std::string("\x01\x00\x08\x00", 4);
    std::string chunks = "fmt " + Word32(16) + format + "data" + Word32(static_cast<uint32_t>(samples.size())) + samples;
    // The RIFF size is "WAVE" plus the chunks: 4 + (8 + 16) + (8 + 2000) = 2036 bytes.
    return "RIFF" + Word32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// Prints the fake device's current state of one buffer, named after the slot the module made it
// for.
void Show(int buffer, const char* what) {
    FakeDSoundBufferState state = fakes::DSoundBuffer(buffer);
    std::printf("  %-34s %s: %s%s, position %lu, volume %ld\n", what, SoundBufferName(buffer).c_str(),
                state.playing ? "playing" : "silent", state.playing && state.looping ? " (looping)" : "",
                static_cast<unsigned long>(state.position), static_cast<long>(state.volume));
}

}  // namespace

bool DemoCockpitSound(const std::string& moduleFolder) {
    using namespace headless;
    using namespace fakes;
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
    const std::string tone = ToneFile();
    // Every slot gets the same 250 ms tone, so only the module's play, loop and stop choices tell
    // the buffers apart.
    for (const SoundSlotFile& slot : SoundSlotFiles) WriteFile(slot.file, tone);

    ResetHost();
    Module module;
    if (!LoadDemoModule(moduleFolder, "Varnek_Q7T2.dll", SystemsModuleEntries, &module)) return false;
    SetMatchingAircraft();
    GaugeRecord* main = CreateGauge(module, "Main");

    ScriptWrites("Sound lever", 1);
    SendServiceMessage(main, ServicePreUpdate);
    std::printf("start-up: %d sound buffers loaded\n", DSoundLiveBuffers());
    Show(10, "first update:");
    // 300 ms is longer than the 250 ms tone, so a sound played once has run out before the next
    // update, and that update is where the module writes the lever variable back.
    AdvanceDSound(300);
    SendServiceMessage(main, ServicePreUpdate);
    Show(10, "300 ms later:");
    std::printf("  \"Sound lever\" now reads %g\n", NamedVar("Sound lever"));

    ScriptWrites("Sound wind", 2002);
    SendServiceMessage(main, ServicePreUpdate);
    Show(16, "next update:");
    // 1100 ms is more than four lengths of the tone, so a buffer still playing after it must be
    // looping.
    AdvanceDSound(1100);
    SendServiceMessage(main, ServicePreUpdate);
    Show(16, "1100 ms later:");
    ScriptWrites("Sound wind", 0);
    SendServiceMessage(main, ServicePreUpdate);
    Show(16, "next update:");

    SendServiceMessage(main, ServiceDestroy);
    std::printf("shut-down: %d buffers and %d device references left\n", DSoundLiveBuffers(),
                DSoundDeviceReferences());
    // Besides an empty device, the lever variable must read 0 once its sound has ended.
    bool clean = DSoundLiveBuffers() == 0 && DSoundDeviceReferences() == 0 && NamedVar("Sound lever") == 0;
    UnloadModule(&module);
    return clean;
}
