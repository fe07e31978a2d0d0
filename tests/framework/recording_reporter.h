#pragma once
// A reporter that remembers what it was asked to report and answers with the
// message's code, for code that only needs to be seen reporting.
#include <string>
#include <vector>

#include "framework/error_reporter.h"

namespace kvx::testing_support {

struct ReportedError {
    int id = 0;
    std::string extra;
    std::vector<std::string> inserts;
};

class RecordingReporter final : public IErrorReporter {
public:
    HRESULT ReportWithExtra(MessageId id, std::string_view extraText,
                            std::initializer_list<std::string_view> inserts) noexcept override {
        ReportedError r{static_cast<int>(id), std::string(extraText), {}};
        for (auto i : inserts) r.inserts.emplace_back(i);
        reports.push_back(r);
        const MessageDescriptor* m = FindKelvixMessage(r.id);
        return m != nullptr ? m->hresult : E_UNEXPECTED;
    }
    HRESULT ReportRawText(std::string_view text, HRESULT code) noexcept override {
        reports.push_back(ReportedError{0, std::string(text), {}});
        return code;
    }
    std::string_view CurrentMethodName() noexcept override { return method; }

    std::string method;
    std::vector<ReportedError> reports;
};

}  // namespace kvx::testing_support
