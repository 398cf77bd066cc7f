// Random host sequences through the systems module: service messages to
// "Main" and "TrafficInfo" in any order, slot, mask and traffic variables
// holding any number (NaN, infinities, huge, negative, fractions), device
// and SimConnect calls failing at random, and a traffic service answering
// any count up to the maximum asked. After every step no call may reach a
// released buffer or a closed connection, and no panel service outside the
// module's set may be called (the headless host stops the process on one,
// which the batch counts); after message 12 to "Main" every buffer and the
// device must be released and the connection closed.
#include <gtest/gtest.h>

#include <windows.h>
#include <dsound.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>

#include "aircraft.h"
#include "child_batches.h"
#include "end_of_life.h"
#include "cockpit_sound_files.h"
#include "fake_dsound_access.h"
#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "panel_variables.h"
#include "test_paths.h"
#include "traffic_service.h"
#include "wave_builder.h"

using namespace headless;
using namespace fakes;

namespace {

// Sequence i of a batch uses seed Seed + batch × 25 + i, so batch 2 runs seeds 1262 to 1286.
// Rerunning a seed repeats the same sequence.
const uint32_t Seed = 1212;
const int SequencesPerBatch = 25;
// At scale 1 there are 32 batches of 25 sequences, which is 800 sequences of up to 120 steps each.
const int BatchesAtScaleOne = 32;
const int StepsPerSequence = 120;
// A batch takes seconds; one still running after this has hung.
const DWORD BatchHangMilliseconds = 300000;

// The calls a failure can be armed on, through SetDSoundResult or SetDSoundObjectResult.
const char* const DeviceMethods[] = {"DirectSoundCreate", "SetCooperativeLevel", "CreateSoundBuffer",
                                     "Lock",              "Unlock",              "Play",
                                     "Stop",              "SetCurrentPosition",  "GetStatus",
                                     "SetVolume"};
// S_FALSE is a success code that is not S_OK, so the module also sees an odd success.
const HRESULT DeviceFailures[] = {DSERR_BUFFERLOST, DSERR_INVALIDPARAM, DSERR_OUTOFMEMORY, S_FALSE, E_FAIL};
const char* const SimConnectFunctions[] = {"SimConnect_Open", "SimConnect_Close", "SimConnect_AddToDataDefinition",
                                           "SimConnect_SubscribeToSystemEvent", "SimConnect_CallDispatch",
                                           "SimConnect_SetDataOnSimObject"};
// The last value is positive, so SUCCEEDED accepts it even though it is not S_OK.
const HRESULT SimConnectFailures[] = {E_FAIL, E_INVALIDARG, static_cast<HRESULT>(0x80004005), 1};
// The bridged variables the panel scripts write: the masked rows with three
// of the thirteen payload stations (the first, the seventh, the last), then
// the rows pushed on every frame.
#define ROW_NAME(name, units, bit, definition) name,
const char* const MaskedRowNames[] = {MASKED_BRIDGE_ROWS(ROW_NAME)};
const char* const FrameRowNames[] = {FRAME_BRIDGE_ROWS(ROW_NAME)};
#undef ROW_NAME
// Sixteen names: masked rows 0 to 9, then 15 and 21, then the first four frame rows. The masked
// table needs at least 22 rows.
const char* const BridgedVars[] = {
    MaskedRowNames[0],  MaskedRowNames[1], MaskedRowNames[2], MaskedRowNames[3],  MaskedRowNames[4],
    MaskedRowNames[5],  MaskedRowNames[6], MaskedRowNames[7], MaskedRowNames[8],  MaskedRowNames[9],
    MaskedRowNames[15], MaskedRowNames[21], FrameRowNames[0], FrameRowNames[1],   FrameRowNames[2],
    FrameRowNames[3]};
// The update variable is listed twice, so case 8 picks it half the time.
const char* const TrafficVars[] = {TRAFFIC_UPDATE_VARIABLE, TRAFFIC_UPDATE_VARIABLE, TRAFFIC_STATE_VARIABLE,
                                   "ATC traffic count"};
// Parameter strings for TrafficInfo: none at all, empty, plain numbers, a negative one, one with
// trailing letters and two beyond 32 bits.
const char* const Parameters[] = {nullptr, "", "128020", "16005", "0", "4294967295999", "12a", "-5", "999999999999"};

// One seeded random run through a freshly loaded module. The three "Seen" counts mark how far each
// fake's call log has been checked, so each CheckCalls looks only at new calls. The sets track
// which buffers, device and connection handles are already gone.
struct Sequence {
    std::mt19937 random;
    BatchReport* report;
    Module module;
    GaugeRecord* main = nullptr;
    GaugeRecord* traffic = nullptr;
    size_t deviceCallsSeen = 0;
    size_t connectionCallsSeen = 0;
    size_t serviceCallsSeen = 0;
    std::set<int> releasedBuffers;
    bool deviceReleased = false;
    std::set<HANDLE> openHandles, closedHandles;
    uint32_t largestAsked = 0;  // the maximum of the last traffic search
    int step = 0;

