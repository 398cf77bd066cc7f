// Loading a gauge module and driving its gauges, as the host does.
#include <cstdio>
#include <cstring>
#include <deque>

#include "host_state.h"

namespace headless {

// Fail always returns false, so callers can write "return Fail(...)". It leaves the handle null,
// so a later UnloadModule or ReleaseModule on this module does nothing.
static bool Fail(Module* module, const std::string& why) {
    module->error = why;
    if (module->handle) FreeLibrary(module->handle);
    module->handle = nullptr;
    return false;
}

bool LoadModule(const std::string& path, const LoadOptions& options, Module* module) {
    // The first call passes a null buffer to get the length in wide characters, converting through
    // the ANSI code page. If it fails, the length is 0 and an empty wide path is passed on.
    int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &wide[0], length);
    return LoadModule(wide, options, module);
}

bool LoadModule(const std::wstring& path, const LoadOptions& options, Module* module) {
    *module = Module();
    // Any earlier contents of the module are discarded before loading, so a failed load leaves
    // only the error fields set.
    module->handle = LoadLibraryW(path.c_str());
    if (!module->handle) {
        module->systemError = GetLastError();
        char why[64];
        std::snprintf(why, sizeof why, "LoadLibrary failed, error %lu", module->systemError);
        return Fail(module, why);
    }
    std::string refused;
    // beforeInit runs after the library is loaded but before its exports are checked or services
    // are wired. Returning false fails the load with the text it wrote and frees the library.
    if (options.beforeInit && !options.beforeInit(module->handle, &refused)) return Fail(module, refused);
    // Passing a small integer in place of a name makes GetProcAddress look the export up by
    // ordinal.
    module->importTable = reinterpret_cast<ImportTableRecord*>(
        GetProcAddress(module->handle, reinterpret_cast<LPCSTR>(1)));
    module->linkage = reinterpret_cast<uint32_t*>(GetProcAddress(module->handle, reinterpret_cast<LPCSTR>(2)));
    if (!module->importTable || !module->linkage) return Fail(module, "export ordinal 1 or 2 missing");
    // The checks run in order, and the first mismatch is the one reported.
    if (module->importTable->services.id != ImportPanelServicesId) return Fail(module, "ImportTable id is not 0x0F");
    if (module->linkage[0] != LinkageModuleId) return Fail(module, "Linkage id is not 0x13");
    if (module->linkage[5] != LinkageVersion) return Fail(module, "Linkage version is not 0x900");

    // A table supplied by the caller is used as is and is not owned. A built table is held by
    // shared_ptr, so the pointer written into the import table stays valid while this Module or a
    // copy of it lives.
    if (options.services) {
        module->importTable->services.table = options.services;
    } else {
        module->services = std::make_shared<std::vector<void*>>(BuildServiceTable(options.allowedEntries));
        module->importTable->services.table = module->services->data();
    }

    GaugeRecord** list = reinterpret_cast<GaugeRecord**>(module->linkage + 6);
    // The gauge list starts at word 6 of the linkage and ends at the first null pointer.
    for (size_t i = 0; list[i]; ++i) module->gauges.push_back(list[i]);

    // With init off, the routine at linkage word 1 does not run until the caller calls InitModule.
    if (options.init) InitModule(*module);
    return true;
}

bool LoadModule(const std::string& path, const std::vector<unsigned>& allowedEntries, Module* module) {
    LoadOptions options;
    options.allowedEntries = allowedEntries;
    return LoadModule(path, options, module);
}

// Linkage words 1 and 2 hold the addresses of the module's init and deinit routines.
void InitModule(const Module& module) { reinterpret_cast<ModuleRoutine>(module.linkage[1])(); }
void DeinitModule(const Module& module) { reinterpret_cast<ModuleRoutine>(module.linkage[2])(); }

void UnloadModule(Module* module) {
    // Deinit runs only for a loaded module. ReleaseModule, by contrast, frees the library without
    // calling deinit.
    if (!module->handle) return;
    DeinitModule(*module);
    ReleaseModule(module);
}

void ReleaseModule(Module* module) {
    // Resetting to a default Module also drops the gauge pointers and this Module's share of the
    // service table.
    if (module->handle) FreeLibrary(module->handle);
    *module = Module();
}

GaugeRecord* FindGauge(const Module& module, const std::string& name) {
    for (GaugeRecord* gauge : module.gauges)
        if (gauge->name && name == gauge->name) return gauge;
    return nullptr;
}

GaugeRecord* CreateGauge(Module& module, const std::string& name, const char* parameters) {
    GaugeRecord* gauge = FindGauge(module, name);
    // An unknown name returns null and stores no text.
    if (!gauge) return nullptr;
    // The host owns the parameter text; a deque keeps every text where it is
    // for as long as the process lives, whatever gauges come after.
    static std::deque<std::string> texts;
    const char* stored = nullptr;
    if (parameters) {
        texts.push_back(parameters);
        stored = texts.back().c_str();
    }
    // Every call on the same gauge overwrites its parameters, and a null argument sets them to
    // null.
    gauge->parameters = stored;
    return gauge;
}

// The gauge's own callback receives the gauge record itself as its first argument.
void SendServiceMessage(GaugeRecord* gauge, int32_t message, uint32_t extra) { gauge->callback(gauge, message, extra); }

void CallQuery(GaugeRecord* gauge) { gauge->query(); }
void CallInstall(GaugeRecord* gauge, uint32_t value) { gauge->install(value); }
void CallInitialize(GaugeRecord* gauge) { gauge->initialize(); }
void CallUpdate(GaugeRecord* gauge) { gauge->update(); }
void CallGenerate(GaugeRecord* gauge, uint32_t value) { gauge->generate(value); }
void CallDraw(GaugeRecord* gauge) { gauge->draw(); }
void CallKill(GaugeRecord* gauge) { gauge->kill(); }

}  // namespace headless
