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

}  // namespace kvxscan
