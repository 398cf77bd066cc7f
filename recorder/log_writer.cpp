// The text log "./Key_Events_Sent.log": header, record and unload lines of
// the four write-out paths, and the line for an event outside the name table.
//
// The file is opened in text mode ("t" is given explicitly so that a host
// which switched the C runtime's default mode to binary still gets CR LF line
// ends) and only for the length of one write.
//
// When the log cannot be opened the buffered records stay in the buffer,
// with RecordCount, so that the next write-out writes them; only the counters
// that do not describe buffered data (EventCount on Reset) are zeroed.
#include <stdio.h>
#include <string.h>

#include "recorder_module.h"

static const char LogFileName[] = "./Key_Events_Sent.log";
static const char TitleExpression[] = "(A:TITLE, string)";
static const char AtcTypeExpression[] = "(A:ATC TYPE, string)";
static const char AtcModelExpression[] = "(A:ATC MODEL, string)";

static FILE* LogStream;           // open only during one write
static const char* TitleText;     // last results of the three expressions,
static const char* AtcTypeText;   // owned by the host
static const char* AtcModelText;

static const char* Printable(const char* text) { return text ? text : "(null)"; }

// Asks the host for one text; a host that leaves the pointer alone yields null.
static const char* FetchText(const char* expression) {
    const char* text = nullptr;
    RunCalculatorCode(expression, nullptr, nullptr, &text);
    return text;
}

// Each write of the header and the trailer follows the fetch of its text.
static void WriteAircraftTexts(const char* firstFormat) {
    TitleText = FetchText(TitleExpression);
    fprintf(LogStream, firstFormat, Printable(TitleText));
    AtcTypeText = FetchText(AtcTypeExpression);
    fprintf(LogStream, "%-s \t", Printable(AtcTypeText));
    AtcModelText = FetchText(AtcModelExpression);
    fprintf(LogStream, "%-s \n", Printable(AtcModelText));
}

static void ClearRecord(KeyEventRecord* record) {
    record->timeStamp = 0.0;
    record->name[0] = '\0';
}

struct PathRule {
    const char* mode;           // fopen mode
    bool headerNeedsRecords;    // header only when records are held
    bool headerFlagOnOpen;      // HeaderWritten set by the attempt to open
    bool writesTrailer;         // unload trailer when a header went out since load
    bool zeroesRecordCount;
    bool zeroesEventCount;
};

static const PathRule PathRules[] = {
    // mode   needs   onOpen  trailer  zeroRec zeroEvents
    {"at", false, true, false, true, false},   // WriteOutFlush
    {"wt", false, true, false, true, true},    // WriteOutReset
    {"at", false, false, false, true, false},  // WriteOutActivateOff
    {"at", true, false, true, true, false},    // WriteOutUnload
};
// Unload zeroes RecordCount too once its records are out: they have been
// cleared, and counting them as held would make the next write-out print
// them again as blank lines (time 0, no name).

void WriteOutRecords(WriteOutPath path) {
    const PathRule& rule = PathRules[path];
    // Flush runs only with a full buffer and writes all of it; the others
    // write what is held.
    int32_t bound = RecordCount < RecordCapacity ? RecordCount : RecordCapacity;
    if (!RecordBuffer) bound = 0;

    LogStream = fopen(LogFileName, rule.mode);
    if (rule.headerFlagOnOpen) HeaderWritten = 1;
    if (!LogStream) {
        if (rule.zeroesEventCount) EventCount = 0;
        return;
    }
    if (!rule.headerNeedsRecords || RecordCount > 0) {
        WriteAircraftTexts("\n %-s \t");
        HeaderWritten = 1;
    }
    for (int32_t i = 0; i < bound; ++i) {
        KeyEventRecord* record = &RecordBuffer[i];
        fprintf(LogStream, "%7.0f  %-s  %d \n", record->timeStamp, record->name, record->value);
        ClearRecord(record);
    }
    if (rule.writesTrailer && HeaderWritten) WriteAircraftTexts(" Unloading %-s \t");
    CloseLogStream();
    if (rule.zeroesRecordCount) RecordCount = 0;
    if (rule.zeroesEventCount) EventCount = 0;
}

// The name column holds the event id in hexadecimal ("0xFFFF"), the way the
// host numbers its events, since ids outside the table have no name.
void WriteImmediateLine(uint32_t eventId, uint32_t value) {
    ReadTokenVar(&TimeStampVar);
    LogStream = fopen(LogFileName, "at");
    if (!LogStream) return;
    char idText[16];
    snprintf(idText, sizeof idText, "0x%X", static_cast<unsigned>(eventId));
    fprintf(LogStream, "\n %7.0f  %-s  %d", TimeStampVar.currentValue, idText, static_cast<int32_t>(value));
    CloseLogStream();
}

void CloseLogStream() {
    if (LogStream) fclose(LogStream);
    LogStream = nullptr;
}

int32_t HOSTCALL ToggleLogging(uint32_t, uint32_t) {
    LoggingActive = LoggingActive == 0 ? 1 : 0;
    if (LoggingActive == 0) WriteOutRecords(WriteOutActivateOff);
    return 0;
}

int32_t HOSTCALL ResetLog(uint32_t, uint32_t) {
    WriteOutRecords(WriteOutReset);
    return 0;
}

void HOSTCALL LoggerGaugeCallback(GaugeRecord*, int32_t message, uint32_t) {
    if (message == ServicePreUpdate) {
        if (RecordCount >= RecordCapacity) WriteOutRecords(WriteOutFlush);
    } else if (message == ServiceDisconnect) {
        WriteOutRecords(WriteOutUnload);
    }
}