    // The count must be at least 1; the result is 0 to count - 1.
    uint32_t Pick(uint32_t count) { return random() % count; }

    // Every violation is counted, but the fault lines that Fault and Leak add together stop at
    // 200, so a runaway sequence keeps the report small.
    void Fault(const std::string& what) {
        ++report->figures["violations"];
        if (report->faults.size() < 200) report->faults.push_back("step " + std::to_string(step) + ": " + what);
    }

    // The four branches are equally likely. They give a value from the special table, a whole
    // number from -20000 to 20000, a 32-bit draw shifted down and divided by 1000 (a draw of 0
    // gives -2147483.648), or a whole number from -5 to 24.
    double AnyNumber() {
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        const double special[] = {nan,  inf, -inf, 1e300, -1e300, 2147483647.0, 2147483648.0, -2147483649.0,
                                  4294967296.0, -0.5, 0.5, 1.9, 2.5, -2, 1005, 2002, -1000, 10, 0, 1, 2, 16, 128,
                                  1e-300};
        switch (Pick(4)) {
        case 0: return special[Pick(sizeof special / sizeof special[0])];
        case 1: return static_cast<double>(static_cast<int>(Pick(40001)) - 20000);
        case 2: return (static_cast<double>(random()) - 2147483648.0) / 1000.0;
        default: return static_cast<double>(static_cast<int>(Pick(30)) - 5);
        }
    }

    // A raw 32-bit value, a single bit from 1 to 2^31, or any number.
    double AnyMask() {
        switch (Pick(3)) {
        case 0: return static_cast<double>(random());
        case 1: return static_cast<double>(1u << Pick(32));
        default: return AnyNumber();
        }
    }

    // Four picks in five come from the list, where pre-update appears three times and post-update
    // twice so they come up more often. The fifth is any 32-bit value.
    int32_t AnyMessage() {
        const int32_t common[] = {ServicePreUpdate, ServicePreUpdate, ServicePreUpdate, ServicePostUpdate,
                                  ServicePostUpdate, ServiceDestroy, ServiceDisconnect, 0, 1, 2, 3, 4, 5, 7, 8, 9,
                                  11, 13, 14};
        return Pick(5) ? common[Pick(sizeof common / sizeof common[0])] : static_cast<int32_t>(random());
    }

    // The host is reset and the traffic service installed before the module loads. Nine runs in
    // ten have a traffic interface, and the traffic flag is -1, 0 or 1. Variables are set before
    // the gauges are created, so start-up sees them.
    void Start(const std::string& folder) {
        ResetHost();
        InstallTrafficService();
        SetTrafficInterfaceAvailable(Pick(10) != 0);
        SetTrafficFlag(static_cast<int32_t>(Pick(3)) - 1);
        NewTraffic();
        if (!LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) {
            Fault("module did not load: " + module.error);
            return;
        }
        if (Pick(8)) SetMatchingAircraft();
        // The files go missing now and then; the loads then fail.
        for (int file = 0; file < 15; ++file) {
            std::string path = folder + "\\" + SoundFiles()[file];
            // Nine times in ten a file is written, and otherwise it is deleted, so a file from an
            // earlier sequence in the same folder never survives unchanged. Each file differs in
            // length and content: file 3 gets Samples(640, 3).
            if (Pick(10))
                WriteFileBytes(path, wave::PcmFile(wave::Samples(400 + 80 * file, static_cast<uint8_t>(file))));
            else
                DeleteFileA(path.c_str());
        }
        for (const char* var : BridgedVars) SetNamedVar(var, AnyNumber());
        // Without its update variable at start-up the traffic monitor stays
        // off for good; most panels have it.
        if (Pick(5))
            for (const char* var : {"ATC traffic update", "ATC traffic state", "ATC traffic count", "ATC traffic dir",
                                    "ATC traffic dist", "ATC traffic alt"})
                SetNamedVar(var, 0);
        // "Main" is created before "TrafficInfo", and TrafficInfo gets one of the parameter
        // strings at random.
        main = CreateGauge(module, "Main");
        traffic = CreateGauge(module, "TrafficInfo", Parameters[Pick(sizeof Parameters / sizeof Parameters[0])]);
    }

