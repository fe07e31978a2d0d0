/*
 * Writes the trace as one XML document: Start opens the file and its root element, each traced
 * call adds a Method element between BeginRecord and EndRecord, and CloseFile ends whatever is
 * still open. BeginRecord keeps the recursive lock until EndRecord, so records of different
 * threads do not mix, while a call made inside a traced call on the same thread nests in its
 * record. The writer's depth tells the position: 0 without a document, 1 between records, more
 * inside one. After each record SaveCheck handles flushing and the size limit.
 */
#include "framework/trace/tracer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>

#include "framework/trace/method_trace.h"
#include "framework/trace/trace_paths.h"
#include "framework/trace/trace_values.h"

namespace kvx {
namespace {

// Indexed by the value of ParamDir, so the order must follow that enumeration.
constexpr const char* kDirection[] = {"In", "Out", "InOut"};

// The Win32 code a failing file creation reports for `err`.
DWORD Win32FromErrno(int err) noexcept {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EMFILE:
        case ENFILE: return 4;   // ERROR_TOO_MANY_OPEN_FILES
        case ENOSPC: return 112; // ERROR_DISK_FULL
        default: return 31;      // ERROR_GEN_FAILURE
    }
}

template <class... A>
std::string Format(const char* format, A... args) {
    char text[96];
    // As snprintf reports the length it needed, each text built here has to fit in 96 bytes.
    int n = std::snprintf(text, sizeof text, format, args...);
    return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string LocalStartTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // The parts are not padded: 7 ms after 09:05:03 is written as "9:5:3:7".
    return Format("%d:%d:%d:%d", local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

// The error description of the calling thread, left in place for the caller.
std::string PeekErrorDescription(bool* present) {
    *present = false;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return {};
    com::BStr description;
    if (SUCCEEDED(info->GetDescription(description.Out()))) *present = true;
    // GetErrorInfo takes the error object away from the thread, so it is put back for the caller
    // to find. SetErrorInfo holds its own reference, and the one obtained above is released.
    SetErrorInfo(0, info);
    info->Release();
    return description.ToUtf8();
}

}  // namespace

CTracer::~CTracer() {
    // Waits for a record in progress on another thread before the file is closed.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    CloseFile();
}

HRESULT CTracer::Start(std::string_view identifier, std::string_view vendor) noexcept {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    try {
        baseName_ = identifier;
        vendor_ = vendor;
        processId_ = static_cast<std::uint32_t>(getpid());
        closeRequested_ = false;
        // An open trace is ended before the settings are looked at, so starting with tracing
        // disabled also stops the earlier one. It must precede Collect too, because CloseFile
        // clears the listeners.
        if (FileOpen()) CloseFile();
        if (!settings_.enabled) return S_OK;
        if (settings_.state != TraceState::Closed) return E_UNEXPECTED;
        listeners_.Collect();
        return OpenFile();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CTracer::OpenFile() {
    std::time_t now = std::time(nullptr);
    std::string path = TraceFilePath(settings_.name, baseName_, now);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // errno is read before any other call can change it. A missing directory gives ENOENT, then
    // ERROR_PATH_NOT_FOUND (3), and so 0x80070003. The state is still Closed at this point.
    if (file == nullptr) return HRESULT_FROM_WIN32(Win32FromErrno(errno));
    path_ = std::move(path);
    writer_.Reset();
    writer_.Attach(file);
    writer_.Raw("<?xml version=\"1.0\"?>\r\n");
    // The style sheet reference has to stand before the root element, and it is left out when no
    // such file exists.
    std::string sheet = StyleSheetPath(settings_.transform, StyleSheetDirectory(vendor_));
    if (!sheet.empty()) {
        std::error_code ec;
        // A file URI needs an absolute path, while the configured style sheet may be relative to
        // the current directory.
        std::filesystem::path absolute = std::filesystem::absolute(sheet, ec);
        writer_.Raw("<?xml-stylesheet type=\"text/xsl\" href=\"");
        writer_.Raw(FileUri(ec ? sheet : absolute.string()));
        writer_.Raw("\"?>\r\n");
    }
    writer_.StartElement("TraceRecords");
    openTime_ = now;
    // Zero means "not saved yet" and makes SaveCheck flush after the first record.
    lastSaveTime_ = 0;
    settings_.state = TraceState::Active;
    return S_OK;
}

void CTracer::CloseFile() noexcept {
    // Without a file only the state below is reset, so closing twice does no harm.
    if (std::FILE* file = writer_.File()) {
        try {
            writer_.SetBuffering(false);
            while (writer_.Depth() > 0) writer_.EndElement();
        } catch (const std::bad_alloc&) {
        }
        // Reached even when memory ran out while ending the elements, so the handle is not leaked.
        std::fclose(file);
    }
    writer_.Attach(nullptr);
    writer_.Reset();
    writer_.SetBuffering(false);
    listeners_.Clear();
    closeRequested_ = false;
    settings_.state = TraceState::Closed;
}

void CTracer::RequestClose() noexcept {
    // Inside a traced call this thread already owns the lock and passes, since it is recursive;
    // any other thread waits until the record is finished.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    closeRequested_ = true;
    // Inside a traced call the file closes when that record is finished.
    if (writer_.Depth() <= 1) CloseFile();
}

// Returns true with the lock still held, and EndRecord releases it; on false it is already
// released. Both calls must therefore come from the same thread.
bool CTracer::BeginRecord(CMethodTrace& scope) noexcept {
    lock_.lock();
    if (!Active() || writer_.File() == nullptr) {
        lock_.unlock();
        return false;
    }
    try {
        // Only an outermost record is gathered for the listeners; nested calls become part of its
        // text. Buffering starts before the Method element so that the start tag is included.
        if (writer_.Depth() == 1 && !listeners_.Empty()) {
            writer_.Buffer().clear();
            writer_.SetBuffering(true);
        }
        std::uint64_t counter = TraceCounter();
        scope.start_ = counter;
        // Remembered before Method is opened, so that EndRecord can unwind to exactly this level
        // if memory runs out.
        scope.depth_ = writer_.Depth();
        writer_.StartElement("Method");
        writer_.Attribute("Name", scope.methodName_);
        writer_.Attribute("Interface", scope.interfaceName_);
        writer_.Attribute("StartTime", LocalStartTime());
        writer_.Attribute("Thread", Format("%d", static_cast<int>(gettid())));
        writer_.Attribute("Timestamp", Format("%llu", static_cast<unsigned long long>(counter)));
        WriteParameters(scope, false);
    } catch (const std::bad_alloc&) {
        // The record goes on as far as memory allows; EndRecord closes it.
        writer_.SetBuffering(false);
    }
    // Also true after running out of memory, because the lock is held and EndRecord has to run to
    // release it.
    return true;
}

void CTracer::WriteParameters(CMethodTrace& scope, bool atEnd) {
    for (unsigned i = 0; i < scope.paramCount_; ++i) {
        const com::CParamInfo& p = scope.params_[i];
        // The start of a record takes In and InOut, the end Out and InOut, so an InOut parameter
        // appears twice, with its value before and after the call.
        bool wanted = atEnd ? p.direction != com::ParamDir::In : p.direction != com::ParamDir::Out;
        if (!wanted) continue;
        void* arg = scope.args_[i];
        writer_.StartElement("Parameter");
        writer_.Attribute("Name", p.name);
        writer_.Attribute("Direction", kDirection[static_cast<int>(p.direction)]);
        if ((p.vt & VT_ARRAY) == 0) {
            VARIANT v;
            VariantInit(&v);
            v.vt = static_cast<VARTYPE>(VT_BYREF | p.vt);
            // The VARIANT only refers to the caller's value, so it is not cleared; a null `arg`
            // comes out as "(unknown)".
            v.byref = arg;
            writer_.Attribute("Value", TraceValueText(v));
            writer_.Attribute("DataType", TraceDataTypeName(p.vt, false));
            writer_.EndElement();
            continue;
        }
        // Array arguments are passed as SAFEARRAY**, so both the outer pointer and the array may
        // be null; either is written as zero dimensions.
        SAFEARRAY* sa = arg != nullptr ? *static_cast<SAFEARRAY**>(arg) : nullptr;
        if (sa == nullptr) {
            writer_.Attribute("NumDims", "0");
            writer_.EndElement();
            continue;
        }
        writer_.Attribute("NumDims", Format("%u", unsigned{sa->cDims}));
        std::string sizes;
        for (unsigned d = 0; d < sa->cDims; ++d) {
            if (d > 0) sizes += ',';
            // Sizes are joined in the order of rgsabound: bounds of 3 and 4 elements give "3,4".
            sizes += Format("%lu", static_cast<unsigned long>(sa->rgsabound[d].cElements));
        }
        writer_.Attribute("DimSizes", sizes);
        VARTYPE element = static_cast<VARTYPE>(p.vt & ~VT_ARRAY);
        VARTYPE stored = VT_EMPTY;
        // The type stored in the array wins over the declared one; the declared one stays when the
        // array does not record its type.
        if (SUCCEEDED(SafeArrayGetVartype(sa, &stored))) element = stored;
        writer_.Attribute("DataType", TraceDataTypeName(element, true));
        // Arrays of several dimensions are described by their sizes only.
        if (settings_.arrays && sa->cDims == 1) {
            std::string elementType = TraceDataTypeName(element, false);
            LONG count = static_cast<LONG>(sa->rgsabound[0].cElements);
            // With a limit of 100, an array of 1000 elements still shows 1000 in DimSizes but
            // lists 100.
            if (count > settings_.arraySizeMax) count = settings_.arraySizeMax;
            for (LONG k = 0; k < count; ++k) {
                VARIANT v;
                VariantInit(&v);
                // SafeArrayGetElement writes a whole VARIANT for VARIANT arrays and the bare value
                // otherwise, so the target is either `v` or its value part.
                void* slot = element == VT_VARIANT ? static_cast<void*>(&v) : static_cast<void*>(&v.llVal);
                LONG index = k;
                if (FAILED(SafeArrayGetElement(sa, &index, slot))) break;
                // Set only after the copy succeeded; VariantClear below needs the type to free a
                // copied string or release an interface.
                if (element != VT_VARIANT) v.vt = element;
                writer_.StartElement("Element");
                writer_.Attribute("Value", TraceValueText(v));
                writer_.Attribute("DataType", elementType);
                writer_.EndElement();
                VariantClear(&v);
            }
        }
        writer_.EndElement();
    }
}

void CTracer::WriteResult(HRESULT result) {
    writer_.StartElement("HRESULT");
    // Always eight digits: S_FALSE is written as 0x00000001.
    writer_.Attribute("Value", Format("0x%08X", static_cast<unsigned>(result)));
    if (FAILED(result)) {
        bool present = false;
        std::string message = PeekErrorDescription(&present);
        if (present) writer_.Attribute("Message", message);
    }
    writer_.EndElement();
}

void CTracer::EndRecord(CMethodTrace& scope, HRESULT result) noexcept {
    try {
        WriteParameters(scope, true);
        WriteResult(result);
        // Counted from BeginRecord, so the time includes writing the parameters and the result.
        // 1,500,000 ns become 0.0015 s, written as "1.500000e-03".
        double seconds = static_cast<double>(TraceCounter() - scope.start_) / 1e9;
        writer_.StartElement("Execution");
        writer_.Attribute("ExecutionTime", Format("%e", seconds));
        writer_.EndElement();
        writer_.EndElement();  // Method
        // Depth 1 means the outermost record has just ended, so its text is complete, nested calls
        // included.
        if (writer_.Depth() == 1 && writer_.Buffering()) {
            std::string& text = writer_.Buffer();
            // Listeners get the text from the first tag on, without any line break or indentation
            // before it.
            std::size_t first = text.find('<');
            if (first != std::string::npos)
                listeners_.Notify(processId_, baseName_, std::string_view(text).substr(first));
            text.clear();
            writer_.SetBuffering(false);
        }
    } catch (const std::bad_alloc&) {
        // Whatever was left open of this record is closed, without listeners.
        writer_.SetBuffering(false);
        writer_.Buffer().clear();
        while (writer_.Depth() > scope.depth_) writer_.EndElement();
    }
    SaveCheck();
    // A close requested during the call is carried out here, but only once the outermost record
    // has ended.
    if (closeRequested_ && writer_.Depth() <= 1) CloseFile();
    // Releases the lock taken in BeginRecord, after the last use of the writer.
    lock_.unlock();
}

void CTracer::SaveCheck() noexcept {
    std::FILE* file = writer_.File();
    if (file == nullptr) return;
    std::time_t now = std::time(nullptr);
    // A file not yet saved since it was opened is saved at its first
    // record, whatever the minute of the hour.
    long long minutes = static_cast<long long>(now - lastSaveTime_) / 60 % 60;
    if (lastSaveTime_ != 0 && minutes < settings_.saveInterval) return;
    // Flushing comes before fstat, which would not count bytes still held in the stream's buffer.
    if (std::fflush(file) != 0) {
        lastSaveTime_ = now;
        return;
    }
    struct stat st{};
    // The limit is checked only at a save, so the file can grow past it in between. Stopping
    // changes just the state; the file stays open until CloseFile writes its end tags.
    if (fstat(fileno(file), &st) == 0 && st.st_size > settings_.sizeMax && settings_.enabled &&
        settings_.state != TraceState::Closed)
        settings_.state = TraceState::Stopped;
    lastSaveTime_ = now;
}

}  // namespace kvx
