// keylog: prints the records of the recorder's key event log
// "Key_Events_Sent.log" as a table, CSV or JSON, or how often each name
// occurs; filters them by name and time; and follows a log that the
// simulator is writing. It reads the log as a stream: its memory does not
// grow with the log. The usage text below says it all; the panel author's
// guide says the same with examples.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "key_log_reading.h"
#include "log_lines.h"
#include "log_text.h"
#include "name_patterns.h"
#include "name_table.h"
#include "record_output.h"
#include "text_output.h"

namespace {

// Written to the output for --help, and to the error output after the message for a wrong option.
const char* const UsageText =
    "usage: keylog [LOGFILE] [--csv | --json] [--counts] [--follow]\n"
    "              [--name PATTERN]... [--exclude PATTERN]... [--since T] [--until T]\n"
    "\n"
    "Prints the records of the recorder's key event log LOGFILE (default:\n"
    "Key_Events_Sent.log in the current folder) as a table, one block per\n"
    "session, or as CSV (--csv) or a JSON array (--json).\n"
    "\n"
    "  --counts           how often each name occurs, most frequent first\n"
    "  --name PATTERN     only records whose name matches PATTERN; given more\n"
    "                     than once, records that match any of them\n"
    "  --exclude PATTERN  leave out records whose name matches PATTERN (may be\n"
    "                     given more than once)\n"
    "                     PATTERN ignores case; * stands for any text, ? for one\n"
    "                     character, and the whole name must match. A PATTERN\n"
    "                     without * or ? matches every name that contains it:\n"
    "                     --name gear finds KEY_GEAR_TOGGLE and KEY_GEAR_UP.\n"
    "  --since T          only records whose time stamp is T or more\n"
    "  --until T          only records whose time stamp is T or less\n"
    "  --follow           print the log's records, then keep printing new ones as\n"
    "                     the simulator writes them, until Ctrl+C; waits for a log\n"
    "                     that does not exist yet, and reads it again from the top\n"
    "                     when it is emptied (RST) or replaced\n"
    "  --help             this text\n"
    "\n"
    "The log's texts are read as code page 1252 (the log does not say in which\n"
    "code page the simulator gave them) and printed as UTF-8. Lines keylog does\n"
    "not understand are reported on the error output (the first 20 of them) and\n"
    "skipped.\n"
    "\n"
    "Exit status: 0 records were printed (or counted); 1 the log holds no record,\n"
    "or none matches the filters; 2 an error: a log that cannot be read, or a\n"
    "wrong option.\n";

const wchar_t* const DefaultLog = L"Key_Events_Sent.log";
// The most bytes one ReadFile asks for. The buffer holds PlainRecordPadding bytes more, so the
// '\n' stored after the bytes read, and the bytes ReadPlainRecord may look at past it, always fit.
const size_t ReadChunk = 256 * 1024;
// How many of the last bytes read --follow keeps, to recognise a log that was emptied or replaced.
const size_t TailBytes = 64;
const DWORD FollowPollMilliseconds = 200;
// Lines not understood beyond this many are only counted in notesMore.
const long long NotesShown = 20;

// The defaults are what a run without arguments uses.
struct Options {
    std::wstring path = DefaultLog;
    Format format = Format::Table;
    bool counts = false, follow = false, help = false;
    NameFilter filter;
    bool hasSince = false, hasUntil = false;
    double since = 0, until = 0;
};

// Everything one run keeps while it reads: nothing of it grows with the log
// but the name table, which is bounded.
struct Run {
    Options options;
    std::string pathText;  // the log's path for messages
    TextOutput out, err;
    std::vector<char> buffer;
    LineSplitter splitter;
    LogSession session;
    NameTable names;
    RecordPrinter printer;
    // recordsRead counts every record delivered, and recordsKept those that pass the time and name
    // filters. othersCounted holds kept records without a name table entry when counting.
    // notesShown and notesMore split the reports of unreadable lines into printed and merely
    // counted.
    long long recordsRead = 0, recordsKept = 0, othersCounted = 0, notesShown = 0, notesMore = 0;
};

// Ctrl+C while following: the main loop sees the event (or, in the middle
// of a long read, the flag) and ends as usual.
HANDLE StopEvent = nullptr;
// Set by Follow once Finish has written everything; the control handler waits on it.
HANDLE FinishedEvent = nullptr;
// Set by the control handler; ReadOn checks it between chunks, so a long read stops early.
volatile LONG Stopping = 0;

// Returning TRUE keeps the default handler from ending the process, so Follow's loop sees
// StopEvent and finishes the output itself. For close, logoff and shutdown it waits up to two
// seconds for FinishedEvent before returning.
BOOL WINAPI OnConsoleControl(DWORD type) {
    InterlockedExchange(&Stopping, 1);
    SetEvent(StopEvent);
    // Closing the window ends the process once this returns: let the main
    // loop close the JSON array first.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(FinishedEvent, 2000);
    return TRUE;
}

void Note(Run* run, const std::string& text) {
    // Standard output is flushed first, so that on a shared console a note appears after the
    // records already written.
    Flush(&run->out);
    Write(&run->err, "keylog: " + text + "\n");
    Flush(&run->err);
}

std::string Utf8(const std::wstring& text) { return Utf8FromWide(text, Controls::Replace); }

// ---- arguments ---------------------------------------------------------------

bool ParseNumber(const std::wstring& text, double* number) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    *number = std::wcstod(text.c_str(), &end);
    // The whole text must be consumed. `*number == *number` rejects NaN, and `*number - *number ==
    // 0` rejects infinities, because infinity minus infinity is NaN: "inf" is read by wcstod but
    // refused here.
    return end == text.c_str() + text.size() && *number == *number && *number - *number == 0;
}

