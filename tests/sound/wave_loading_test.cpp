// Loading the aircraft's WAV files: the chunk walk over well-formed files of
// many shapes, malformed files of every kind, and each failing step of a
// load with its clean-up (file closed once, buffer released, no Unlock after
// a failed Lock).
#include "panel_services.h"
#include "sound_fixture.h"
#include "wave_builder.h"

using namespace headless;
using namespace fakes;
using namespace wave;

namespace {

const std::string LeverPath = SoundSlotFiles[Lever - 1].file;

// `count` chunks of no data, 8 bytes each.
std::string EmptyChunks(int count) {
    std::string chunks;
    for (int i = 0; i < count; ++i) chunks += Chunk("JUNK", "");
    return chunks;
}

// A load reads the RIFF header twice and at most 64 chunk headers in each of
// its two searches, however many chunks the file holds.
const size_t MostHeadersPerLoad = 2 + 2 * 64;

struct AcceptedFile {
    const char* name;
    std::string bytes;
    std::string samples;  // what the buffer must hold
    std::string format;   // the 16 format bytes the device must see
};

std::vector<AcceptedFile> AcceptedFiles() {
    const std::string s = Samples(800, 40), odd = Samples(801, 41), big = Samples(20001, 42);
    const std::string pcm = MonoFormat(), stereo = FormatFields(1, 2, 44100, 16);
    return {
        {"plain", PcmFile(s), s, pcm},
        {"format of 18 bytes", Riff(Chunk("fmt ", pcm + U16(0x1234)) + Chunk("data", s)), s, pcm},
        {"format of 40 bytes", Riff(Chunk("fmt ", pcm + U16(22) + Samples(22, 1)) + Chunk("data", s)), s, pcm},
        {"data before format", Riff(Chunk("data", s) + Chunk("fmt ", pcm)), s, pcm},
        {"other chunks around", Riff(Chunk("LIST", "INFOISFT" + U32(5) + "tool\0") + Chunk("JUNK", "abc") +
                                     Chunk("fmt ", pcm) + Chunk("fact", U32(800)) + Chunk("odd ", "12345") +
                                     Chunk("data", s) + Chunk("LIST", "INFO")),
         s, pcm},
        {"odd data with its pad byte", Riff(Chunk("fmt ", pcm) + Chunk("data", odd) + Chunk("JUNK", "xy")), odd, pcm},
        {"bytes after the data", PcmFile(s) + Samples(50, 2), s, pcm},
        {"odd format chunk before the data",
         Riff(Chunk("fmt ", pcm + "\x7f") + Chunk("data", s)), s, pcm},
        {"RIFF size is not looked at", "RIFF" + U32(0) + "WAVE" + Chunk("fmt ", pcm) + Chunk("data", s), s, pcm},
        {"larger than the file layer's buffer", PcmFile(big), big, pcm},
        {"16-bit stereo", PcmFile(s, stereo), s, stereo},
        // The device rounds the buffer up to whole frames of 4 bytes; only
        // the data chunk's bytes are copied into it.
        {"data not a whole number of frames", Riff(Chunk("fmt ", stereo) + Chunk("data", odd) + Chunk("LIST", "INFO")),
         odd, stereo},
        {"first of two format chunks", Riff(Chunk("fmt ", pcm) + Chunk("fmt ", FormatFields(2, 1, 8000, 4)) +
                                            Chunk("data", s)),
         s, pcm},
        {"format and data behind 40 chunks", Riff(EmptyChunks(40) + Chunk("fmt ", pcm) + Chunk("data", s)), s, pcm},
        {"first of two data chunks", Riff(Chunk("fmt ", pcm) + Chunk("data", s) + Chunk("data", odd)), s, pcm},
    };
}

using WaveLoading = SoundPanel;

TEST_F(WaveLoading, WellFormedFilesLoadTheirWholeDataChunk) {
    for (const AcceptedFile& file : AcceptedFiles()) {
        SCOPED_TRACE(file.name);
        ClosePanel();
        WriteSoundFile(LeverPath, file.bytes);
        LoadPanel();
        Pass();
        ASSERT_EQ(16u, CreatedBuffers().size());
        FakeDSoundBufferState buffer = DSoundBuffer(Lever);
        const std::string held = DSoundBufferBytes(Lever);
        ASSERT_LE(file.samples.size(), held.size());
        EXPECT_TRUE(held.substr(0, file.samples.size()) == file.samples) << "the whole data chunk";
        EXPECT_EQ(std::string(held.size() - file.samples.size(), '\0'), held.substr(file.samples.size()))
            << "nothing after it";
        EXPECT_EQ(file.samples.size(), DSoundCalls("CreateSoundBuffer")[Lever - 1].args[2]);
        EXPECT_FALSE(buffer.overrun);
        EXPECT_FALSE(buffer.locked);
        const FakeDSoundCall create = DSoundCalls("CreateSoundBuffer")[Lever - 1];
        EXPECT_EQ(file.format, std::string(reinterpret_cast<const char*>(&create.format), 16));
        EXPECT_EQ(0, create.format.cbSize) << "extra format bytes are not handed on";
        std::vector<FakeDSoundCall> unlocks = DSoundCalls("Unlock", Lever);
        ASSERT_EQ(1u, unlocks.size());
        EXPECT_EQ(file.samples.size(), unlocks[0].args[1]);
        EXPECT_EQ(1u, CountMmio("mmioOpenA", LeverPath));
        EXPECT_EQ(1u, CountMmio("mmioClose", LeverPath));

        // And it plays, once, to its end.
        PassWith("Sound lever", 1);
        AdvanceDSound(static_cast<DWORD>(file.samples.size() * 1000 / buffer.bytesPerSecond + 1));
        Pass();
        EXPECT_EQ(0, NamedVar("Sound lever"));
    }
}

struct RefusedFile {
    const char* name;
    std::string bytes;
    bool deviceAsked;  // the file passed the loader's own checks
};

std::vector<RefusedFile> RefusedFiles() {
    const std::string s = Samples(100, 50), pcm = MonoFormat();
    const std::string fmt = Chunk("fmt ", pcm);
    std::string extensible = FormatFields(0xFFFE, 1, 8000, 8) + U16(22) + U16(8) + U32(4) +
                             std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    return {
        {"empty", "", false},
        {"only the RIFF id", "RIFF", false},
        {"header without its form type", "RIFF" + U32(4), false},
        {"form type cut short", "RIFF" + U32(4) + "WAV", false},
        {"big-endian RIFX", "RIFX" + U32(4 + fmt.size()) + "WAVE" + fmt + Chunk("data", s), false},
        {"AVI form", Riff(fmt + Chunk("data", s), "AVI "), false},
        {"no format chunk", Riff(Chunk("data", s)), false},
        {"format of 14 bytes", Riff(Chunk("fmt ", pcm.substr(0, 14)) + Chunk("data", s)), false},
        {"format cut by the end of the file", Riff(ChunkDeclaring("fmt ", 16, pcm.substr(0, 10))), false},
        {"format tag 0", Riff(Chunk("fmt ", FormatFields(0, 1, 8000, 8)) + Chunk("data", s)), false},
        {"format tag 2", Riff(Chunk("fmt ", FormatFields(2, 1, 8000, 4) + U16(32) + Samples(32, 3)) + Chunk("data", s)), false},
        {"format tag 3", Riff(Chunk("fmt ", FormatFields(3, 1, 8000, 32)) + Chunk("data", s)), false},
        {"extensible form", Riff(Chunk("fmt ", extensible) + Chunk("data", s)), false},
        {"first format chunk not PCM", Riff(Chunk("fmt ", FormatFields(2, 1, 8000, 4)) + fmt + Chunk("data", s)), false},
        {"no data chunk", Riff(fmt + Chunk("LIST", "INFO")), false},
        {"odd chunk without its pad byte", Riff(ChunkDeclaring("JUNK", 3, "abc") + fmt + Chunk("data", s)), false},
        {"chunk size wrapping to itself before the format",
         Riff(ChunkDeclaring("JUNK", 0xFFFFFFF8, "abcd") + fmt + Chunk("data", s)), false},
        {"chunk size wrapping to itself before the data",
         Riff(fmt + ChunkDeclaring("JUNK", 0xFFFFFFF8, "abcd") + Chunk("data", s)), false},
        {"chunk size wrapping backwards", Riff(ChunkDeclaring("JUNK", 0xFFFFFFF0, "abcd") + fmt + Chunk("data", s)), false},
        {"chunk reaching past 2 GiB", Riff(ChunkDeclaring("JUNK", 0x80000000, "abcd") + fmt + Chunk("data", s)), false},
        {"chunk size of 4 GiB less one", Riff(ChunkDeclaring("JUNK", 0xFFFFFFFF, "abcd") + fmt + Chunk("data", s)), false},
        // A data chunk that declares more than the file holds is refused
        // before the device is asked for a buffer of the declared size.
        {"data declares more than the file holds", Riff(fmt + ChunkDeclaring("data", 1000, s)), false},
        {"data one byte short", Riff(fmt + ChunkDeclaring("data", 101, s)), false},
        {"data header ends the file", Riff(fmt + "data" + U32(16)), false},
        {"data declares 1 MiB", Riff(fmt + ChunkDeclaring("data", 0x100000, s)), false},
        {"data declares 256 MiB", Riff(fmt + ChunkDeclaring("data", 0x0FFFFFFF, s)), false},
        {"data declares more than the file holds with the chunks after it",
         Riff(fmt + ChunkDeclaring("data", 200, s) + Chunk("LIST", "INFO")), false},
        {"data of no bytes", Riff(fmt + Chunk("data", "")), true},
        {"data declares nearly 4 GiB", Riff(fmt + ChunkDeclaring("data", 0xFFFFFFF0, s)), false},
        {"format and data behind 100,000 empty chunks",
         Riff(EmptyChunks(100000) + fmt + Chunk("data", s)), false},
        {"data behind 100,000 empty chunks", Riff(fmt + EmptyChunks(100000) + Chunk("data", s)), false},
        {"format the device refuses", Riff(Chunk("fmt ", FormatFields(1, 0, 8000, 8)) + Chunk("data", s)), true},
    };
}

// A malformed file leaves its slot silent: no buffer, the file closed once,
// any buffer made for it released; the other slots load as usual.
TEST_F(WaveLoading, MalformedFilesLeaveTheSlotSilent) {
    for (const RefusedFile& file : RefusedFiles()) {
        SCOPED_TRACE(file.name);
        ClosePanel();
        WriteSoundFile(LeverPath, file.bytes);
        LoadPanel();
        Pass();
        std::vector<FakeDSoundCall> creates = DSoundCalls("CreateSoundBuffer");
        EXPECT_EQ(file.deviceAsked ? 16u : 15u, creates.size());
        EXPECT_EQ(15, DSoundLiveBuffers());
        EXPECT_EQ(0u, DSoundCalls("Unlock", 0).size());
        for (int number = 1; number <= DSoundBufferCount(); ++number) {
            FakeDSoundBufferState buffer = DSoundBuffer(number);
            EXPECT_FALSE(buffer.overrun) << number;
            if (buffer.references == 0) {
                EXPECT_EQ(0u, DSoundCalls("Unlock", number).size()) << "given up while locked";
            }
        }
        EXPECT_EQ(1u, CountMmio("mmioOpenA", LeverPath));
        EXPECT_EQ(1u, CountMmio("mmioClose", LeverPath));
        EXPECT_EQ(0, OpenMmioHandles());
        EXPECT_GE(MostHeadersPerLoad, CountMmio("mmioDescend", LeverPath)) << "the chunk searches are bounded";

        // Asked to play, the slot tries its file again, sounds nothing and
        // reads 0 on the next pass.
        PassWith("Sound lever", 1);
        EXPECT_EQ(0u, DSoundCalls("Play").size());
        Pass();
        EXPECT_EQ(0, NamedVar("Sound lever"));
        EXPECT_EQ(2u, CountMmio("mmioClose", LeverPath));
    }
}

// Each step of a load failing in turn, on the reload that follows a failed
// play (the fresh buffer is number 17). The slot ends without a buffer, the
// old one and any new one released, no Unlock after a failed Lock, and the
// file closed exactly once.
struct StepFailure {
    const char* name;
    const char* mmioFunction;  // null for a device call
    int nth;
    LONG mmioResult;
    const char* deviceMethod;  // on the fresh buffer, or CreateSoundBuffer on the device
    HRESULT deviceResult;
    bool creates;
    bool locks;
    bool unlocks;
    bool bigFile;  // more samples than one read buffer holds
};

const StepFailure StepFailures[] = {
    {"file does not open", "mmioOpenA", 1, 0, nullptr, 0, false, false, false, false},
    {"header read", "mmioDescend", 1, MMIOERR_CHUNKNOTFOUND, nullptr, 0, false, false, false, false},
    {"format search", "mmioDescend", 2, MMIOERR_CHUNKNOTFOUND, nullptr, 0, false, false, false, false},
    {"short format read", "mmioRead", 1, 12, nullptr, 0, false, false, false, false},
    {"failed format read", "mmioRead", 1, -1, nullptr, 0, false, false, false, false},
    {"rewind", "mmioSeek", 1, -1, nullptr, 0, false, false, false, false},
    {"second header read", "mmioDescend", 3, MMIOERR_CANNOTREAD, nullptr, 0, false, false, false, false},
    {"data search", "mmioDescend", 4, MMIOERR_CHUNKNOTFOUND, nullptr, 0, false, false, false, false},
    {"file length", "mmioSeek", 3, -1, nullptr, 0, false, false, false, false},
    {"back to the first sample", "mmioSeek", 4, -1, nullptr, 0, false, false, false, false},
    {"buffer refused", nullptr, 0, 0, "CreateSoundBuffer", DSERR_OUTOFMEMORY, true, false, false, false},
    {"buffer with a success code", nullptr, 0, 0, "CreateSoundBuffer", S_FALSE, true, false, false, false},
    {"lock", nullptr, 0, 0, "Lock", DSERR_BUFFERLOST, true, true, false, false},
    {"read buffer access", "mmioGetInfo", 1, MMSYSERR_INVALHANDLE, nullptr, 0, true, true, false, false},
    {"refill", "mmioAdvance", 1, MMIOERR_CANNOTREAD, nullptr, 0, true, true, false, true},
    {"read position handed back", "mmioSetInfo", 1, MMSYSERR_INVALPARAM, nullptr, 0, true, true, false, false},
    {"close", "mmioClose", 1, MMIOERR_CANNOTCLOSE, nullptr, 0, true, true, false, false},
    {"unlock", nullptr, 0, 0, "Unlock", DSERR_INVALIDPARAM, true, true, true, false},
};

TEST_F(WaveLoading, EachFailingStepCleansUp) {
    const int Fresh = 17;
    for (const StepFailure& step : StepFailures) {
        SCOPED_TRACE(step.name);
        ClosePanel();
        std::string samples = Samples(step.bigFile ? 30000 : 800, 60);
        WriteSoundFile(LeverPath, PcmFile(samples));
        LoadPanel();
        Pass();
        ASSERT_EQ(std::vector<FakeDSoundCall>::size_type(1), DSoundCalls("Unlock", Lever).size());
        ClearMmioCalls();

        SetDSoundObjectResult("Play", Lever, DSERR_BUFFERLOST, 1);
        if (step.mmioFunction) FailMmio(step.mmioFunction, LeverPath, step.mmioResult, step.nth);
        if (step.deviceMethod) {
            if (std::string("CreateSoundBuffer") == step.deviceMethod)
                SetDSoundObjectResult(step.deviceMethod, 0, step.deviceResult, 1);
            else
                SetDSoundObjectResult(step.deviceMethod, Fresh, step.deviceResult, 1);
        }
        PassWith("Sound lever", 2);

        EXPECT_EQ(0, DSoundBuffer(Lever).references) << "the old buffer goes first";
        EXPECT_EQ(step.creates ? 17u : 16u, DSoundCalls("CreateSoundBuffer").size());
        EXPECT_EQ(15, DSoundLiveBuffers());
        if (step.creates && DSoundBufferCount() == Fresh) {
            EXPECT_EQ(0, DSoundBuffer(Fresh).references);
            EXPECT_FALSE(DSoundBuffer(Fresh).overrun);
            EXPECT_EQ(0u, DSoundCalls("Play", Fresh).size()) << "no second play after a failed load";
        }
        EXPECT_EQ(step.locks ? 1u : 0u, DSoundCalls("Lock", Fresh).size());
        EXPECT_EQ(step.unlocks ? 1u : 0u, DSoundCalls("Unlock", Fresh).size());
        EXPECT_EQ(1u, CountMmio("mmioOpenA"));
        bool opens = !step.mmioFunction || std::string("mmioOpenA") != step.mmioFunction;
        EXPECT_EQ(opens ? 1u : 0u, CountMmio("mmioClose"));
        EXPECT_EQ(0, OpenMmioHandles());
        if (step.bigFile) EXPECT_LE(1u, CountMmio("mmioAdvance"));

        Pass();
        EXPECT_EQ(0, NamedVar("Sound lever")) << "the silent slot is written back";
    }
}

// Without a failure the same reload fills the fresh buffer: the counterpart
// of the table above.
TEST_F(WaveLoading, ReloadReadsTheFileAsItIsNow) {
    LoadPanel();
    Pass();
    std::string changed = Samples(30000, 70);
    WriteSoundFile(LeverPath, PcmFile(changed));
    ClearMmioCalls();
    SetDSoundObjectResult("Play", Lever, DSERR_BUFFERLOST, 1);
    PassWith("Sound lever", 1);
    EXPECT_TRUE(DSoundBufferBytes(17) == changed);
    EXPECT_TRUE(DSoundBuffer(17).playing);
    EXPECT_LE(1u, CountMmio("mmioAdvance"));
    std::vector<MmioCall> seeks;
    for (const MmioCall& call : MmioCalls())
        if (call.function == "mmioSeek") seeks.push_back(call);
    // The rewind, the step over the format chunk on the way to the data, the
    // file's length measured, and back to the first sample.
    ASSERT_EQ(4u, seeks.size());
    EXPECT_EQ(0, seeks[0].argument);
    EXPECT_EQ(static_cast<DWORD>(SEEK_SET), seeks[0].flags);
    EXPECT_EQ(12 + 8 + 16, seeks[1].argument);
    EXPECT_EQ(static_cast<DWORD>(SEEK_SET), seeks[1].flags);
    EXPECT_EQ(0, seeks[2].argument);
    EXPECT_EQ(static_cast<DWORD>(SEEK_END), seeks[2].flags);
    EXPECT_EQ(static_cast<LONG>(12 + 8 + 16 + 8 + changed.size()), seeks[2].result);
    EXPECT_EQ(12 + 8 + 16 + 8, seeks[3].argument);
    EXPECT_EQ(static_cast<DWORD>(SEEK_SET), seeks[3].flags);
}

}  // namespace
