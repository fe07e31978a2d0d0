#pragma once
// Answers of the instrument library that the emulated instrument never
// gives: a channel count beyond its 51-entry buffers, a calibration file
// that fills its buffer without a terminator. While an answer is set, the
// driver's calls of that function get it instead of the instrument's; the
// program defines these functions itself and passes every other call on to
// the emulated library.

#include <functional>

#include "hw/kvxhw.h"

namespace kvx::test {

struct LibraryAnswers {
    using ChannelList = std::function<ViStatus(ViInt32 channels[51], ViInt32* count)>;
    using CalibrationFile = std::function<ViStatus(ViInt32 size, ViChar text[])>;

    static ChannelList knownBad;
    static ChannelList failed;
    static CalibrationFile calibrationFile;

    static void Clear() {
        knownBad = nullptr;
        failed = nullptr;
        calibrationFile = nullptr;
    }
};

}  // namespace kvx::test