// An empty message: the options are right.
std::string ParseOptions(int argc, wchar_t** argv, Options* options) {
    bool pathGiven = false, formatGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        bool needsValue = argument == L"--name" || argument == L"--exclude" || argument == L"--since" ||
                          argument == L"--until";
        // Checked before dispatch, so every argv[++i] below stays within argc.
        if (needsValue && i + 1 >= argc)
            return Utf8(argument) + (argument == L"--name" || argument == L"--exclude" ? " needs a PATTERN"
                                                                                       : " needs a time stamp T");
        if (argument == L"--csv" || argument == L"--json") {
            Format format = argument == L"--csv" ? Format::Csv : Format::Json;
            // Repeating the same format is allowed; only mixing the two is refused.
            if (formatGiven && format != options->format) return "--csv and --json cannot be combined";
            options->format = format;
            formatGiven = true;
        } else if (argument == L"--counts") {
            options->counts = true;
        } else if (argument == L"--follow") {
            options->follow = true;
        } else if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            options->help = true;
        } else if (argument == L"--name") {
            options->filter.names.push_back(MakeNamePattern(argv[++i]));
        } else if (argument == L"--exclude") {
            options->filter.excludes.push_back(MakeNamePattern(argv[++i]));
        } else if (argument == L"--since" || argument == L"--until") {
            std::wstring value = argv[++i];
            double number = 0;
            if (!ParseNumber(value, &number))
                return Utf8(argument) + " needs a number (a time stamp as the log's time column shows it), not \"" +
                       Utf8(value) + "\"";
            (argument == L"--since" ? options->since : options->until) = number;
            (argument == L"--since" ? options->hasSince : options->hasUntil) = true;
        } else if (argument.compare(0, 2, L"--") == 0) {
            return "unknown option " + Utf8(argument);
        } else if (pathGiven) {
            return "one LOGFILE only: " + Utf8(argument) + " would be a second";
        } else {
            options->path = argument;
            pathGiven = true;
        }
    }
    // Counts print only when reading ends, and --follow ends only on Ctrl+C.
    if (options->follow && options->counts)
        return "--follow cannot be combined with --counts (the counts come when the log ends)";
    return std::string();
}

// ---- reading -----------------------------------------------------------------

HANDLE OpenLog(const std::wstring& path) {
    // Shared every way: the simulator may append, empty or delete it meanwhile.
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

std::string OpenFailure(const std::wstring& path, DWORD error) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // When the path names a folder, that is reported instead of the system's message for the
    // failed open.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "it is a folder, not a file";
    return SystemErrorText(error);
}

