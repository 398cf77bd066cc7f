// keylog [LOGFILE] [--csv | --json] [--name PATTERN] [--counts]
//
// Prints the records of the recorder's key event log as a table, CSV or
// JSON, optionally only those whose name contains PATTERN (case does not
// matter), or how often each name occurs. A last line cut off by a crash or
// a copy in progress is reported and left out rather than failing the read.
//
// Exit status: 0 read (lines not understood are reported on the error
// output), 1 the log could not be read, 2 bad arguments.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "key_log_reading.h"

namespace {

enum class Output { Table, Csv, Json };

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// RFC 4180 quoting (the C runtime turns each line feed into CR LF); a field with a space at either end is quoted as well,
// so that a name's trailing space survives a spreadsheet.
std::string CsvField(const std::string& text) {
    bool quote = text.find_first_of(",\"\n") != std::string::npos ||
                 (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

nlohmann::ordered_json TimeValue(const LogRecord& record) {
    double whole = static_cast<double>(static_cast<long long>(record.time));
    if (whole == record.time) return static_cast<long long>(record.time);
    return record.time;
}

nlohmann::ordered_json SessionJson(const LogSession& session) {
    if (!session.known) return nullptr;
    return {{"title", session.title}, {"atcType", session.atcType}, {"atcModel", session.atcModel}};
}

void PrintRecords(const std::vector<LogRecord>& records, Output output) {
    if (output == Output::Json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const LogRecord& record : records)
            list.push_back({{"session", SessionJson(record.session)},
                            {"time", TimeValue(record)},
                            {"name", record.name},
                            {"value", record.value}});
        std::printf("%s\n", list.dump(2).c_str());
        return;
    }
    if (output == Output::Csv) {
        std::printf("title,atcType,atcModel,time,name,value\n");
        for (const LogRecord& record : records)
            std::printf("%s,%s,%s,%s,%s,%lld\n", CsvField(record.session.title).c_str(),
                        CsvField(record.session.atcType).c_str(), CsvField(record.session.atcModel).c_str(),
                        record.timeText.c_str(), CsvField(record.name).c_str(), record.value);
        return;
    }
    const LogSession* shown = nullptr;
    for (const LogRecord& record : records) {
        const LogSession& session = record.session;
        if (!shown || shown->known != session.known || shown->title != session.title ||
            shown->atcType != session.atcType || shown->atcModel != session.atcModel) {
            if (session.known)
                std::printf("%s| %s | %s | %s\n", shown ? "\n" : "", session.title.c_str(), session.atcType.c_str(),
                            session.atcModel.c_str());
            else
                std::printf("%s| (no header)\n", shown ? "\n" : "");
            std::printf("%9s  %-48s %11s\n", "time", "name", "value");
            shown = &session;
        }
        std::printf("%9s  %-48s %11lld%s\n", record.timeText.c_str(), record.name.c_str(), record.value,
                    record.outsideTable ? "  (not in the name table)" : "");
    }
}

void PrintCounts(const std::vector<LogRecord>& records, Output output) {
    std::map<std::string, long long> counts;
    for (const LogRecord& record : records) ++counts[record.name];
    std::vector<std::pair<std::string, long long>> sorted(counts.begin(), counts.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (output == Output::Json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& entry : sorted) list.push_back({{"name", entry.first}, {"count", entry.second}});
        std::printf("%s\n", list.dump(2).c_str());
    } else if (output == Output::Csv) {
        std::printf("name,count\n");
        for (const auto& entry : sorted) std::printf("%s,%lld\n", CsvField(entry.first).c_str(), entry.second);
    } else {
        std::printf("%9s  %s\n", "count", "name");
        for (const auto& entry : sorted) std::printf("%9lld  %s\n", entry.second, entry.first.c_str());
    }
}

int Usage() {
    std::fprintf(stderr, "usage: keylog [LOGFILE] [--csv | --json] [--name PATTERN] [--counts]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = "Key_Events_Sent.log";
    bool pathGiven = false, counts = false, hasPattern = false;
    std::string pattern;
    Output output = Output::Table;
    int formats = 0;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--csv") {
            output = Output::Csv;
            ++formats;
        } else if (argument == "--json") {
            output = Output::Json;
            ++formats;
        } else if (argument == "--counts") {
            counts = true;
        } else if (argument == "--name" && i + 1 < argc) {
            pattern = Lower(argv[++i]);
            hasPattern = true;
        } else if (argument.rfind("--", 0) == 0 || pathGiven) {
            return Usage();
        } else {
            path = argument;
            pathGiven = true;
        }
    }
    if (formats > 1) return Usage();

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "keylog: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LogReading reading = ReadKeyLog(bytes);
    for (const std::string& line : reading.unreadable) std::fprintf(stderr, "keylog: not understood, %s\n", line.c_str());
    if (reading.cutOff)
        std::fprintf(stderr, "keylog: the last line is cut off and left out: %s\n", reading.cutOffText.c_str());

    std::vector<LogRecord> kept;
    for (const LogRecord& record : reading.records)
        if (!hasPattern || Lower(record.name).find(pattern) != std::string::npos) kept.push_back(record);
    if (counts)
        PrintCounts(kept, output);
    else
        PrintRecords(kept, output);
    return 0;
}
