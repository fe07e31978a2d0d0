#pragma once
// CTracer: the call trace of one driver object. While active it writes one
// `Method` record per traced call into an XML file and hands each finished
// record to the trace listeners. It reads its settings, and keeps its state,
// in the TraceSettings of the driver's options (the DriverSetup trace keys).
//
// Every trace it starts ends complete: Close's request, a failing Initialize
// and the destruction of the driver object close the root element and the file.
//
// Calls on a driver object and its repeated-capability instances are already
// serialised by the driver's lock; the tracer also holds its own lock from
// the start to the end of each record, so that records never interleave
// whatever the callers' locking.

#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/options.h"
#include "framework/trace/trace_listeners.h"
#include "framework/trace/xml_writer.h"

namespace kvx {

class CMethodTrace;

class CTracer {
public:
    explicit CTracer(TraceSettings& settings) noexcept : settings_(settings) {}
    ~CTracer();
    CTracer(const CTracer&) = delete;
    CTracer& operator=(const CTracer&) = delete;

    // Calls are traced only while this holds.
    bool Active() const noexcept { return settings_.state == TraceState::Active; }

    // Initialize: names the trace after `identifier`, collects the listeners
    // and opens the file when "Trace" is on. `vendor` names the style-sheet
    // directory. A file that cannot be created fails with its system error.
    HRESULT Start(std::string_view identifier, std::string_view vendor) noexcept;
    // Close (and a failing Initialize): the file is closed at the end of the
    // record in progress, or now when none is.
    void RequestClose() noexcept;

    // The file of the trace written last (empty before the first).
    const std::string& FilePath() const noexcept { return path_; }
    bool FileOpen() const noexcept { return writer_.File() != nullptr; }

private:
    friend class CMethodTrace;
    bool BeginRecord(CMethodTrace& scope) noexcept;
    void EndRecord(CMethodTrace& scope, HRESULT result) noexcept;
    void WriteParameters(CMethodTrace& scope, bool atEnd);
    void WriteResult(HRESULT result);
    void SaveCheck() noexcept;
    void CloseFile() noexcept;
    HRESULT OpenFile();

    TraceSettings& settings_;
    std::recursive_mutex lock_;
    CXmlElementWriter writer_;
    CTraceListeners listeners_;
    std::string baseName_;
    std::string vendor_;
    std::string path_;
    std::time_t openTime_ = 0;
    std::time_t lastSaveTime_ = 0;  // 0: not saved since the file was opened
    std::uint32_t processId_ = 0;
    bool closeRequested_ = false;
};

}  // namespace kvx