void TakeRecord(Run* run, const LogRecord& record) {
    ++run->recordsRead;
    const Options& options = run->options;
    // Written as `!(time >= since)`, so a time that compares false, such as NaN, is filtered out.
    // RecordTime gives 0 for a time it cannot read.
    if (options.hasSince || options.hasUntil) {
        double time = RecordTime(record);
        if (options.hasSince && !(time >= options.since)) return;
        if (options.hasUntil && !(time <= options.until)) return;
    }
    NameEntry* entry = FindName(&run->names, record.name);
    bool kept = false;
    if (entry) {
        // kept < 0 marks a name not yet judged. The filter runs once per name in the table, while
        // names without an entry are judged on every record.
        if (entry->kept < 0) entry->kept = KeepsName(options.filter, WideFromLog(record.name)) ? 1 : 0;
        kept = entry->kept != 0;
    } else {
        kept = KeepsName(options.filter, WideFromLog(record.name));
    }
    if (!kept) return;
    ++run->recordsKept;
    // The shown form is built once per entry, and only for a name that is kept.
    if (entry && !entry->shownMade) {
        entry->shown = ShownName(options.format, options.counts, record.name);
        entry->shownMade = true;
    }
    if (options.counts) {
        if (entry)
            ++entry->count;
        else
            ++run->othersCounted;
        return;
    }
    if (entry)
        PrintRecord(&run->printer, record, run->session, entry->shown);
    else
        PrintRecord(&run->printer, record, run->session, ShownName(options.format, false, record.name));
}

void ReportUnreadable(Run* run, const LogLine& line) {
    // A cut-off last line is always reported. Other lines are reported for the first NotesShown of
    // them, and only counted after that.
    if (!line.terminated) {
        Note(run, "the last line is cut off and left out: " + Excerpt(line.text, line.length));
    } else if (run->notesShown < NotesShown) {
        ++run->notesShown;
        Note(run, "not understood, line " + std::to_string(line.number) + ": " + Excerpt(line.text, line.length));
    } else {
        ++run->notesMore;
    }
}

void TakeLine(Run* run, const LogLine& line) {
    // Its text holds only part of the line, so it is reported rather than read.
    if (line.length > line.text.size()) {  // longer than any line the recorder writes
        ReportUnreadable(run, line);
        return;
    }
    LineReading reading = ReadLogLine(line.text, line.terminated, &run->session);
    if (reading.hasRecord) TakeRecord(run, reading.record);
    // The session ends only after the record has been taken, so the record is printed with the
    // session it belongs to.
    if (reading.endsSession) EndSession(&run->session);
    if (!reading.understood) ReportUnreadable(run, line);
}

// Reads from the file's current position to its end, or `limit` bytes.
bool ReadOn(Run* run, HANDLE file, unsigned long long limit, unsigned long long* count, std::string* tail) {
    *count = 0;
    // ReadFile returning zero bytes is the end of the file. The function returns false only when
    // ReadFile fails, and *count then holds the bytes already taken.
    while (*count < limit) {
        DWORD want = static_cast<DWORD>(limit - *count < ReadChunk ? limit - *count : ReadChunk);
        DWORD got = 0;
        if (!ReadFile(file, run->buffer.data(), want, &got, nullptr)) return false;
        if (got == 0) break;
        // This fits because got is at most ReadChunk and the buffer holds PlainRecordPadding more.
        run->buffer[got] = '\n';  // ReadPlainRecord's stop
        *count += got;
        // The second callback tries ReadPlainRecord on a line and returns the line end it reached,
        // or null when it read nothing.
        SplitLines(
            &run->splitter, run->buffer.data(), got, [run](const LogLine& line) { TakeLine(run, line); },
            [run](const char* start, const char* end) {
                LogRecord record;
                const char* taken = ReadPlainRecord(start, end, &record);
                if (taken) TakeRecord(run, record);
                return taken;
            });
        if (tail) {
            // Keeps the last TailBytes bytes across chunks: after chunks of 30 and 50 bytes the
            // tail holds 80 bytes, trimmed to the last 64.
            size_t take = std::min<size_t>(got, TailBytes);
            tail->append(run->buffer.data() + got - take, take);
            if (tail->size() > TailBytes) tail->erase(0, tail->size() - TailBytes);
        }
        // Stops between chunks when the output has failed or Ctrl+C was pressed.
        if (run->out.failed || Stopping) break;
    }
    return true;
}

