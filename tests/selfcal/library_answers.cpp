/*
 * Defines three functions of the instrument library in the program itself, so that the driver's
 * calls arrive here first. Each hands its call to the matching LibraryAnswers callback while one
 * is set, and otherwise forwards the arguments unchanged to the next definition of the same name.
 * The callbacks are static, so an answer stays in force until it is cleared.
 */
#include "library_answers.h"

#include <dlfcn.h>

namespace kvx::test {

LibraryAnswers::ChannelList LibraryAnswers::knownBad;
LibraryAnswers::ChannelList LibraryAnswers::failed;
LibraryAnswers::CalibrationFile LibraryAnswers::calibrationFile;

namespace {

// The emulated library's own definition of `name`.
template <class Fn>
Fn Next(const char* name) {
    // RTLD_NEXT searches only after the object containing this code; a default search could find
    // the function defined here and recurse without end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace
}  // namespace kvx::test

using kvx::test::LibraryAnswers;

extern "C" {

ViStatus kvxhw_get_known_bad_channels(ViSession vi, ViInt32 channels[51], ViInt32* count) {
    if (LibraryAnswers::knownBad) return LibraryAnswers::knownBad(channels, count);
    static const auto next = kvx::test::Next<decltype(&kvxhw_get_known_bad_channels)>("kvxhw_get_known_bad_channels");
    return next(vi, channels, count);
}

ViStatus kvxhw_get_selfcal_failed_channels(ViSession vi, ViInt32 channels[51], ViInt32* count) {
    if (LibraryAnswers::failed) return LibraryAnswers::failed(channels, count);
    static const auto next =
        kvx::test::Next<decltype(&kvxhw_get_selfcal_failed_channels)>("kvxhw_get_selfcal_failed_channels");
    return next(vi, channels, count);
}

ViStatus kvxhw_get_calibration_file(ViSession vi, ViInt32 file_type, ViInt32 size, ViChar text[]) {
    if (LibraryAnswers::calibrationFile) return LibraryAnswers::calibrationFile(size, text);
    static const auto next = kvx::test::Next<decltype(&kvxhw_get_calibration_file)>("kvxhw_get_calibration_file");
    return next(vi, file_type, size, text);
}

}  // extern "C"
