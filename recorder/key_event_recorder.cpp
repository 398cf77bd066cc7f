// Taking key events: every event of the name table but the five main axes is
// counted; while logging is on it is also buffered with its time stamp. The
// event path touches no file and allocates nothing: the buffer is taken once
// at init.
#include <stdlib.h>
#include <string.h>

#include "event_count.h"
#include "key_event_names.h"
#include "recorder_module.h"

int32_t EventCount;
int32_t RecordCount;
int32_t LoggingActive;
const char* LastEventName;
int32_t HeaderWritten;
KeyEventRecord* RecordBuffer;
TokenVar TimeStampVar = {1, 0, 0, 0.0, 0};

static bool IsExcluded(uint32_t eventId) { return eventId >= ExcludedFirstId && eventId <= ExcludedLastId; }

uint32_t HOSTCALL OnKeyEvent(uint32_t eventId, uint32_t value, void*) {
    if (eventId < KeyEventFirstId || eventId > KeyEventLastId) {
        WriteImmediateLine(eventId, value);
        return 0;
    }
    if (IsExcluded(eventId)) return 0;
    const char* name = KeyEventNameTable[eventId - KeyEventFirstId];
    if (!name) name = "NULL";
    EventCount = CountOneMore(EventCount);
    LastEventName = name;
    // Without a buffer (its allocation failed at init) events are only counted.
    if (LoggingActive != 1 || RecordCount >= RecordCapacity || !RecordBuffer) return 0;
    ReadTokenVar(&TimeStampVar);
    KeyEventRecord& record = RecordBuffer[RecordCount];
    record.timeStamp = TimeStampVar.currentValue;
    record.value = static_cast<int32_t>(value);
    // Only the name and its NUL: the rest of the field is never read. One
    // pass that stops at the NUL: names are a few dozen bytes, for which a
    // length count and a block copy (the compiler makes it a string move,
    // slow to start) cost more than the copy itself.
    size_t length = 0;
    while (length < static_cast<size_t>(RecordNameSize - 1) && name[length] != '\0') {
        record.name[length] = name[length];
        ++length;
    }
    record.name[length] = '\0';
    ++RecordCount;
    return 0;
}

// Whether init has run since load or the last deinit. A second init must not
// install a second hook (every event would be taken twice, and one hook would
// stay behind after deinit) nor replace the buffer; a deinit without an init
// must not ask the host to remove a hook that was never installed.
static bool ModuleInitialised;

void HOSTCALL LoggerModuleInit() {
    if (ModuleInitialised) return;
    ModuleInitialised = true;
    RecordBuffer = static_cast<KeyEventRecord*>(calloc(RecordCapacity, sizeof(KeyEventRecord)));
    AddKeyEventHook(OnKeyEvent, nullptr);
}

// The C runtime's streams are shared with the host and every other module in
// its process, so only the module's own log stream is closed here, never all.
// With the buffer gone no record is held any more.
void HOSTCALL LoggerModuleDeinit() {
    CloseLogStream();
    free(RecordBuffer);
    RecordBuffer = nullptr;
    RecordCount = 0;
    if (!ModuleInitialised) return;
    ModuleInitialised = false;
    RemoveKeyEventHook(OnKeyEvent, nullptr);
}