    // Up to 19 objects. Their ids come from only 50 values, so duplicates are common. One in six
    // is the user, and one in four fails 0 to 63 reads. Half the longitudes lie from -180 to 179.
    void NewTraffic() {
        std::vector<TrafficObject> objects;
        uint32_t count = Pick(20);
        for (uint32_t i = 0; i < count; ++i) {
            TrafficObject object;
            object.id = 1000 + Pick(50);
            object.user = Pick(6) == 0;
            object.engineRunning = Pick(2) == 0;
            object.latitude = AnyNumber();
            object.longitude = Pick(2) ? AnyNumber() : static_cast<double>(Pick(360)) - 180;
            object.altitude = AnyNumber();
            object.magneticVariation = AnyNumber();
            object.failingReads = Pick(4) ? 0 : Pick(64);
            objects.push_back(object);
        }
        SetTrafficObjects(objects);
    }

    // True when "Main" got the destroy message.
    bool RandomStep() {
        // Out of 14 picks: 3 send Main a message, 2 service the traffic gauge, 2 set a slot
        // variable, 2 change the traffic, and one each sets the mask, sets a traffic or bridged
        // variable, arms a device failure, arms a SimConnect failure, advances the sound device
        // and delivers a record.
        switch (Pick(14)) {
        case 0: case 1: case 2: {
            int32_t message = AnyMessage();
            SendServiceMessage(main, message, random());
            // Only a destroy sent to Main triggers the shut-down check. Steps go on afterwards, so
            // the module also gets messages after its own shut-down.
            return message == ServiceDestroy;
        }
        case 3: case 4:
            if (Pick(2)) SetNamedVar("ATC traffic update", 1e6);  // a scan is due
            SendServiceMessage(traffic, AnyMessage(), random());
            break;
        case 5: case 6: SetNamedVar(SlotVars[Pick(16)], AnyNumber()); break;
        case 7: SetNamedVar("CLIENT UPDATE MASK", AnyMask()); break;
        case 8:
            if (Pick(2))
                SetNamedVar(TrafficVars[Pick(4)], Pick(2) ? 1e6 : AnyNumber());
            else
                SetNamedVar(BridgedVars[Pick(sizeof BridgedVars / sizeof BridgedVars[0])], AnyNumber());
            break;
        case 9: {
            const char* method = DeviceMethods[Pick(sizeof DeviceMethods / sizeof DeviceMethods[0])];
            HRESULT failure = DeviceFailures[Pick(sizeof DeviceFailures / sizeof DeviceFailures[0])];
            // Each failure is armed for 1 to 3 calls, either on any object or on object 0 to 19.
            int times = 1 + static_cast<int>(Pick(3));
            if (Pick(2))
                SetDSoundResult(method, failure, times);
            else
                SetDSoundObjectResult(method, static_cast<int>(Pick(20)), failure, times);
            break;
        }
        case 10:
            SetSimConnectResult(SimConnectFunctions[Pick(sizeof SimConnectFunctions / sizeof SimConnectFunctions[0])],
                                SimConnectFailures[Pick(sizeof SimConnectFailures / sizeof SimConnectFailures[0])],
                                1 + static_cast<int>(Pick(3)));
            break;
        case 11: AdvanceDSound(Pick(400)); break;
        case 12: DeliverSimConnectRecord(Pick(12)); break;
        default:
            if (Pick(2)) {
                NewTraffic();
            } else {
                // Any count up to the largest asked so far: the module's
                // limit never falls below a count it was answered.
                SetReportedObjectCount(largestAsked ? Pick(largestAsked + 1) : 0);
            }
            break;
        }
        return false;
    }

