// The same acquisition as examples/c/acquire.c over the COM interfaces of
// the driver class Kelvix: eight type K channels, five timed scans, printed.
//
//   acquire_com [RESOURCE]
//
// Build against an installed driver (C++20):
//   c++ -std=c++20 acquire_com.cpp $(pkg-config --cflags --libs kvxcom) -o acquire_com
#include <kvxcom/kvxcom.h>

#include <cstdio>
#include <kvxcom/comptr.hpp>
#include <string>

#include "Kelvix.h"

using kvx::com::BStr;
using kvx::com::ComPtr;
using kvx::com::SafeArrayHolder;

namespace {

constexpr long kChannels = 8;
constexpr long kScans = 5;

// The error description the driver published for a failing call.
std::string Describe(HRESULT hr) {
    // GetErrorInfo takes the error object off the thread, so it can be fetched only once and must
    // be fetched before another COM call replaces it. Without one, the code is followed by an
    // empty text.
    ComPtr<IErrorInfo> info;
    BStr text;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info) info->GetDescription(text.Out());
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return std::string(code) + ": " + text.ToUtf8();
}

bool Failed(HRESULT hr, const char* what) {
    if (SUCCEEDED(hr)) return false;
    std::fprintf(stderr, "%s failed with %s\n", what, Describe(hr).c_str());
    return true;
}

SAFEARRAY* NewArray(VARTYPE type, long count) { return SafeArrayCreateVector(type, 0, static_cast<ULONG>(count)); }

// The interface pointers and arrays are locals of this function, so they are gone before main
// calls CoUninitialize; releasing an interface after that would be too late.
int Run(const char* resourceName) {
    ComPtr<IKelvix2> driver;
    if (Failed(CoCreateInstance(CLSID_Kelvix, nullptr, CLSCTX_INPROC_SERVER, IID_IKelvix2,
                                reinterpret_cast<void**>(driver.GetAddressOf())),
               "CoCreateInstance"))
        return 1;
    BStr resource = BStr::FromUtf8(resourceName), options = BStr::FromUtf8("");
    if (Failed(driver->Initialize(resource.Get(), VARIANT_TRUE, VARIANT_TRUE, options.Get()), "Initialize")) return 1;

    ComPtr<IKelvixChannels> channels;
    ComPtr<IKelvixTrigger2> trigger;
    ComPtr<IKelvixMeasurement2> measurement;
    SafeArrayHolder list(NewArray(VT_I4, kChannels));
    LONG* numbers = nullptr;
    if (!list || Failed(SafeArrayAccessData(list.Get(), reinterpret_cast<void**>(&numbers)), "SafeArrayAccessData"))
        return 1;
    for (long i = 0; i < kChannels; ++i) numbers[i] = i + 1;
    // The lock taken by SafeArrayAccessData ends here, before the driver gets the array; a locked
    // array cannot be resized or destroyed.
    SafeArrayUnaccessData(list.Get());

    SAFEARRAY* listPtr = list.Get();
    // Each step runs only if those before it succeeded, so hr keeps the first failure and no later
    // driver call can replace its error description. Pointers such as channels are used only after
    // the getter that fills them has succeeded.
    HRESULT hr = driver->get_Channels(channels.GetAddressOf());
    if (SUCCEEDED(hr)) hr = channels->Configure(&listPtr);
    if (SUCCEEDED(hr)) hr = channels->ConfigureConversions(&listPtr, KelvixEuConversionTypeK);
    if (SUCCEEDED(hr)) hr = driver->get_Trigger2(trigger.GetAddressOf());
    if (SUCCEEDED(hr)) hr = trigger->put_TriggerSourceTimer(0.1);
    if (SUCCEEDED(hr)) hr = trigger->put_TriggerCount(kScans);
    if (SUCCEEDED(hr)) hr = driver->get_Measurement2(measurement.GetAddressOf());
    if (SUCCEEDED(hr))
        hr = measurement->ConfigureFIFOConfiguration(VARIANT_FALSE, VARIANT_TRUE, KelvixTemperatureUnitsCelsius,
                                                     VARIANT_TRUE);
    if (SUCCEEDED(hr)) hr = measurement->Initiate();
    if (Failed(hr, "configuring and starting")) return 1;

    // FetchEx replaces the three arrays with new ones holding the scans.
    SafeArrayHolder seconds, fractions, samples;
    LONG actualSamples = 0, scans = 0;
    if (Failed(measurement->FetchEx(10, kScans, seconds.Out(), fractions.Out(), samples.Out(), &actualSamples, &scans),
               "FetchEx"))
        return 1;
    double *sec = nullptr, *frac = nullptr, *values = nullptr;
    SafeArrayAccessData(seconds.Get(), reinterpret_cast<void**>(&sec));
    SafeArrayAccessData(fractions.Get(), reinterpret_cast<void**>(&frac));
    SafeArrayAccessData(samples.Get(), reinterpret_cast<void**>(&values));
    BStr model;
    ComPtr<IIviDriverIdentity> identity;
    // The model serves only the heading: when it cannot be read, the scans are still printed.
    if (SUCCEEDED(driver.As(&identity))) identity->get_InstrumentModel(model.Out());
    std::printf("%s: %ld scans of %ld channels (degC)\n", model.ToUtf8().c_str(), static_cast<long>(scans), kChannels);
    for (LONG s = 0; s < scans; ++s) {
        // Times are relative to the first scan. Subtracting the whole seconds first keeps the
        // small fractions from being rounded against a large number: 101 s + 0.05 after 100 s +
        // 0.95 gives 1 + 0.05 - 0.95 = 0.1.
        std::printf("%.6f", sec[s] - sec[0] + frac[s] - frac[0]);
        // Samples lie scan by scan: the third channel of the third scan is at 2 * 8 + 2 = 18.
        for (long c = 0; c < kChannels; ++c) std::printf(" %.3f", values[s * kChannels + c]);
        std::printf("\n");
    }
    SafeArrayUnaccessData(seconds.Get());
    SafeArrayUnaccessData(fractions.Get());
    SafeArrayUnaccessData(samples.Get());
    return Failed(driver->Close(), "Close") ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // COM must be up before Run creates the driver. A failure returns without CoUninitialize,
    // which may only balance a successful start.
    if (Failed(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx")) return 1;
    const int status = Run(argc > 1 ? argv[1] : "TCPIP0::192.168.1.20::INSTR");
    CoUninitialize();
    return status;
}
