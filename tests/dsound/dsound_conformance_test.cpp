// What the sound player relies on from DirectSound, asked of whichever
// DSOUND.dll the program gets: CTest runs it once against our fake
// (dsound=n) and once against Wine's own (dsound=b, with a private sound
// server), with the same assertions, so the fake answers as a real device
// does. DSOUND_UNDER_TEST names the one expected, so that a run cannot
// silently test the other.
//
// Time: the fake plays only when told to (FakeDSound_Advance); a real device
// plays in real time, so waits for it poll with a generous limit and no
// assertion depends on how long anything took.
#include <gtest/gtest.h>

#include <windows.h>
#include <dsound.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_dsound.h"
#include "headless_host.h"

namespace {

// Matches the signature of DirectSoundCreate, which main looks up in whichever dsound.dll is
// loaded.
typedef HRESULT(WINAPI* DirectSoundCreateProc)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

// A value the calls under test are not expected to return, so an out-parameter a call leaves
// unwritten shows up in the checks.
const DWORD Unset = 0xDEADBEEF;  // out-parameters start as this

// Set once by main before any test runs, and shared by every test.
HMODULE library;
DirectSoundCreateProc Create;
FakeDSoundAdvanceProc FakeAdvance;  // null for a real device
HWND window;

// Casting to unsigned long keeps negative codes at eight digits; DS_OK gives "0x00000000".
std::string Hex(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// Compares results in hex, so that a failure shows the codes.
#define EXPECT_HR(expected, actual) EXPECT_EQ(Hex(expected), Hex(actual))
#define ASSERT_HR(expected, actual) ASSERT_EQ(Hex(expected), Hex(actual))

// With the fake, time moves only when told to, and only by the given amount without waiting; a
// real device has to be given the time in wall-clock sleep.
void LetPlay(DWORD milliseconds) {
    if (FakeAdvance)
        FakeAdvance(milliseconds);
    else
        Sleep(milliseconds);
}

// Failures are recorded without stopping the test, and then Unset is returned, which carries the
// playing bit and fails the caller's status checks.
DWORD Status(LPDIRECTSOUNDBUFFER buffer) {
    DWORD status = Unset;
    HRESULT result = buffer->GetStatus(&status);
    EXPECT_HR(DS_OK, result);
    return status;
}

// Only the play cursor is returned; the write cursor is read and dropped.
DWORD PlayPosition(LPDIRECTSOUNDBUFFER buffer) {
    DWORD play = Unset, write = Unset;
    HRESULT result = buffer->GetCurrentPosition(&play, &write);
    EXPECT_HR(DS_OK, result);
    return play;
}

// Lets a one-shot run out; false if it still plays after ten times its length.
bool PlaysOut(LPDIRECTSOUNDBUFFER buffer, DWORD lengthMs) {
    // Polls every 10 ms. A buffer of 1000 ms gets up to 10000 ms, or 1000 polls. A buffer that has
    // already stopped returns true before any time passes.
    for (DWORD waited = 0; waited < 10 * lengthMs; waited += 10) {
        if (!(Status(buffer) & DSBSTATUS_PLAYING)) return true;
        LetPlay(10);
    }
    return false;
}

// Block alignment is one frame; for example 2 channels of 16 bits give 4 bytes, and at 44100 Hz
// that makes 176400 bytes a second. cbSize stays 0.
WAVEFORMATEX Format(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// The buffer description the module hands over: 20 bytes, flags 0x82.
DSBUFFERDESC Description(DWORD bytes, WAVEFORMATEX* format) {
    DSBUFFERDESC description = {};
    // The size of the older, shorter description layout, which the device has to accept as it does
    // the full one.
    description.dwSize = sizeof(DSBUFFERDESC1);
    description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;
    description.dwBufferBytes = bytes;
    description.lpwfxFormat = format;
    return description;
}

// Each test gets its own device at normal cooperative level on the host window. TearDown expects
// its Release to return 0, so a test must leave no extra reference on the device.
class DirectSound : public ::testing::Test {
protected:
    void SetUp() override {
        // Preset to Unset rather than null, so the pointer only becomes usable if Create writes
        // it.
        device = reinterpret_cast<LPDIRECTSOUND>(static_cast<uintptr_t>(Unset));
        ASSERT_HR(DS_OK, Create(nullptr, &device, nullptr));
        ASSERT_HR(DS_OK, device->SetCooperativeLevel(window, DSSCL_NORMAL));
    }
    void TearDown() override {
        if (device) EXPECT_EQ(0u, device->Release()) << "the device is released by its last reference";
    }

    // A buffer of `ms` milliseconds of 16-bit mono at 22050 Hz, filled with a
    // quiet square wave so that a real device has something to play.
    LPDIRECTSOUNDBUFFER MakeBuffer(DWORD ms, DWORD* bytes = nullptr) {
        WAVEFORMATEX format = Format(1, 22050, 16);
        // 22050 samples of 2 bytes give 44100 bytes a second, so 100 ms is 4410 bytes, 1000 ms is
        // 44100 and 3000 ms is 132300.
        DWORD size = format.nAvgBytesPerSec * ms / 1000;
        DSBUFFERDESC description = Description(size, &format);
        LPDIRECTSOUNDBUFFER buffer = nullptr;
        HRESULT result = device->CreateSoundBuffer(&description, &buffer, nullptr);
        EXPECT_HR(DS_OK, result);
        // Callers assert that the result is not null before using it.
        if (result != DS_OK) return nullptr;
        void* first = nullptr;
        DWORD length = 0;
        // DSBLOCK_ENTIREBUFFER locks the whole buffer as one region, whatever size is passed. If
        // the lock fails, the buffer is returned unfilled.
        if (buffer->Lock(0, size, &first, &length, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) == DS_OK) {
            int16_t* samples = static_cast<int16_t*>(first);
            // The sign flips every 50 samples, a 100-sample period, which is 220.5 Hz at 22050 Hz;
            // at 1000 the wave is quiet against the 16-bit range.
            for (DWORD i = 0; i < length / 2; ++i) samples[i] = (i / 50) % 2 ? 1000 : -1000;
            buffer->Unlock(first, length, nullptr, 0);
        }
        // This is the size that was asked for, not the length that was locked.
        if (bytes) *bytes = size;
        return buffer;
    }

    LPDIRECTSOUND device = nullptr;
};

TEST_F(DirectSound, OneShotThatEndsIsStoppedAtItsStartAndPlaysFromThereAgain) {
    DWORD size = 0;
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer(1000, &size);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0u, Status(buffer)) << "a new buffer is silent";
    ASSERT_HR(DS_OK, buffer->Play(0, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(DSBSTATUS_PLAYING), Status(buffer));
    // The one-shot has to stop by itself within ten times its length.
    ASSERT_TRUE(PlaysOut(buffer, 1000));
    EXPECT_EQ(0u, Status(buffer));
    EXPECT_EQ(0u, PlayPosition(buffer)) << "back at its start";

    ASSERT_HR(DS_OK, buffer->Play(0, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(DSBSTATUS_PLAYING), Status(buffer)) << "played again, it sounds again";
    // Half the buffer leaves room for a real device that has played on between Play and the
    // position read.
    EXPECT_LT(PlayPosition(buffer), size / 2) << "from its start";
    ASSERT_TRUE(PlaysOut(buffer, 1000)) << "and runs out again";
    EXPECT_EQ(0u, buffer->Release());
}

TEST_F(DirectSound, PlayOnAPlayingBufferKeepsItsPositionAndTakesTheNewLoopingFlag) {
    DWORD size = 0;
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer(3000, &size);
    ASSERT_NE(nullptr, buffer);
    ASSERT_HR(DS_OK, buffer->Play(0, 0, 0));
    // 300 ms of a 3000 ms buffer, so the position should lie well inside the buffer.
    LetPlay(300);
    DWORD before = PlayPosition(buffer);
    EXPECT_GT(before, 0u) << "it has played on";
    EXPECT_LT(before, size);
    ASSERT_HR(DS_OK, buffer->Play(0, 0, DSBPLAY_LOOPING));
    // At least the old position, because a real device keeps playing between the two reads.
    EXPECT_GE(PlayPosition(buffer), before) << "not rewound";
    EXPECT_EQ(static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING), Status(buffer));
    ASSERT_HR(DS_OK, buffer->Play(0, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(DSBSTATUS_PLAYING), Status(buffer)) << "the looping flag is dropped";
    EXPECT_HR(DS_OK, buffer->Stop());
    EXPECT_EQ(0u, buffer->Release());
}

TEST_F(DirectSound, StopKeepsThePositionUntilItIsSetBackToTheStart) {
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer(3000);
    ASSERT_NE(nullptr, buffer);
    ASSERT_HR(DS_OK, buffer->Play(0, 0, DSBPLAY_LOOPING));
    LetPlay(300);
    ASSERT_HR(DS_OK, buffer->Stop());
    EXPECT_EQ(0u, Status(buffer));
    DWORD stopped = PlayPosition(buffer);
    EXPECT_GT(stopped, 0u);
    // Time passes while the buffer is stopped; its position must not move.
    LetPlay(200);
    EXPECT_EQ(stopped, PlayPosition(buffer)) << "a stopped buffer does not move";
    EXPECT_HR(DS_OK, buffer->Stop()) << "stopping a stopped buffer";
    EXPECT_EQ(stopped, PlayPosition(buffer));
    ASSERT_HR(DS_OK, buffer->SetCurrentPosition(0));
    EXPECT_EQ(0u, PlayPosition(buffer));
    EXPECT_EQ(0u, buffer->Release());
}

// Positions count around the buffer, as a looping buffer plays it.
TEST_F(DirectSound, APositionBeyondTheEndWrapsAround) {
    DWORD size = 0;
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer(100, &size);
    ASSERT_NE(nullptr, buffer);
    // For 100 ms the size is 4410 bytes. 4408 stays as it is, 4410 wraps to 0, 4510 to 100 and
    // 13234 to 4. All of these are whole frames.
    for (DWORD position : {size - 2, size, size + 100, 3 * size + 4}) {
        SCOPED_TRACE("position " + std::to_string(position) + " of " + std::to_string(size));
        EXPECT_HR(DS_OK, buffer->SetCurrentPosition(position));
        EXPECT_EQ(position % size, PlayPosition(buffer));
    }
    EXPECT_EQ(0u, buffer->Release());
}

// Volume is in hundredths of a decibel, from -10000 for silent to 0 for full.
TEST_F(DirectSound, VolumeOutsideFullToSilentIsRefusedAndLeavesTheVolume) {
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer(100);
    ASSERT_NE(nullptr, buffer);
    LONG volume = static_cast<LONG>(Unset);
    ASSERT_HR(DS_OK, buffer->GetVolume(&volume));
    EXPECT_EQ(0, volume) << "a new buffer plays at full volume";
    // -600 is set last, so each refused call below must leave -600 in place.
    for (LONG accepted : {-10000L, 0L, -600L}) {
        EXPECT_HR(DS_OK, buffer->SetVolume(accepted));
        volume = static_cast<LONG>(Unset);
        EXPECT_HR(DS_OK, buffer->GetVolume(&volume));
        EXPECT_EQ(accepted, volume);
    }
    // The last value is the lowest LONG, written this way because 2147483648 does not fit in a
    // long.
    for (LONG refused : {1L, 1000L, -10001L, 2147483647L, -2147483647L - 1}) {
        SCOPED_TRACE("volume " + std::to_string(refused));
        EXPECT_HR(DSERR_INVALIDPARAM, buffer->SetVolume(refused));
        volume = static_cast<LONG>(Unset);
        EXPECT_HR(DS_OK, buffer->GetVolume(&volume));
        EXPECT_EQ(-600, volume) << "unchanged";
    }
    EXPECT_EQ(0u, buffer->Release());
}

// A buffer holds whole frames: a size that ends inside one is rounded up.
TEST_F(DirectSound, LockOfTheEntireBufferHandsOutItsSizeInOneRegion) {
    // Four-byte frames, so the sizes asked for below are rounded up to a multiple of 4.
    WAVEFORMATEX format = Format(2, 44100, 16);
    struct Sizes {
        DWORD asked, held;
    };
    // 1001 and 1002 both end inside a frame and are held as 1004; 176400 is one second of this
    // format.
    for (Sizes sizes : {Sizes{4, 4}, Sizes{1000, 1000}, Sizes{1002, 1004}, Sizes{1001, 1004}, Sizes{176400, 176400}}) {
        DWORD size = sizes.asked;
        SCOPED_TRACE("buffer of " + std::to_string(size) + " bytes");
        DSBUFFERDESC description = Description(size, &format);
        LPDIRECTSOUNDBUFFER buffer = nullptr;
        ASSERT_HR(DS_OK, device->CreateSoundBuffer(&description, &buffer, nullptr));
        // Half the size, or more than the size, still locks the entire buffer, because of
        // DSBLOCK_ENTIREBUFFER.
        for (DWORD asked : {size, size / 2, size + 100}) {
            SCOPED_TRACE("asked for " + std::to_string(asked));
            // Preset so that the check shows the second region really being set to null.
            void* first = reinterpret_cast<void*>(static_cast<uintptr_t>(Unset));
            void* second = reinterpret_cast<void*>(static_cast<uintptr_t>(Unset));
            DWORD firstLength = Unset, secondLength = Unset;
            ASSERT_HR(DS_OK, buffer->Lock(0, asked, &first, &firstLength, &second, &secondLength, DSBLOCK_ENTIREBUFFER));
            EXPECT_NE(nullptr, first);
            EXPECT_EQ(sizes.held, firstLength);
            EXPECT_EQ(nullptr, second);
            EXPECT_EQ(0u, secondLength);
            EXPECT_HR(DS_OK, buffer->Unlock(first, firstLength, nullptr, 0));
        }
        EXPECT_EQ(0u, buffer->Release());
    }
}

struct Accepted {
    WORD bits;
    WORD channels;
    DWORD rate;
};

// Sixteen combinations, each a buffer of a tenth of a second; 16-bit stereo at 11025 Hz asks for
// 4410 bytes, which is not a whole number of frames.
TEST_F(DirectSound, TakesEightAndSixteenBitPcmMonoAndStereoAtTheUsualRates) {
    for (WORD bits : {8, 16})
        for (WORD channels : {1, 2})
            for (DWORD rate : {11025u, 22050u, 44100u, 48000u}) {
                SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(channels) + " channels, " +
                             std::to_string(rate) + " Hz");
                WAVEFORMATEX format = Format(channels, rate, bits);
                DSBUFFERDESC description = Description(format.nAvgBytesPerSec / 10, &format);
                LPDIRECTSOUNDBUFFER buffer = reinterpret_cast<LPDIRECTSOUNDBUFFER>(static_cast<uintptr_t>(Unset));
                ASSERT_HR(DS_OK, device->CreateSoundBuffer(&description, &buffer, nullptr));
                ASSERT_NE(nullptr, buffer);
                EXPECT_EQ(0u, buffer->Release());
            }
}

// One refusal case: change edits the default description and format in place, and result is the
// code CreateSoundBuffer must return.
struct Answer {
    const char* what;
    void (*change)(DSBUFFERDESC* description, WAVEFORMATEX* format);
    HRESULT result;
};

// Changes to the module's description of 100 ms of 16-bit mono at 22050 Hz.
// A device checks little beyond what it needs to play: odd rates, other
// sample widths and a non-zero reserved field pass.
TEST_F(DirectSound, RefusesOnlyDescriptionsItCannotPlay) {
    const Answer cases[] = {
        {"no channels", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->nChannels = 0; }, DSERR_INVALIDPARAM},
        {"no bytes", [](DSBUFFERDESC* d, WAVEFORMATEX*) { d->dwBufferBytes = 0; }, DSERR_INVALIDPARAM},
        {"3 bytes", [](DSBUFFERDESC* d, WAVEFORMATEX*) { d->dwBufferBytes = 3; }, DSERR_INVALIDPARAM},
        {"more bytes than a buffer holds", [](DSBUFFERDESC* d, WAVEFORMATEX*) { d->dwBufferBytes = DSBSIZE_MAX + 1; },
         DSERR_INVALIDPARAM},
        {"no format", [](DSBUFFERDESC* d, WAVEFORMATEX*) { d->lpwfxFormat = nullptr; }, DSERR_INVALIDPARAM},
        {"a rate of 0", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->nSamplesPerSec = 0; }, DSERR_INVALIDPARAM},
        {"12-bit samples", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->wBitsPerSample = 12; }, DSERR_INVALIDPARAM},
        {"a block alignment of 0", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->nBlockAlign = 0; }, DSERR_INVALIDPARAM},
        {"0 bytes a second", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->nAvgBytesPerSec = 0; }, DSERR_INVALIDPARAM},
        // A compressed format is not converted; the module never hands one
        // over, since it loads PCM files only.
        {"ADPCM", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->wFormatTag = WAVE_FORMAT_ADPCM; }, E_NOTIMPL},
        {"a rate of 99", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->nSamplesPerSec = 99; }, DS_OK},
        {"a rate of 200001", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->nSamplesPerSec = 200001; }, DS_OK},
        {"24-bit samples", [](DSBUFFERDESC*, WAVEFORMATEX* f) { *f = Format(1, 22050, 24); }, DS_OK},
        {"32-bit samples", [](DSBUFFERDESC*, WAVEFORMATEX* f) { *f = Format(1, 22050, 32); }, DS_OK},
        {"4 channels", [](DSBUFFERDESC*, WAVEFORMATEX* f) { *f = Format(4, 22050, 16); }, DS_OK},
        {"an extra size of 22", [](DSBUFFERDESC*, WAVEFORMATEX* f) { f->cbSize = 22; }, DS_OK},
        {"a reserved field of 1", [](DSBUFFERDESC* d, WAVEFORMATEX*) { d->dwReserved = 1; }, DS_OK},
        {"floating-point samples",
         [](DSBUFFERDESC*, WAVEFORMATEX* f) {
             *f = Format(1, 22050, 32);
             f->wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
         },
         DS_OK},
    };
    // Each case starts from the module's own 4410-byte description of 16-bit mono at 22050 Hz,
    // then applies its one change.
    for (const Answer& c : cases) {
        SCOPED_TRACE(c.what);
        WAVEFORMATEX format = Format(1, 22050, 16);
        DSBUFFERDESC description = Description(4410, &format);
        // The format lives in this loop body, so a change to it is what CreateSoundBuffer reads;
        // the "no format" case replaces the pointer itself.
        c.change(&description, &format);
        LPDIRECTSOUNDBUFFER buffer = reinterpret_cast<LPDIRECTSOUNDBUFFER>(static_cast<uintptr_t>(Unset));
        HRESULT result = device->CreateSoundBuffer(&description, &buffer, nullptr);
        EXPECT_HR(c.result, result);
        if (result == DS_OK) {
            ASSERT_NE(nullptr, buffer);
            EXPECT_EQ(0u, buffer->Release());
        } else {
            // The out-parameter started as Unset, so a failed call has to write null to it.
            EXPECT_EQ(nullptr, buffer) << "no buffer handed out";
        }
    }
}