    // Calls since the last check: none on a released buffer or device, none
    // on a closed connection, none to a service outside the module's set.
    void CheckCalls() {
        // A positive object is a buffer; other calls belong to the device. Release returning 0 is
        // the last release, after which any call on that buffer, or on the device, is a violation.
        // A new DirectSoundCreate makes calls on the device valid again.
        std::vector<FakeDSoundCall> device = DSoundCalls();
        for (size_t i = deviceCallsSeen; i < device.size(); ++i) {
            const FakeDSoundCall& call = device[i];
            std::string method = call.method;
            if (call.object > 0) {
                if (releasedBuffers.count(call.object))
                    Fault(method + " on buffer " + std::to_string(call.object) + " after its last release");
                if (method == "Release" && call.result == 0) releasedBuffers.insert(call.object);
            } else if (method == "DirectSoundCreate") {
                deviceReleased = false;
            } else {
                if (deviceReleased) Fault(method + " on the device after its last release");
                if (method == "Release" && call.result == 0) deviceReleased = true;
            }
        }
        // The next check starts after the calls already seen.
        deviceCallsSeen = device.size();

        std::vector<FakeSimConnectCall> connection = SimConnectCalls();
        for (size_t i = connectionCallsSeen; i < connection.size(); ++i) {
            const FakeSimConnectCall& call = connection[i];
            std::string function = call.function;
            // Only an Open that succeeds registers its handle. A call on the handle of a failed
            // Open therefore counts as "on no connection", and a second Close on a handle counts
            // as a call on a closed connection.
            if (function == "SimConnect_Open") {
                if (call.result >= 0) openHandles.insert(call.handle);
                continue;
            }
            if (!openHandles.count(call.handle))
                Fault(function + (closedHandles.count(call.handle) ? " on a closed connection" : " on no connection"));
            if (function == "SimConnect_Close") {
                openHandles.erase(call.handle);
                closedHandles.insert(call.handle);
            }
        }
        connectionCallsSeen = connection.size();

        const std::vector<ServiceCall>& services = Calls();
        for (size_t i = serviceCallsSeen; i < services.size(); ++i) {
            bool allowed = false;
            // Any entry that is not in SystemsModuleEntries is a violation.
            for (unsigned entry : SystemsModuleEntries) allowed = allowed || entry == services[i].entry;
            if (!allowed) Fault("panel service " + std::to_string(services[i].entry) + " called");
        }
        serviceCallsSeen = services.size();

        // This walks the whole traffic log, not only the new calls, so the last radius search sets
        // the limit.
        for (const TrafficCall& call : TrafficCalls())
            if (call.slot == SlotFindObjectsInRadius) largestAsked = call.maximum;
    }

    // Leaks are counted apart from call faults, and both are tagged as following message 12.
    void CheckShutDown() {
        ++report->figures["shut_downs"];
        EndOfLife end = CheckEndOfLife();
        for (const std::string& leak : end.leaks) Leak(leak + " after message 12");
        for (const std::string& fault : end.faults) Fault(fault + " after message 12");
    }

    void Leak(const std::string& what) {
        ++report->figures["leaks"];
        if (report->faults.size() < 200) report->faults.push_back("step " + std::to_string(step) + ": leak: " + what);
    }

