// The text log "./Key_Events_Sent.log": header, record and unload lines of
// the four write-out paths, and the line for an event outside the name table.
//
// The file is opened in text mode ("t" is given explicitly so that a host
// which switched the C runtime's default mode to binary still gets CR LF line
// ends) and only for the length of one write.
//
// A write-out is all or nothing. When the log cannot be opened, or any of its
// writes fails (a full disk shows as a short write, or as a failed flush when
// the stream is closed), the buffered records stay in the buffer with
// RecordCount, so that the next write-out writes them, and the log is cut
// back to the length it had just after the open, so that no part of a line
// is left for the next write to continue. Only the counters that do not
// describe buffered data (EventCount on Reset) are zeroed whatever happened.
// For a Reset the length after the open is 0: the open itself empties the
// log, which is what the click asked for, and only what the Reset wrote is
// taken back.
//
// A log that is never reset grows past what 32 bits can count, so its
// length and the cut use 64-bit positions of the C runtime's descriptor:
// _lseeki64 and _get_osfhandle are in every msvcrt.dll the host ran with,
// while its 64-bit _chsize_s is not, so the cut itself is kernel32's
// SetEndOfFile at the position _lseeki64 set.
#include <windows.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

#include "recorder_module.h"

static const char LogFileName[] = "./Key_Events_Sent.log";
static const char TitleExpression[] = "(A:TITLE, string)";
static const char AtcTypeExpression[] = "(A:ATC TYPE, string)";
static const char AtcModelExpression[] = "(A:ATC MODEL, string)";

static FILE* LogStream;           // open only during one write
static __int64 LengthAfterOpen;   // what a failed write cuts the log back to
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

// Opens the log and notes its length; a log whose length cannot be told is
// closed again, since a failed write to it could not be taken back. Nothing
// is buffered yet, so the descriptor's position may be moved under the
// stream: it is left at the end, where appending writes anyway.
static bool OpenLog(const char* mode) {
    LogStream = fopen(LogFileName, mode);
    if (!LogStream) return false;
    LengthAfterOpen = _lseeki64(_fileno(LogStream), 0, SEEK_END);
    if (LengthAfterOpen >= 0) return true;
    CloseLogStream();
    return false;
}

// The stream is closed before the cut: its buffer would otherwise be written
// behind the cut at the close. The log is reopened for the cut without
// truncation and without append. Only a log that grew is cut: one that is
// not longer has nothing of this write to take back, and setting its end
// could only lengthen it or fail on the full disk.
static void CutLogBack() {
    FILE* log = fopen(LogFileName, "r+b");
    if (!log) return;
    const int descriptor = _fileno(log);
    if (_lseeki64(descriptor, 0, SEEK_END) > LengthAfterOpen &&
        _lseeki64(descriptor, LengthAfterOpen, SEEK_SET) == LengthAfterOpen)
        SetEndOfFile(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
    fclose(log);
}

// Closes the log; when any write to it failed, it is cut back. True when
// everything written reached the file.
static bool CloseLog() {
    bool written = ferror(LogStream) == 0;
    if (fclose(LogStream) != 0) written = false;
    LogStream = nullptr;
    if (!written) CutLogBack();
    return written;
}

void WriteOutRecords(WriteOutPath path) {
    const PathRule& rule = PathRules[path];
    // Flush runs only with a full buffer and writes all of it; the others
    // write what is held.
    int32_t bound = RecordCount < RecordCapacity ? RecordCount : RecordCapacity;
    if (!RecordBuffer) bound = 0;

    bool opened = OpenLog(rule.mode);
    if (rule.headerFlagOnOpen) HeaderWritten = 1;
    if (rule.zeroesEventCount) EventCount = 0;
    if (!opened) return;
    // A header taken back by a failed write-out was not written: the flag of
    // the paths that set it with the header returns to what it was.
    const int32_t headerBefore = HeaderWritten;
    if (!rule.headerNeedsRecords || RecordCount > 0) {
        WriteAircraftTexts("\n %-s \t");
        HeaderWritten = 1;
    }
    for (int32_t i = 0; i < bound; ++i) {
        const KeyEventRecord* record = &RecordBuffer[i];
        fprintf(LogStream, "%7.0f  %-s  %d \n", record->timeStamp, record->name, record->value);
    }
    if (rule.writesTrailer && HeaderWritten) WriteAircraftTexts(" Unloading %-s \t");
    if (!CloseLog()) {
        HeaderWritten = headerBefore;
        return;
    }
    for (int32_t i = 0; i < bound; ++i) ClearRecord(&RecordBuffer[i]);
    if (rule.zeroesRecordCount) RecordCount = 0;
}

// The name column holds the event id in hexadecimal ("0xFFFF"), the way the
// host numbers its events, since ids outside the table have no name.
void WriteImmediateLine(uint32_t eventId, uint32_t value) {
    ReadTokenVar(&TimeStampVar);
    if (!OpenLog("at")) return;
    char idText[16];
    snprintf(idText, sizeof idText, "0x%X", static_cast<unsigned>(eventId));
    fprintf(LogStream, "\n %7.0f  %-s  %d", TimeStampVar.currentValue, idText, static_cast<int32_t>(value));
    CloseLog();
}

void CloseLogStream() {
    if (LogStream) fclose(LogStream);
    LogStream = nullptr;
}

void HOSTCALL LoggerGaugeCallback(GaugeRecord*, int32_t message, uint32_t) {
    if (message == ServicePreUpdate) {
        if (RecordCount >= RecordCapacity) WriteOutRecords(WriteOutFlush);
    } else if (message == ServiceDisconnect) {
        WriteOutRecords(WriteOutUnload);
    }
}
