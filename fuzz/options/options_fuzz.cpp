// Feeds arbitrary text to the option-string parser, and checks the pair
// scanner against a plain reference matcher of [^,=]+=[^,=]+ (leftmost,
// greedy, non-overlapping). Any difference or unexpected result aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "framework/options.h"
#include "framework/pair_scanner.h"

namespace {

bool InRun(char c) { return c != ',' && c != '='; }

struct Span {
    std::size_t begin, equals, end;
    bool operator==(const Span&) const = default;
};

// Tries every start position in turn; at a start, the name is the longest
// run that is directly followed by '=' and a value character, and the value
// runs as far as it can. Quadratic, and obviously so.
std::vector<Span> ReferenceMatches(std::string_view t) {
    std::vector<Span> out;
    std::size_t pos = 0;
    const std::size_t n = t.size();
    while (pos < n) {
        bool found = false;
        for (std::size_t s = pos; s < n && !found; ++s) {
            std::size_t best = 0;
            bool have = false;
            for (std::size_t e = s + 1; e < n; ++e) {
                if (!InRun(t[e - 1])) break;
                if (t[e] == '=' && e + 1 < n && InRun(t[e + 1])) {
                    best = e;
                    have = true;
                }
            }
            if (!have) continue;
            std::size_t v = best + 1;
            while (v < n && InRun(t[v])) ++v;
            out.push_back({s, best, v});
            pos = v;
            found = true;
        }
        if (!found) break;
    }
    return out;
}

std::vector<Span> ScannerMatches(std::string_view t) {
    std::vector<Span> out;
    kvx::PairScanner scanner(t);
    while (auto m = scanner.Next())
        out.push_back({m->offset, m->offset + m->name.size(), m->offset + m->length()});
    return out;
}

class NullReporter final : public kvx::IErrorReporter {
public:
    HRESULT ReportWithExtra(kvx::MessageId id, std::string_view, std::initializer_list<std::string_view>) noexcept
        override {
        const kvx::MessageDescriptor* m = kvx::FindKelvixMessage(static_cast<int>(id));
        if (m == nullptr) std::abort();
        return m->hresult;
    }
    HRESULT ReportRawText(std::string_view, HRESULT code) noexcept override { return code; }
    std::string_view CurrentMethodName() noexcept override { return {}; }
};

void CheckResult(HRESULT hr) {
    if (hr == S_OK || hr == E_UNEXPECTED || hr == static_cast<HRESULT>(0x80047010) ||
        hr == static_cast<HRESULT>(0x8004704C))
        return;
    std::fprintf(stderr, "unexpected result 0x%08X\n", static_cast<unsigned>(hr));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The reference is quadratic; long inputs only exercise the parser.
    if (size <= 4096 && ReferenceMatches(text) != ScannerMatches(text)) {
        std::fprintf(stderr, "scanner and reference disagree\n");
        std::abort();
    }
    NullReporter reporter;
    kvx::OptionState state;
    state.trace.enabled = (size % 2) == 1;  // reach both answers of "Trace=false"
    CheckResult(kvx::ApplyOptionString(text, state, reporter));
    for (const auto& [name, value] : state.optionTable)
        for (char c : name)
            if (c >= 'A' && c <= 'Z') std::abort();
    CheckResult(kvx::ApplyDriverSetup(text, state, reporter));
    return 0;
}
