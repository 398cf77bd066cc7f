/*
 * Gathers the counters kept by the DirectSound and SimConnect fakes and by the file-call hooks,
 * and turns each problem into a readable sentence filed as a leak or a fault. The DirectSound and
 * SimConnect checks run only when their fake is loaded; the file checks always run.
 */
#include "end_of_life.h"

#include "fake_dsound_access.h"
#include "fake_simconnect_access.h"
#include "mmio_hooks.h"

using namespace fakes;

EndOfLife CheckEndOfLife() {
    EndOfLife check;
    if (DSoundFakeLoaded()) {
        // Buffers are numbered from 1 to DSoundBufferCount. Buffer 3 still held twice is reported
        // as "buffer 3 at 2 references", and a negative count is reported as a fault instead.
        for (int number = 1; number <= DSoundBufferCount(); ++number) {
            FakeDSoundBufferState buffer = DSoundBuffer(number);
            std::string name = "buffer " + std::to_string(number);
            if (buffer.references > 0)
                check.leaks.push_back(name + " at " + std::to_string(buffer.references) + " references");
            if (buffer.references < 0) check.faults.push_back(name + " released more often than it was held");
            if (buffer.overrun) check.faults.push_back(name + " written past its end");
        }
        if (DSoundDeviceReferences() != 0)
            check.leaks.push_back("the device at " + std::to_string(DSoundDeviceReferences()) + " references");
    }
    if (SimConnectFakeLoaded() && OpenSimConnectConnections() != 0)
        check.leaks.push_back(std::to_string(OpenSimConnectConnections()) + " SimConnect connections open");
    if (OpenMmioHandles() != 0) check.leaks.push_back(std::to_string(OpenMmioHandles()) + " files left open");
    if (BadMmioCloses() != 0) check.faults.push_back(std::to_string(BadMmioCloses()) + " closes of files not open");
    return check;
}
