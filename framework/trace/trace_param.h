#pragma once
// How a member's parameter is traced: its name ([in] arrays "*Name", the
// [out,retval] parameter "val"), its direction and its automation type
// (VT_ARRAY | element type for arrays; enumerations as VT_I4). The entry
// frame keeps one constant table of these per member.

#include <kvxcom/kvxcom.h>

#include <cstdint>

namespace kvx::com {

enum class ParamDir : std::uint8_t { In = 0, Out = 1, InOut = 2 };

struct CParamInfo {
    const char* name;
    ParamDir direction;
    VARTYPE vt;
};

}  // namespace kvx::com
