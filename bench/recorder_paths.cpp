// Paths of the key event recorder: the hook with logging off and on, and
// the write-out of a full buffer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "key_event_names.h"
#include "module_paths.h"
#include "panel_services.h"
#include "stand_ins.h"

namespace bench {

namespace {

const int Capacity = 400;  // records the recorder holds
const char LogFile[] = "./Key_Events_Sent.log";

GaugeRecord* LoggerGauge;
KeyEventHandler Hook;
uint32_t EventIds[Capacity];

// Ids spread over the name table, none of the five axes the recorder skips.
void ChooseEventIds() {
    uint32_t id = KeyEventFirstId;
    for (uint32_t& slot : EventIds) {
        id = KeyEventFirstId + (id - KeyEventFirstId + 37) % KeyEventNameCount;
        if (id >= 0x100E2 && id <= 0x100E6) id = 0x100E7;
        slot = id;
    }
}

// The lamp's click routine, found by what it does: after it, an event is
// recorded, which reads the time stamp token. Another click routine (the
// reset) is clicked too on the way; it only rewrites the log.
bool SwitchLoggingOn() {
    for (MouseArea* area = LoggerGauge->mouseAreas; area->kind != MouseEnd; ++area) {
        if (area->kind != MouseChild || !area->routine) continue;
        auto routine = reinterpret_cast<int32_t(HOSTCALL*)(uint32_t, uint32_t)>(const_cast<void*>(area->routine));
        routine(0, 0);
        long before = TokenReads();
        Hook(EventIds[0], 0, nullptr);
        if (TokenReads() != before) return true;
        routine(0, 0);  // not the lamp after all (or it switched logging off): undo
    }
    return false;
}

// ---- the minimum: a plain hook that does the same work directly ------------------
struct PlainRecord {
    double timeStamp;
    int32_t value;
    char name[132];
};
PlainRecord PlainRecords[Capacity];
int32_t PlainRecordCount;
int32_t PlainEventCount;
int32_t PlainLogging;
const char* PlainLastName;
TokenVar PlainTimeStamp = {1, 0, 0, 0.0, 0};

uint32_t HOSTCALL PlainHook(uint32_t eventId, uint32_t value, void*) {
    if (eventId < KeyEventFirstId || eventId > KeyEventLastId) return 0;
    const char* name = KeyEventNameTable[eventId - KeyEventFirstId];
    if (!name) name = "NULL";
    ++PlainEventCount;
    PlainLastName = name;
    if (!PlainLogging || PlainRecordCount >= Capacity) return 0;
    ReadTokenVar(&PlainTimeStamp);
    PlainRecord& record = PlainRecords[PlainRecordCount++];
    record.timeStamp = PlainTimeStamp.currentValue;
    record.value = static_cast<int32_t>(value);
    std::memcpy(record.name, name, std::strlen(name) + 1);
    return 0;
}
KeyEventHandler volatile PlainHookRoutine = PlainHook;

void MinimumFlush(int calls);

void ModuleEvents(int calls) {
    for (int i = 0; i < calls; ++i) Hook(EventIds[i % Capacity], static_cast<uint32_t>(i), nullptr);
}
void MinimumEvents(int calls) {
    for (int i = 0; i < calls; ++i) PlainHookRoutine(EventIds[i % Capacity], static_cast<uint32_t>(i), nullptr);
}

void SetUpLoggingOff() {
    PlainLogging = 0;
}

// With logging on, a full buffer is written out on the next pass; each
// batch starts with an empty buffer and a fresh log.
void EmptyModuleBuffer() {
    SendGaugeMessage(LoggerGauge, ServicePreUpdate);
    DeleteFileA(LogFile);
}
// The plain buffer is emptied the same way, so that both batches start
// from the caches a write-out leaves.
void EmptyPlainBuffer() {
    MinimumFlush(1);
    DeleteFileA(LogFile);
}
void SetUpLoggingOn() {
    if (!SwitchLoggingOn()) {
        std::fputs("bench: no click routine of the recorder switches logging on\n", stderr);
        std::abort();
    }
    PlainLogging = 1;
    DeleteFileA(LogFile);
}

// ---- the write-out of a full buffer ------------------------------------------------------
void FillModuleBuffer() {
    EmptyModuleBuffer();
    ModuleEvents(Capacity);
}
void FillPlainBuffer() {
    EmptyPlainBuffer();
    MinimumEvents(Capacity);
    DeleteFileA(LogFile);
}
void ModuleFlush(int calls) {
    for (int i = 0; i < calls; ++i) SendGaugeMessage(LoggerGauge, ServicePreUpdate);
}
const char* FetchText(const char* expression) {
    const char* text = nullptr;
    RunCalculatorCode(expression, nullptr, nullptr, &text);
    return text;
}
void MinimumFlush(int calls) {
    for (int i = 0; i < calls; ++i) {
        FILE* log = std::fopen(LogFile, "at");
        if (!log) return;
        std::fprintf(log, "\n %-s \t", FetchText("(A:TITLE, string)"));
        std::fprintf(log, "%-s \t", FetchText("(A:ATC TYPE, string)"));
        std::fprintf(log, "%-s \n", FetchText("(A:ATC MODEL, string)"));
        for (int r = 0; r < PlainRecordCount; ++r) {
            PlainRecord& record = PlainRecords[r];
            std::fprintf(log, "%7.0f  %-s  %d \n", record.timeStamp, record.name, record.value);
        }
        std::fclose(log);
        PlainRecordCount = 0;
    }
}

}  // namespace

bool StartRecorderModule(LoadedModule* module) {
    if (!LoadGaugeModule("Quillet.gau", false, module)) return false;
    LoggerGauge = GaugeNamed(*module, "keyquill");
    Hook = InstalledKeyHook();
    if (!Hook) {
        std::fputs("bench: the recorder installed no hook\n", stderr);
        return false;
    }
    ChooseEventIds();
    SetTokenValue(1, 123456);
    SendGaugeMessage(LoggerGauge, ServicePreUpdate);
    return true;
}

std::vector<PathCase> RecorderPaths() {
    return {
        {"key event, logging off", "a hook that looks the name up and counts", SetUpLoggingOff, nullptr, nullptr,
         nullptr, ModuleEvents, MinimumEvents, 4000, true},
        {"key event, logging on (400, the buffer's size)", "the same + ReadTokenVar + copying the name",
         SetUpLoggingOn, nullptr, EmptyModuleBuffer, EmptyPlainBuffer, ModuleEvents, MinimumEvents, Capacity,
         false},
        {"write-out of 400 records", "fopen, 3 texts, 403 fprintf, fclose", nullptr, nullptr, FillModuleBuffer,
         FillPlainBuffer, ModuleFlush, MinimumFlush, 1, false},
    };
}

}  // namespace bench
