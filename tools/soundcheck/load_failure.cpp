/*
 * Explains a failed module load without running the module. LoadFailureText gives the system
 * error, and stops there if the file is absent. Otherwise it asks MissingDependencies, which maps
 * the module unresolved and reads the first side-by-side dependency from its manifest. It then
 * tries to build an activation context and, within it, loads each DLL of the 32-bit import table
 * and looks up each imported function. Every failure becomes one line, and a failure tied to
 * SimConnect raises a flag that adds advice at the end.
 */
#include "load_failure.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "stand_ins.h"
#include "text_output.h"

namespace {

// The resource that holds a library's manifest (ISOLATIONAWARE_MANIFEST_RESOURCE_ID).
const WORD ManifestResource = 2;

// Both fields stay empty when the module has no manifest or the manifest names no dependent
// assembly.
struct Dependency {
    std::string name, version;  // of the assembly the manifest depends on; empty when not told
};

// The value of `attribute="..."` in `text` from `from` on; empty when absent.
std::string Attribute(const std::string& text, size_t from, size_t to, const char* attribute) {
    // The leading blank keeps a longer attribute name that ends in the same word from matching,
    // and the value must close before `to`, the end of the tag.
    const std::string key = std::string(" ") + attribute + "=\"";
    size_t at = text.find(key, from);
    if (at == std::string::npos || at >= to) return std::string();
    at += key.size();
    size_t end = text.find('"', at);
    return end == std::string::npos || end > to ? std::string() : text.substr(at, end - at);
}

// The first assembly the manifest depends on, as its <dependentAssembly>
// names it.
Dependency ManifestDependency(HMODULE image) {
    Dependency dependency;
    HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(ManifestResource), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    HGLOBAL loaded = resource ? LoadResource(image, resource) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes) return dependency;
    const std::string text(bytes, SizeofResource(image, resource));
    size_t block = text.find("<dependentAssembly");
    // Only the first <assemblyIdentity> after the first <dependentAssembly> is read, and only up
    // to its closing '>'.
    size_t identity = block == std::string::npos ? block : text.find("<assemblyIdentity", block);
    size_t end = identity == std::string::npos ? identity : text.find('>', identity);
    if (end == std::string::npos) return dependency;
    dependency.name = Attribute(text, identity, end, "name");
    dependency.version = Attribute(text, identity, end, "version");
    return dependency;
}

struct ImportedDll {
    std::string name;
    std::vector<std::string> functions;  // by name; "#N" for ordinal N
};

// The import table of a library mapped as an image.
std::vector<ImportedDll> Imports(HMODULE image) {
    std::vector<ImportedDll> dlls;
    // The image was mapped by LoadLibraryExW, so every RVA in its headers is an offset from the
    // module base.
    const BYTE* base = reinterpret_cast<const BYTE*>(image);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return dlls;
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    // Only 32-bit images with an import directory give entries; any other image gives an empty
    // list.
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC ||
        nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return dlls;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return dlls;
    for (const IMAGE_IMPORT_DESCRIPTOR* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name; ++entry) {
        ImportedDll dll;
        dll.name = reinterpret_cast<const char*>(base + entry->Name);
        // Without an OriginalFirstThunk the names are read from FirstThunk, which still holds them
        // because the image's imports were never resolved.
        DWORD thunks = entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk;
        for (const IMAGE_THUNK_DATA32* thunk = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + thunks);
             thunk->u1.AddressOfData; ++thunk) {
            // An ordinal import becomes "#N", which Find turns back into a lookup by ordinal.
            if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal))
                dll.functions.push_back("#" + std::to_string(IMAGE_ORDINAL32(thunk->u1.Ordinal)));
            else
                dll.functions.push_back(
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData)->Name);
        }
        dlls.push_back(dll);
    }
    return dlls;
}

FARPROC Find(HMODULE dll, const std::string& function) {
    if (function[0] == '#')
        return GetProcAddress(dll, MAKEINTRESOURCEA(std::atoi(function.c_str() + 1)));
    return GetProcAddress(dll, function.c_str());
}