    // After the 120 steps, one more destroy and check make every sequence end with a shut-down
    // check, even when no random step sent one. The reach figures are taken from the full call
    // logs before the module is unloaded. "sequences" is counted only for a module that loaded.
    void Run(const std::string& folder) {
        Start(folder);
        if (!module.handle) return;
        for (step = 1; step <= StepsPerSequence; ++step) {
            bool shutDown = RandomStep();
            CheckCalls();
            if (shutDown) CheckShutDown();
            ++report->figures["steps"];
        }
        SendServiceMessage(main, ServiceDestroy);
        CheckCalls();
        CheckShutDown();
        // How far the sequence reached into the module, so that a run that
        // never got past a failed start-up shows in the figures.
        for (const FakeDSoundCall& call : DSoundCalls()) {
            // created is non-zero for a call that made an object, so this counts buffers made.
            report->figures["buffers_made"] += call.created != 0;
            report->figures["plays"] += std::string(call.method) == "Play";
        }
        report->figures["pushes"] += static_cast<long long>(SimConnectCalls("SimConnect_SetDataOnSimObject").size());
        report->figures["traffic_scans"] += static_cast<long long>(CountTrafficCalls(SlotFindObjectsInRadius));
        UnloadModule(&module);
        ++report->figures["sequences"];
    }
};

// Runs inside a child. The scratch folder becomes the current folder, so the Sound folders are
// made there. The child exits 0 only when its report is written; any other code makes the parent
// count a crash.
int RunSequenceBatch(int batch, const std::string& reportPath) {
    BatchReport report;
    std::string folder = MakeScratchFolder("sequences-" + std::to_string(batch));
    SetCurrentDirectoryA(folder.c_str());
    MakeSoundFolders();
    for (int i = 0; i < SequencesPerBatch; ++i) {
        Sequence sequence;
        uint32_t seed = Seed + static_cast<uint32_t>(batch * SequencesPerBatch + i);
        // Set before the run, so a fault names the seed to rerun.
        SetChildCase("the sequence of seed " + std::to_string(seed));
        sequence.random.seed(seed);
        sequence.report = &report;
        sequence.Run(folder);
    }
    return WriteBatchReport(reportPath, report) ? 0 : 1;
}

TEST(HostSequences, NoCallOnReleasedObjectsAndEverythingReleasedAtShutDown) {
    // The parent runs each batch in its own child, so one crash or hang costs only that batch's 25
    // sequences.
    int batches = BatchesAtScaleOne * RobustnessScale();
    long long sequences = 0, steps = 0, crashes = 0, hangs = 0, leaks = 0, violations = 0;
    long long buffers = 0, plays = 0, pushes = 0, scans = 0, shutDowns = 0;
    for (int batch = 0; batch < batches; ++batch) {
        BatchOutcome outcome = RunChildBatch("sequences", batch, BatchHangMilliseconds);
        // The seed range of the batch: batch 0 covers 1212 to 1236.
        std::string seeds = "seeds " + std::to_string(Seed + batch * SequencesPerBatch) + " to " +
                            std::to_string(Seed + (batch + 1) * SequencesPerBatch - 1);
        // Exit codes 70 to 72: the headless host stopped a call to a panel
        // or traffic service the module may not call.
        EXPECT_FALSE(outcome.crashed) << "batch " << batch << " (" << seeds << "): crashed, exit code "
                                      << outcome.exitCode;
        EXPECT_FALSE(outcome.hung) << "batch " << batch << " (" << seeds << "): hung";
        crashes += outcome.crashed;
        hangs += outcome.hung;
        // operator[] reads a figure missing from a failed batch as 0.
        std::map<std::string, long long>& figures = outcome.report.figures;
        sequences += figures["sequences"];
        steps += figures["steps"];
        leaks += figures["leaks"];
        violations += figures["violations"];
        buffers += figures["buffers_made"];
        plays += figures["plays"];
        pushes += figures["pushes"];
        scans += figures["traffic_scans"];
        shutDowns += figures["shut_downs"];
        // Each fault line becomes its own test failure.
        for (const std::string& fault : outcome.report.faults) ADD_FAILURE() << "batch " << batch << ": " << fault;
    }
    std::printf("Robustness: host sequences (scale %d): %lld sequences, %lld steps (%lld buffers made, %lld plays, "
                "%lld pushes, %lld traffic scans, %lld shut-downs checked), %lld crashes, %lld hangs, %lld leaks, "
                "%lld calls on released objects or closed connections or outside the module's services\n",
                RobustnessScale(), sequences, steps, buffers, plays, pushes, scans, shutDowns, crashes, hangs, leaks,
                violations);
    // This holds only when every child finished and every module loaded, since Run counts a
    // sequence only after a successful load.
    EXPECT_EQ(static_cast<long long>(batches) * SequencesPerBatch, sequences) << "every sequence ran to its end";
}

// The batches' own machinery: a child that faults or never ends is counted
// as a crash or a hang and the parent goes on; a child's report arrives
// whole.
int RunMachineryChild(const std::string& suite, const std::string& reportPath) {
    // The write through null faults on purpose. EndOnFault then ends the child with the
    // access-violation code. An unknown suite returns 2, which the parent counts as a crash.
    if (suite == "fault") {
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (suite == "hang") {
        Sleep(INFINITE);
    } else if (suite == "report") {
        BatchReport report;
        report.figures["cases"] = 3;
        report.faults.push_back("one fault");
        return WriteBatchReport(reportPath, report) ? 0 : 1;
    }
    return 2;
}

TEST(ChildBatches, FaultsAndHangsAreCountedAndReportsArriveWhole) {
    BatchOutcome fault = RunChildBatch("fault", 0, BatchHangMilliseconds);
    EXPECT_TRUE(fault.crashed);
    EXPECT_FALSE(fault.hung);
    // The child's exit code is the exception code set by EndOnFault.
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), fault.exitCode);

    // The child sleeps for ever, so any wait tells it apart.
    BatchOutcome hang = RunChildBatch("hang", 0, 1000);
    EXPECT_TRUE(hang.hung);
    EXPECT_FALSE(hang.finished);

    // The report must come back with its figure and fault line, with the "end" marker seen.
    BatchOutcome report = RunChildBatch("report", 0, BatchHangMilliseconds);
    EXPECT_TRUE(report.finished);
    EXPECT_FALSE(report.crashed);
    EXPECT_EQ(3, report.report.figures["cases"]);
    EXPECT_EQ(std::vector<std::string>{"one fault"}, report.report.faults);
}

}  // namespace

int main(int argc, char** argv) {
    std::string suite, reportPath;
    int batch = 0;
    // Child mode is decided before Google Test starts, so a child runs only its batch and never
    // the tests.
    if (ChildBatchArguments(argc, argv, &suite, &batch, &reportPath))
        return suite == "sequences" ? RunSequenceBatch(batch, reportPath) : RunMachineryChild(suite, reportPath);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
