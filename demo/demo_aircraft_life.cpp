// A whole life of the aircraft systems module: load, start-up on a matching
// aircraft, sound requests and a masked push from a panel script, frames,
// shut-down and unload, with what the module asked of the sound device, of
// SimConnect and of the host.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>
#include <dsound.h>

#include "aircraft.h"
#include "demo_names.h"
#include "demo_scenarios.h"
#include "fake_dsound_access.h"
#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "panel_services.h"

namespace {

// A mono 8-bit PCM file of the given length at 8000 samples a second.
void WriteWave(const std::string& path, unsigned milliseconds) {
    // At 8000 one-byte samples a second, a millisecond is 8 samples, so 250 ms gives 2000 data
    // bytes and 1500 ms gives 12000.
    uint32_t samples = 8 * milliseconds;
    std::string file = "RIFF";
    // Each helper appends the value's bytes in memory order, which is RIFF's little-endian order
    // on the little-endian machines Windows runs on.
    auto put32 = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { file.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts everything after its own field: "WAVE" (4), the fmt header (8) and body
    // (16), the data header (8) and the samples. For 250 ms that is 36 + 2000 = 2036.
    put32(4 + 8 + 16 + 8 + samples);
    file += "WAVEfmt ";
    put32(16);
    put16(1);     // PCM
    put16(1);     // mono
    put32(8000);  // samples a second
    put32(8000);  // bytes a second
    put16(1);     // block alignment
    put16(8);     // bits a sample
    file += "data";
    put32(samples);
    // Bytes alternate between 168 and 88 around the 8-bit midpoint 128 and switch every 8 samples,
    // so one period is 16 samples: a 500 Hz square wave at 8000 samples a second.
    for (uint32_t i = 0; i < samples; ++i) file += static_cast<char>(128 + ((i / 8) % 2 ? 40 : -40));
    // When the file cannot be opened, nothing is written and the caller is not told.
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
}

// Prints the recorded sound device calls from index first onwards, so a caller that saved the call
// count beforehand sees only what one step caused. Methods other than Play, SetVolume, Stop and
// SetCurrentPosition are passed over.
void ShowSoundCallsSince(size_t first) {
    std::vector<FakeDSoundCall> calls = fakes::DSoundCalls();
    for (size_t i = first; i < calls.size(); ++i) {
        const FakeDSoundCall& c = calls[i];
        std::string what = c.method;
        // For Play, the third argument is the DirectSound flags word, so DSBPLAY_LOOPING there
        // separates a looped start from a single one. For SetVolume, the first argument is the
        // attenuation in hundredths of a decibel.
        if (what == "Play")
            std::printf("  sound: %s Play, %s\n", SoundBufferName(c.object).c_str(),
                        c.args[2] & DSBPLAY_LOOPING ? "looping" : "once");
        else if (what == "SetVolume")
            std::printf("  sound: %s SetVolume %ld\n", SoundBufferName(c.object).c_str(), static_cast<long>(c.args[0]));
        else if (what == "Stop" || what == "SetCurrentPosition")
            std::printf("  sound: %s %s\n", SoundBufferName(c.object).c_str(), c.method);
    }
}

void ShowVariable(const char* name) { std::printf("  \"%s\" = %g\n", name, headless::NamedVar(name)); }

}  // namespace

bool DemoAircraftLife(const std::string& moduleFolder) {
    using namespace headless;
    using namespace fakes;
    ResetHost();
    // CreateDirectoryA fails when the folder already exists, and its result is ignored, so
    // repeated runs reuse the folders.
    CreateDirectoryA("Sound", nullptr);
    CreateDirectoryA("Sound\\Q7T2_Sound", nullptr);
    for (const SoundSlotFile& slot : SoundSlotFiles) WriteWave(slot.file, 250);
    WriteWave("Sound\\canopy_slide.wav", 1500);
    WriteWave("Sound\\wind3.wav", 2000);
    std::printf("sound files written under .\\Sound (0.25 s each; slide 1.5 s, wind 2 s)\n");

    Module module;
    if (!LoadDemoModule(moduleFolder, "Varnek_Q7T2.dll", SystemsModuleEntries, &module)) return false;
    // The matching aircraft is set before the gauge is created and updated, so start-up runs on
    // it.
    SetMatchingAircraft();
    GaugeRecord* main = CreateGauge(module, "Main");
    std::printf("aircraft: two engines, tank capacities as expected; gauge \"Main\" created\n");

    std::printf("before the first update (a mask of 8 is bit 0x8, the left aux tank):\n");
    // These writes come before the first update, so the start-up pass already sees them: the
    // lever, the wind, a fuel value together with its mask bit, and a starter torque.
    ScriptWrites("Sound lever", 1);
    ScriptWrites("Sound wind", 2002);
    ScriptWrites("FUEL TANK LEFT AUX QUANTITY", 120);
    ScriptWrites("CLIENT UPDATE MASK", 8);
    ScriptWrites("RECIP ENG STARTER TORQUE:1", 0.75);

    std::printf("update message 6 (start-up and first pass):\n");
    // The first update message both starts the module and runs its first pass, so the SimConnect
    // counts, the buffer count and the pushes printed next all come from this one call.
    SendServiceMessage(main, ServicePreUpdate);
    std::printf("  SimConnect: %u open, %u data definitions, \"%s\" subscribed, %u dispatch handler\n",
                static_cast<unsigned>(SimConnectCalls("SimConnect_Open").size()),
                static_cast<unsigned>(SimConnectCalls("SimConnect_AddToDataDefinition").size()),
                SimConnectCalls("SimConnect_SubscribeToSystemEvent").empty()
                    ? "-"
                    : SimConnectCalls("SimConnect_SubscribeToSystemEvent")[0].text,
                static_cast<unsigned>(SimConnectCalls("SimConnect_CallDispatch").size()));
    std::printf("  sound: device created, %u buffers loaded from the files\n",
                static_cast<unsigned>(DSoundBufferCount()));
    for (const auto& push : SimConnectCalls("SimConnect_SetDataOnSimObject"))
        std::printf("  SimConnect: push %s = %g\n", DefinitionName(push.definitionId).c_str(), push.value);
    ShowSoundCallsSince(0);
    ShowVariable("CLIENT UPDATE MASK");

    std::printf("0.4 s of playback, then update message 10:\n");
    // 400 ms of playback outlasts the 0.25 s slot files, so a slot sound played once at the first
    // update has ended by the next one.
    AdvanceDSound(400);
    // The call count is taken before the message, so only the calls the message causes are
    // printed.
    size_t mark = DSoundCalls().size();
    SendServiceMessage(main, ServicePostUpdate);
    ShowSoundCallsSince(mark);
    ShowVariable("Sound lever");
    ShowVariable("Sound wind");

    std::printf("two simulator frames:\n");
    // The pushes are counted before the frames, so the loop below lists only the pushes the frames
    // made.
    size_t pushes = SimConnectCalls("SimConnect_SetDataOnSimObject").size();
    // The && stops at the first record that is not delivered, so the second frame is tried only
    // after the first succeeds; either failure fails the scenario.
    bool delivered = DeliverSimConnectRecord(7) && DeliverSimConnectRecord(7);
    auto after = SimConnectCalls("SimConnect_SetDataOnSimObject");
    for (size_t i = pushes; i < after.size(); ++i)
        std::printf("  SimConnect: push %s = %g\n", DefinitionName(after[i].definitionId).c_str(), after[i].value);

    std::printf("the script stops the wind, next update:\n");
    // Writing 0 to "Sound wind" asks the module to stop the looped wind, and the module acts on it
    // at the next update.
    ScriptWrites("Sound wind", 0);
    mark = DSoundCalls().size();
    SendServiceMessage(main, ServicePreUpdate);
    ShowSoundCallsSince(mark);

    std::printf("message 12 (the gauge is destroyed):\n");
    SendServiceMessage(main, ServiceDestroy);
    for (const KeyEvent& event : SentKeyEvents())
        std::printf("  key event %s, value %u\n", KeyEventName(event.id).c_str(), event.value);
    std::printf("  sound buffers still held: %d; device references: %d; SimConnect connections open: %d\n",
                DSoundLiveBuffers(), DSoundDeviceReferences(), OpenSimConnectConnections());
    // Computed before UnloadModule, so it checks that the destroy message alone gave back every
    // buffer, every device reference and every SimConnect connection.
    bool clean = DSoundLiveBuffers() == 0 && DSoundDeviceReferences() == 0 && OpenSimConnectConnections() == 0;
    UnloadModule(&module);
    std::printf("unloaded\n");
    return delivered && clean;
}
