#pragma once
// One driver session through the C interface, and its failures as
// exceptions that carry the driver's status and full error text.

#include <kvx.h>

#include <stdexcept>
#include <string>

namespace kvxscan {

class DriverError : public std::runtime_error {
public:
    DriverError(std::string what, ViStatus status, std::string description);
    ViStatus status() const { return status_; }
    const std::string& description() const { return description_; }

private:
    ViStatus status_;
    std::string description_;
};

class Session {
public:
    // Opens the session (and resets the instrument, so that every setting
    // kvxscan does not make is at its power-on value).
    Session(const std::string& resource, const std::string& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ViSession vi() const { return vi_; }
    // Throws DriverError for a failing status; warnings go to standard error.
    void Check(ViStatus status, const char* what) const;

private:
    ViSession vi_ = VI_NULL;
};

// The session's (or for vi 0 the thread's) last error text, whole.
std::string ErrorText(ViSession vi);

// What a run measures: the instrument as the driver reports it, and what
// stands behind the driver.
struct Provenance {
    std::string manufacturer, model, serial, firmware, driverRevision;
    std::string library;     // the file of the instrument library in use
    bool simulated = false;  // the driver's simulation: no instrument library at all
    bool emulated = false;   // the instrument library is the emulated instrument

    // "Kelvix QM-1, serial KX123456, firmware 3.2.1"
    std::string Instrument() const;
    // What produced the readings, in words a reader of the files understands.
    std::string Source() const;
};
Provenance Describe(const Session& session, bool simulated);

// Whether the instrument library in this process is the emulated one (it
// exports the emulator's control API).
bool InstrumentLibraryIsEmulated();

// Sets a property of the emulated instrument behind `resource` (see the
// emulator's keys); the emulator's refusal as a text, empty on success.
std::string SetEmulatorProperty(const std::string& resource, const std::string& key, const std::string& value);

}  // namespace kvxscan
