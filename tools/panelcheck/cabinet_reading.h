// One file out of a cabinet (.cab), read with Windows' own Cabinet API.
#pragma once

#include <string>

namespace panelcheck {

enum class CabinetRead { Found, NotInCabinet, NotACabinet, Unreadable };

// Reads the member `member` (its name compared without regard to case) of
// the cabinet at `path` into `bytes`.
CabinetRead ReadCabinetMember(const std::wstring& path, const std::string& member, std::string* bytes);

}  // namespace panelcheck
