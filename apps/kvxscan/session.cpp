/*
 * Wraps a driver session so that its lifetime follows the Session object and failing statuses
 * become DriverError. The constructor opens the session, callers pass each driver status through
 * Check, and the destructor closes it. Describe then reads the instrument's identity through the
 * open session and asks the dynamic linker which library stands behind the driver. The same symbol
 * lookup decides whether emulator properties can be set.
 */
#include "session.h"

#include <dlfcn.h>

#include <cstdio>
#include <vector>

namespace kvxscan {

DriverError::DriverError(std::string what, ViStatus status, std::string description)
    : std::runtime_error(std::move(what)), status_(status), description_(std::move(description)) {}

std::string ErrorText(ViSession vi) {
    ViStatus code = 0;
    // Asked with no buffer, the record answers the size it needs and keeps the text.
    ViStatus needed = kvx_GetError(vi, &code, 0, nullptr);
    // Zero or a negative status means there is no text to fetch; the caller gets an empty string,
    // not an exception.
    if (needed <= 0) return {};
    std::vector<ViChar> text(static_cast<size_t>(needed));
    if (kvx_GetError(vi, &code, needed, text.data()) < 0) return {};
    return std::string(text.data());
}

Session::Session(const std::string& resource, const std::string& options) {
    ViStatus status =
        kvx_InitWithOptions(const_cast<ViRsrc>(resource.c_str()), VI_FALSE, VI_TRUE, options.c_str(), &vi_);
    // No session exists yet, so the text is read from the thread's record. Throwing here means the
    // destructor does not run, as the object was never completed.
    if (status < 0) throw DriverError("opening " + resource, status, ErrorText(VI_NULL));
}

Session::~Session() {
    if (vi_ != VI_NULL) kvx_close(vi_);
}

void Session::Check(ViStatus status, const char* what) const {
    if (status == VI_SUCCESS) return;
    // Read for warnings as well as errors, and before the throw, so that the exception carries the
    // text.
    std::string text = ErrorText(vi_);
    if (status < 0) throw DriverError(what, status, text);
    std::fprintf(stderr, "kvxscan: warning from %s: status 0x%08X%s%s\n", what, static_cast<unsigned>(status),
                 text.empty() ? "" : ": ", text.c_str());
}

namespace {

std::string StringAttribute(ViSession vi, ViAttr id) {
    ViChar text[256] = "";
    if (kvx_GetAttributeViString(vi, "", id, sizeof text, text) < 0) {
        ErrorText(vi);  // read, so that the record does not linger
        return "unknown";
    }
    return text;
}

using EmulatorSet = ViStatus (*)(const char*, const char*, const char*);

// Looked up at run time, so the program needs no link-time reference to the emulator; null means
// that no library in the global search scope exports it.
EmulatorSet EmulatorSetFunction() { return reinterpret_cast<EmulatorSet>(dlsym(RTLD_DEFAULT, "kvxhw_emu_set")); }

}  // namespace

Provenance Describe(const Session& session, bool simulated) {
    Provenance p;
    p.manufacturer = StringAttribute(session.vi(), KVX_ATTR_INSTRUMENT_MANUFACTURER);
    p.model = StringAttribute(session.vi(), KVX_ATTR_INSTRUMENT_MODEL);
    p.serial = StringAttribute(session.vi(), KVX_ATTR_SERIAL_NUMBER);
    p.firmware = StringAttribute(session.vi(), KVX_ATTR_INSTRUMENT_FIRMWARE_REVISION);
    p.driverRevision = StringAttribute(VI_NULL, KVX_ATTR_SPECIFIC_DRIVER_REVISION);
    p.simulated = simulated;
    // Simulation takes precedence: a simulated run is not reported as emulated even when the
    // emulator library is loaded.
    p.emulated = !simulated && InstrumentLibraryIsEmulated();
    Dl_info info{};
    void* init = dlsym(RTLD_DEFAULT, "kvxhw_init");
    // dladdr maps the address of an instrument library function back to the file it was loaded
    // from.
    p.library = init != nullptr && dladdr(init, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "unknown";
    return p;
}

std::string Provenance::Instrument() const {
    return manufacturer + " " + model + ", serial " + serial + ", firmware " + firmware;
}

std::string Provenance::Source() const {
    if (simulated) return "SIMULATED by the driver: no instrument, the readings are made up";
    if (emulated) return "EMULATED instrument (" + library + "): no hardware, the readings are computed, not measured";
    return "measured through the instrument library " + library;
}

bool InstrumentLibraryIsEmulated() { return EmulatorSetFunction() != nullptr; }

std::string SetEmulatorProperty(const std::string& resource, const std::string& key, const std::string& value) {
    EmulatorSet set = EmulatorSetFunction();
    if (set == nullptr) return "the instrument library is not the emulated one";
    if (set(resource.c_str(), key.c_str(), value.c_str()) < 0)
        return "the emulated instrument refuses " + key + "=" + value;
    return {};
}

}  // namespace kvxscan