// A failed output returns 2 before any other note. Then a log without records returns 1, no kept
// record returns 1, and otherwise 0.
int Finish(Run* run) {
    if (run->options.counts)
        PrintCounts(run->options.format, &run->out, run->names, run->othersCounted);
    else
        EndRecords(&run->printer);
    Flush(&run->out);
    if (run->out.failed) {
        Note(run, "cannot write the output: " + SystemErrorText(run->out.error));
        return 2;
    }
    if (run->notesMore) Note(run, std::to_string(run->notesMore) + " more lines not understood");
    if (run->othersCounted)
        Note(run, "the log holds more than " + std::to_string(NameTableLimit) + " different names, or names of more than " +
                      std::to_string(NameKeptBytes) + " bytes: their records are counted together as \"(other names)\"");
    if (run->recordsRead == 0) {
        Note(run, run->pathText + " holds no record");
        return 1;
    }
    if (run->recordsKept == 0) {
        Note(run, "no record of " + run->pathText + " matches (" + std::to_string(run->recordsRead) + " read)");
        return 1;
    }
    return 0;
}

int ReadWhole(Run* run) {
    HANDLE file = OpenLog(run->options.path);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        Note(run, "cannot read " + run->pathText + ": " + OpenFailure(run->options.path, error));
        return 2;
    }
    if (!run->options.counts) BeginRecords(&run->printer);
    unsigned long long count = 0;
    // ~0ULL as the limit reads to the end of the file.
    bool read = ReadOn(run, file, ~0ULL, &count, nullptr);
    // Taken before CloseHandle, which can replace the last error.
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!read) {
        if (!run->options.counts) EndRecords(&run->printer);
        Flush(&run->out);
        Note(run, "cannot read " + run->pathText + " to its end: " + SystemErrorText(error));
        return 2;
    }
    LogLine last = HeldLine(run->splitter);
    // A last line without a line end is read here; ReadLogLine receives it as not terminated.
    if (last.length > 0) TakeLine(run, last);
    return Finish(run);
}

// ---- following -----------------------------------------------------------------

void StartAgain(Run* run, unsigned long long* position, std::string* tail) {
    *position = 0;
    // Resetting the splitter and ending the session keeps nothing from the old file in what is
    // read from the top.
    tail->clear();
    run->splitter = LineSplitter();
    EndSession(&run->session);
}

// The bytes just before `position` are still those read there: the log was
// not emptied and written again past that point between two looks.
bool SameBytesBefore(HANDLE file, unsigned long long position, const std::string& tail) {
    // With nothing read yet there is nothing to compare, and the log counts as unchanged.
    if (tail.empty()) return true;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(position - tail.size());
    char bytes[TailBytes];
    DWORD got = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
           ReadFile(file, bytes, static_cast<DWORD>(tail.size()), &got, nullptr) && got == tail.size() &&
           tail.compare(0, tail.size(), bytes, got) == 0;
}

// A line that ends without a line end: the event lines outside the name
// table do so by design. Once the log has stopped growing it is taken as
// it is, and what may follow (an unload trailer) continues it.
void TakeHeldRecord(Run* run) {
    // Taken only when it reads as a record; ConsumeHeldLine then removes it, so it is not taken
    // again when the log grows.
    LogLine held = HeldLine(run->splitter);
    if (held.length == 0 || held.length > held.text.size()) return;
    LineReading reading = ReadLogLine(held.text, false, &run->session);
    if (!reading.hasRecord) return;
    TakeRecord(run, reading.record);
    ConsumeHeldLine(&run->splitter);
}

