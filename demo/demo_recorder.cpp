// Loads the key event recorder, sends it key events, works its panel by
// clicks at pixel coordinates and shows the log it wrote in the current folder.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "demo_names.h"
#include "demo_scenarios.h"
#include "gauge_panel.h"
#include "headless_host.h"

// Also true for folders, and for any path whose attributes can be read.
static bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

namespace {

// Points inside the lamp and the "RST" click areas; the readout point is used only to ask for its
// tooltip.
const int LampX = 30, LampY = 35;      // the lamp's click area
const int ResetX = 100, ResetY = 35;   // the "RST" click area
const int ReadoutX = 60, ReadoutY = 65;

void ShowPanel(GaugeRecord* gauge, const char* when) {
    using namespace headless;
    // The lamp prints as ON only when the gauge shows image 4353; any other image prints OFF.
    std::printf("  %-34s lamp %-3s  readout \"%s\"  tooltip \"%s\"\n", when,
                ShownImage(gauge) == 4353 ? "ON" : "OFF", RefreshText(gauge).c_str(),
                TooltipAt(gauge, ReadoutX, ReadoutY).c_str());
}

void PrintLog(const char* when) {
    // Reads the whole log in binary so that CR LF pairs reach the printout unchanged; a missing
    // log prints as 0 bytes.
    std::ifstream in("Key_Events_Sent.log", std::ios::binary);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("  Key_Events_Sent.log %s, %u bytes (CR LF shown as \\r\\n, tab as \\t):\n", when,
                static_cast<unsigned>(log.size()));
    std::string shown = "    | ";
    // Each line break starts a new indented "| " line, so the escaped log stays readable line by
    // line.
    for (char c : log) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n\n    | ";
        else if (c == '\t') shown += "\\t";
        else shown += c;
    }
    std::printf("%s\n", shown.c_str());
}

void Send(uint32_t id, int32_t value, double time) {
    std::printf("  host sends %s, value %d, at %g s\n", KeyEventName(id).c_str(), static_cast<int>(value), time);
    // Token 1 is set to the event's time before the event is processed, so the time printed here
    // is the time the recorder sees.
    headless::SetToken(1, time);
    headless::ProcessKeyEvent(id, static_cast<uint32_t>(value));
}

}  // namespace

bool DemoKeyEventRecorder(const std::string& moduleFolder) {
    using namespace headless;
    ResetHost();
    // The title, type and model texts are in place before the module loads.
    SetCalculatorText("(A:TITLE, string)", "Demo Twin Trainer");
    SetCalculatorText("(A:ATC TYPE, string)", "Q7T2");
    SetCalculatorText("(A:ATC MODEL, string)", "N707QT");
    // The old log is deleted, so the printouts show only what this run wrote.
    DeleteFileA("Key_Events_Sent.log");
    Module module;
    if (!LoadDemoModule(moduleFolder, "Quillet.gau", RecorderModuleEntries, &module)) return false;
    GaugeRecord* gauge = FindGauge(module, "keyquill");
    // Without the gauge, the module is unloaded before returning, so it is not left loaded into
    // the next scenario.
    if (!gauge) {
        std::printf("no gauge \"keyquill\"\n");
        UnloadModule(&module);
        return false;
    }
    std::printf("loaded Quillet.gau: gauge \"%s\", %u mm\n", gauge->name, gauge->sizeMillimetres);
    ShowPanel(gauge, "after load:");
    Send(0x10013, 0, 10);  // logging off: counted, not recorded
    ShowPanel(gauge, "one event, logging off:");
    std::printf("  tooltips: lamp \"%s\", RST \"%s\"\n", TooltipAt(gauge, LampX, LampY).c_str(),
                TooltipAt(gauge, ResetX, ResetY).c_str());

    // The first lamp click switches logging on, so the events that follow are recorded.
    ClickAt(gauge, LampX, LampY);
    ShowPanel(gauge, "click on the lamp:");
    Send(0x10000, 1, 11);
    Send(0x1015D, 7, 12);
    Send(0x100E4, 16383, 13);   // a main axis: neither counted nor recorded
    Send(0x1052C, -1, 14);
    Send(0x1052D, 5, 15);       // outside the table: an immediate line
    std::printf("  0x1052D lies past the last id of the recorder's name table (0x1052C): such an event is\n"
                "  not counted or held; its line (time, id in hex, value) goes into the log at once,\n"
                "  whether recording is on or off, so it comes before the header written on switching off\n");
    ShowPanel(gauge, "five events, one a main axis:");
    // The second lamp click switches logging off, which writes the header the note above mentions,
    // so the log is printed right after it.
    ClickAt(gauge, LampX, LampY);
    ShowPanel(gauge, "click on the lamp:");
    PrintLog("after switching off");
    // (68, 35) lies between the lamp at x 30 and RST at x 100, so this shows what a click outside
    // both areas does.
    ClickAt(gauge, 68, 35);
    ShowPanel(gauge, "click in the gap at (68, 35):");
    ClickAt(gauge, LampX, LampY);
    Send(0x10022, 0, 20);
    ClickAt(gauge, ResetX, ResetY);
    ShowPanel(gauge, "lamp on, one event, click on RST:");
    Send(0x10023, 1, 21);
    // The disconnect message comes before unloading, and the log is read only after both, so it
    // shows what each step wrote.
    SendServiceMessage(gauge, ServiceDisconnect);
    UnloadModule(&module);
    std::printf("unloaded\n");

    PrintLog("after RST, one more event and unload");
    // The result rests only on whether the log exists, not on what it holds.
    return FileExists("Key_Events_Sent.log");
}