// What the load needs and cannot have, one line each; `simConnect` is set
// when SimConnect is among it.
std::string MissingDependencies(const std::wstring& modulePath, bool* simConnect, Dependency* dependency) {
    std::string text;
    // DONT_RESOLVE_DLL_REFERENCES maps the image without loading its imports or calling its entry
    // point. A module that cannot even be mapped gets no further lines.
    HMODULE image = LoadLibraryExW(modulePath.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (!image) return text;
    *dependency = ManifestDependency(image);
    ACTCTXW request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = modulePath.c_str();
    request.hModule = image;
    request.lpResourceName = MAKEINTRESOURCEW(ManifestResource);
    // Built from the manifest with resource id 2 that ManifestDependency read; a failure other
    // than a missing manifest resource is reported below.
    HANDLE context = CreateActCtxW(&request);
    DWORD contextError = context == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    // A library without a manifest has no assembly to miss.
    if (context == INVALID_HANDLE_VALUE && contextError != ERROR_RESOURCE_TYPE_NOT_FOUND &&
        contextError != ERROR_RESOURCE_NAME_NOT_FOUND && contextError != ERROR_RESOURCE_DATA_NOT_FOUND) {
        if (!dependency->name.empty()) {
            text += "soundcheck: the module's manifest binds it to the side-by-side assembly \"" + dependency->name +
                    "\" version " + dependency->version + ", which is not installed: " +
                    SystemErrorText(contextError) + "\n";
            *simConnect = *simConnect || dependency->name.find("SimConnect") != std::string::npos;
        } else {
            text += "soundcheck: the module's manifest cannot be used: " + SystemErrorText(contextError) + "\n";
        }
    }
    ULONG_PTR cookie = 0;
    // Activation is tried only when a context exists, and `active` records whether it worked so
    // that it is undone only then.
    bool active = context != INVALID_HANDLE_VALUE && ActivateActCtx(context, &cookie);
    for (const ImportedDll& dll : Imports(image)) {
        // Loaded as the module's load would load it, within its manifest's binding.
        HMODULE loaded = LoadLibraryA(dll.name.c_str());
        // Compared without regard to case, since the import table may spell the DLL's name in any
        // case.
        bool isSimConnect = _stricmp(dll.name.c_str(), SimConnectDll) == 0;
        if (!loaded) {
            DWORD error = GetLastError();
            text += "soundcheck: the module needs " + dll.name + ", which cannot be loaded: " + SystemErrorText(error) + "\n";
            *simConnect = *simConnect || isSimConnect;
            continue;
        }
        std::string absent;
        for (const std::string& function : dll.functions)
            if (!Find(loaded, function)) absent += (absent.empty() ? "" : ", ") + function;
        if (!absent.empty()) {
            text += "soundcheck: the module needs " + absent + " from " + dll.name + ", which " + dll.name + " lacks\n";
            *simConnect = *simConnect || isSimConnect;
        }
        // Each DLL that loaded is freed again before the next is tried, so nothing stays loaded.
        FreeLibrary(loaded);
    }
    // Undone in reverse order: deactivate the context, release it, then unmap the image.
    if (active) DeactivateActCtx(0, cookie);
    if (context != INVALID_HANDLE_VALUE) ReleaseActCtx(context);
    FreeLibrary(image);
    return text;
}

}  // namespace

std::string LoadFailureText(const std::wstring& modulePath, DWORD error) {
    const std::string path = WideToUtf8(modulePath);
    std::string text = "soundcheck: cannot load " + path + ": " + SystemErrorText(error) + "\n";
    // Only an absent file ends the report here; any other attributes lead on to the dependency
    // check.
    DWORD attributes = GetFileAttributesW(modulePath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        text += "soundcheck: there is no file " + path + "\n";
        return text;
    }
    bool simConnect = false;
    Dependency dependency;
    text += MissingDependencies(modulePath, &simConnect, &dependency);
    // The version is shown only when the manifest gave one.
    if (simConnect)
        text += "soundcheck: SimConnect comes with the simulator" +
                (dependency.version.empty() ? std::string() : " (the module binds to version " + dependency.version + ")") +
                ": run soundcheck on the machine where the simulator is installed\n";
    return text;
}
