#include "cabinet_reading.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include <fdi.h>

#include "text_matching.h"

namespace panelcheck {
namespace {

// The Cabinet API opens files by narrow names; the cabinet is named to it
// by this token and opened here by its wide path, so that any path works.
const char CabinetToken[] = "panelcheck.cab";

// One read at a time: the API's callbacks carry no context of their own.
struct Extraction {
    const std::wstring* path;
    std::string member;  // lower case
    std::string* bytes;
    bool found;
};
Extraction* Current = nullptr;
char SinkMark;  // its address is the handle of the member being extracted
const INT_PTR SinkHandle = reinterpret_cast<INT_PTR>(&SinkMark);

FNALLOC(Allocate) { return std::malloc(cb); }
FNFREE(Release) { std::free(pv); }

FNOPEN(Open) {
    (void)oflag;
    (void)pmode;
    if (!Current || std::strcmp(pszFile, CabinetToken) != 0) return -1;
    return _wopen(Current->path->c_str(), _O_BINARY | _O_RDONLY);
}

FNREAD(Read) {
    if (hf == SinkHandle) return static_cast<UINT>(-1);
    return static_cast<UINT>(_read(static_cast<int>(hf), pv, cb));
}

FNWRITE(Write) {
    if (hf != SinkHandle || !Current) return static_cast<UINT>(-1);
    Current->bytes->append(static_cast<const char*>(pv), cb);
    return cb;
}

FNCLOSE(Close) {
    if (hf == SinkHandle) return 0;
    return _close(static_cast<int>(hf));
}

FNSEEK(Seek) {
    if (hf == SinkHandle) return -1;
    return _lseek(static_cast<int>(hf), dist, seektype);
}

FNFDINOTIFY(Notify) {
    switch (fdint) {
        case fdintCOPY_FILE:
            if (Current && !Current->found && Lower(pfdin->psz1) == Current->member) {
                Current->found = true;
                Current->bytes->clear();
                return SinkHandle;
            }
            return 0;  // skip
        case fdintCLOSE_FILE_INFO:
            return TRUE;
        case fdintNEXT_CABINET:
            return -1;  // a set of cabinets: only the one named is read
        default:
            return 0;
    }
}

}  // namespace

CabinetRead ReadCabinetMember(const std::wstring& path, const std::string& member, std::string* bytes) {
    Extraction extraction{&path, Lower(member), bytes, false};
    Current = &extraction;
    ERF error{};
    HFDI context = FDICreate(Allocate, Release, Open, Read, Write, Close, Seek, cpuUNKNOWN, &error);
    CabinetRead result = CabinetRead::Unreadable;
    if (context) {
        INT_PTR file = Open(const_cast<char*>(CabinetToken), _O_BINARY | _O_RDONLY, 0);
        FDICABINETINFO info{};
        bool isCabinet = file != -1 && FDIIsCabinet(context, file, &info);
        if (file != -1) Close(file);
        if (file == -1) {
            result = CabinetRead::Unreadable;
        } else if (!isCabinet) {
            result = CabinetRead::NotACabinet;
        } else if (FDICopy(context, const_cast<char*>(CabinetToken), const_cast<char*>(""), 0, Notify, nullptr,
                           nullptr)) {
            result = extraction.found ? CabinetRead::Found : CabinetRead::NotInCabinet;
        } else {
            result = CabinetRead::Unreadable;
        }
        FDIDestroy(context);
    }
    Current = nullptr;
    return result;
}

}  // namespace panelcheck
