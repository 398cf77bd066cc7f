// Module-wide state of the key event recorder, shared by the event hook, the
// log writer and the panel's callbacks. All of it is static, zero at load.
#pragma once

#include <stdint.h>

#include "gauge_element_kinds.h"
#include "panel_services.h"

const int32_t RecordCapacity = 400;
const uint32_t ExcludedFirstId = 0x100E2;  // the five main flight-control axes,
const uint32_t ExcludedLastId = 0x100E6;   // elevator to elevator trim
const int RecordNameSize = 132;            // with the terminating NUL

// One buffered key event.
struct KeyEventRecord {
    double timeStamp;              // token 1 when the event was taken
    int32_t value;                 // the event value as the host passed it
    char name[RecordNameSize];     // copy of the table's name; empty when cleared
};

extern int32_t EventCount;          // counted events since load or the last Reset
extern int32_t RecordCount;         // filled records at the front of RecordBuffer
extern int32_t LoggingActive;       // records are taken only while it is 1
extern const char* LastEventName;   // name of the last counted event, or null
extern int32_t HeaderWritten;       // a header has gone to the log since load
extern KeyEventRecord* RecordBuffer;  // RecordCapacity records, or null
extern TokenVar TimeStampVar;       // token 1: the records' time stamp

// Entry points the host calls.
uint32_t HOSTCALL OnKeyEvent(uint32_t eventId, uint32_t value, void* userValue);
void HOSTCALL LoggerModuleInit();
void HOSTCALL LoggerModuleDeinit();
void HOSTCALL LoggerGaugeCallback(GaugeRecord* gauge, int32_t message, uint32_t extra);
int32_t HOSTCALL ResetLog(uint32_t, uint32_t);
int32_t HOSTCALL ToggleLogging(uint32_t, uint32_t);

// The log file's write-outs and the line for events outside the name table.
enum WriteOutPath { WriteOutFlush, WriteOutReset, WriteOutActivateOff, WriteOutUnload };
void WriteOutRecords(WriteOutPath path);
void WriteImmediateLine(uint32_t eventId, uint32_t value);
// Closes the log stream if one is still open; used at deinit.
void CloseLogStream();

// The panel's element callbacks.
double HOSTCALL EventReadoutText(GaugeTextElement* element);
double HOSTCALL ActiveLampValue(GaugeImageByValueElement* element);
const char* HOSTCALL LastEventTooltipText(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