int Follow(Run* run) {
    // Manual-reset events, created unset: once set they stay set for every later wait.
    StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    FinishedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Started by a program that turned Ctrl+C off for its children, keylog
    // turns it on again: Ctrl+C is how --follow ends.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    BeginRecords(&run->printer);
    unsigned long long position = 0;
    std::string tail;
    bool first = true, present = false, announced = false;
    int quietLooks = 0;
    for (;;) {
        HANDLE file = OpenLog(run->options.path);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            // Only the first look turns a failed open into status 2; later failures are waited
            // out.
            if (!absent && first) {
                EndRecords(&run->printer);
                Flush(&run->out);
                Note(run, "cannot read " + run->pathText + ": " + OpenFailure(run->options.path, error));
                return 2;
            }
            // Anything else is taken as passing: the simulator holds the log
            // for a moment, or it is being replaced.
            if (absent && (first || present)) {
                Note(run, run->pathText + " does not exist; waiting for it (Ctrl+C ends)");
                StartAgain(run, &position, &tail);
                present = false;
            }
        } else {
            LARGE_INTEGER size = {};
            GetFileSizeEx(file, &size);
            unsigned long long length = static_cast<unsigned long long>(size.QuadPart);
            // Example: position 1000 with the file now 400 bytes long means it shrank. At the same
            // or a greater length, different bytes just before 1000 mean it was rewritten.
            if (position > 0 && (length < position || !SameBytesBefore(file, position, tail))) {
                Note(run, run->pathText + " was emptied (RST) or replaced: reading it again from the top");
                StartAgain(run, &position, &tail);
            }
            present = true;
            if (length > position) {
                LARGE_INTEGER at;
                at.QuadPart = static_cast<LONGLONG>(position);
                unsigned long long count = 0;
                // If the seek fails, count stays 0 and position is unchanged, so the same bytes
                // are tried again at the next look.
                if (SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
                    ReadOn(run, file, length - position, &count, &tail);
                position += count;
                quietLooks = 0;
            } else if (++quietLooks == 1) {
                TakeHeldRecord(run);
            }
            CloseHandle(file);
            // Announced once, after the first successful look.
            if (!announced) {
                Note(run, "read " + run->pathText + " to its end; waiting for more records (Ctrl+C ends)");
                announced = true;
            }
        }
        first = false;
        Flush(&run->out);
        if (run->out.failed) break;
        // Returns at once when StopEvent is set, otherwise after FollowPollMilliseconds.
        if (WaitForSingleObject(StopEvent, FollowPollMilliseconds) == WAIT_OBJECT_0) break;
    }
    int status = Finish(run);
    // Lets a control handler waiting on a window close return only after the output has been
    // finished.
    SetEvent(FinishedEvent);
    return status;
}

int RunKeylog(int argc, wchar_t** argv) {
    Run run;
    // Both outputs are opened before parsing, so that a wrong option can be reported.
    run.out = OpenTextOutput(STD_OUTPUT_HANDLE);
    run.err = OpenTextOutput(STD_ERROR_HANDLE);
    std::string problem = ParseOptions(argc, argv, &run.options);
    if (!problem.empty()) {
        Write(&run.err, "keylog: " + problem + "\n\n" + UsageText);
        Flush(&run.err);
        return 2;
    }
    if (run.options.help) {
        Write(&run.out, UsageText);
        Flush(&run.out);
        return 0;
    }
    run.pathText = Utf8(run.options.path);
    // Sized once for the whole run; ReadOn relies on the room after ReadChunk.
    run.buffer.resize(ReadChunk + PlainRecordPadding);
    run.printer.format = run.options.format;
    run.printer.out = &run.out;
    return run.options.follow ? Follow(&run) : ReadWhole(&run);
}

}  // namespace

// Takes wide arguments, so paths and patterns reach the parser in the system's own UTF-16.
int wmain(int argc, wchar_t** argv) {
    // The last guard only: nothing on keylog's own paths throws.
    try {
        return RunKeylog(argc, argv);
    } catch (const std::bad_alloc&) {
        // A fresh TextOutput is opened here because the run's outputs went out of scope with
        // RunKeylog.
        TextOutput err = OpenTextOutput(STD_ERROR_HANDLE);
        Write(&err, "keylog: out of memory\n");
        Flush(&err);
    } catch (...) {
        TextOutput err = OpenTextOutput(STD_ERROR_HANDLE);
        Write(&err, "keylog: stopped by an internal error\n");
        Flush(&err);
    }
    return 2;
}