// A description of the wrong size is refused before anything is written.
TEST_F(DirectSound, ADescriptionOfTheWrongSizeLeavesTheOutParameterAlone) {
    WAVEFORMATEX format = Format(1, 22050, 16);
    // None of these is the size of either description layout; 21 is one byte past the shorter
    // layout.
    for (DWORD size : {0u, 12u, 21u, 40u}) {
        SCOPED_TRACE("description of " + std::to_string(size) + " bytes");
        DSBUFFERDESC description = Description(4410, &format);
        description.dwSize = size;
        LPDIRECTSOUNDBUFFER buffer = reinterpret_cast<LPDIRECTSOUNDBUFFER>(static_cast<uintptr_t>(Unset));
        EXPECT_HR(DSERR_INVALIDPARAM, device->CreateSoundBuffer(&description, &buffer, nullptr));
        // Refused before the out-parameter is written, so it still holds Unset.
        EXPECT_EQ(reinterpret_cast<LPDIRECTSOUNDBUFFER>(static_cast<uintptr_t>(Unset)), buffer);
    }
}

TEST_F(DirectSound, ReferenceCountsFallByOneWithEveryRelease) {
    // Create left the device with one reference, so AddRef returns 2 and Release brings it back to
    // 1 for TearDown.
    EXPECT_EQ(2u, device->AddRef());
    EXPECT_EQ(1u, device->Release());
    LPDIRECTSOUNDBUFFER buffer = MakeBuffer(100);
    ASSERT_NE(nullptr, buffer);
    // A new buffer starts at one reference, owned by the test.
    EXPECT_EQ(2u, buffer->AddRef());
    EXPECT_EQ(3u, buffer->AddRef());
    EXPECT_EQ(2u, buffer->Release());
    EXPECT_EQ(1u, buffer->Release());
    EXPECT_EQ(0u, buffer->Release());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // "fake" or "builtin", set by the test runner for each of the two runs.
    const char* expected = std::getenv("DSOUND_UNDER_TEST");
    library = LoadLibraryA("dsound.dll");
    Create = library ? reinterpret_cast<DirectSoundCreateProc>(
                           reinterpret_cast<void*>(GetProcAddress(library, "DirectSoundCreate")))
                     : nullptr;
    if (!Create) {
        std::printf("no DirectSoundCreate in dsound.dll\n");
        return 1;
    }
    // Only the fake exports this entry, so its presence tells which library was loaded.
    FakeAdvance = reinterpret_cast<FakeDSoundAdvanceProc>(
        reinterpret_cast<void*>(GetProcAddress(library, "FakeDSound_Advance")));
    std::string loaded = FakeAdvance ? "fake" : "builtin";
    std::printf("DirectSound under test: %s\n", loaded.c_str());
    // An unset or mismatched expectation ends the run before any test, so a run against the wrong
    // library cannot pass.
    if (!expected || loaded != expected) {
        std::printf("expected DSOUND_UNDER_TEST=%s\n", expected ? expected : "(unset)");
        return 1;
    }
    // The window has to exist before the tests, since every SetUp hands it to SetCooperativeLevel.
    window = headless::CreateHostWindow();
    int failed = RUN_ALL_TESTS();
    headless::DestroyHostWindow(window);
    return failed;
}
