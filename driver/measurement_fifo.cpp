// The FIFO data format: CJC and time-stamp reporting, temperature units and
// blocking. The instrument holds it as one unit; the driver keeps only
// whether CJC values are reported, because the fetch layout depends on it.
// The four single-field properties read (and write) the whole configuration
// through this object's own COM entry, so each step is a traced call of its own.
#include "driver/measurement_area.h"

namespace kvx {
namespace {

// Turns any nonzero library flag into exactly VARIANT_TRUE (-1). PutFifoField compares values for
// equality, so a raw 1 would look like a change against a caller's VARIANT_TRUE.
VARIANT_BOOL Bool(ViBoolean b) noexcept { return b != 0 ? VARIANT_TRUE : VARIANT_FALSE; }
// Maps -1 or any other nonzero value to 1. It also serves the temperature units, which works only
// while Fahrenheit is zero and Celsius is not.
ViBoolean Flag(LONG v) noexcept { return v != 0 ? 1 : 0; }

// The four fields in the order of the configure and query methods.
struct FifoFields {
    VARIANT_BOOL reportCjc = VARIANT_FALSE;
    VARIANT_BOOL reportTimestamp = VARIANT_FALSE;
    KelvixTemperatureUnitsEnum units = KelvixTemperatureUnitsFahrenheit;
    VARIANT_BOOL blocking = VARIANT_FALSE;
};

}  // namespace

HRESULT CMeasurementArea::IKelvixMeasurement_ConfigureFIFOConfiguration(VARIANT_BOOL ReportCJC,
                                                                        VARIANT_BOOL ReportTimestamp,
                                                                        KelvixTemperatureUnitsEnum TemperatureUnits,
                                                                        VARIANT_BOOL Blocking) {
    // Checked before the simulation branch, so a bad unit fails there as well. Without the check,
    // Flag would fold a value such as 7 into 1 and select Celsius.
    if (TemperatureUnits != KelvixTemperatureUnitsFahrenheit && TemperatureUnits != KelvixTemperatureUnitsCelsius)
        return Reporter().InvalidValueInt(com::MethodName(gen::members::IKelvixMeasurement_ConfigureFIFOConfiguration),
                                          "TemperatureUnits", TemperatureUnits);
    if (Options().simulate) {
        // These puts rely on the entry frame to store the simulated values. If they reached this
        // class, PutFifoField would query the configuration, whose simulated branch reads the
        // single properties, which query again without end.
        auto* m = static_cast<IKelvixMeasurement*>(this);
        HRESULT hr = m->put_ReportCJC(ReportCJC);
        if (FAILED(hr)) return hr;
        // Set directly after its own put, so the known value matches the stored one even if a
        // later put fails. Puts already done are not undone.
        cjcReportingOn_ = ReportCJC != VARIANT_FALSE;
        if (FAILED(hr = m->put_ReportTimestamps(ReportTimestamp))) return hr;
        if (FAILED(hr = m->put_TemperatureUnits(TemperatureUnits))) return hr;
        return m->put_Blocking(Blocking);
    }
    HRESULT hr = ConvertStatus(kvxhw_set_fifo_config(SessionHandle(), Flag(ReportCJC), Flag(ReportTimestamp),
                                                     Flag(TemperatureUnits), Flag(Blocking)));
    // A failed write may have reached the instrument: the next fetch asks it.
    if (SUCCEEDED(hr)) {
        cjcReportingOn_ = ReportCJC != VARIANT_FALSE;
    } else {
        cjcReportingOn_.reset();
    }
    return hr;
}

// With an instrument, the outputs are written together after a successful read. While simulating
// they are filled one by one, so a failure midway leaves the earlier ones changed.
HRESULT CMeasurementArea::IKelvixMeasurement_QueryFIFOConfiguration(VARIANT_BOOL* ReportCJC,
                                                                    VARIANT_BOOL* ReportTimestamp,
                                                                    KelvixTemperatureUnitsEnum* TemperatureUnits,
                                                                    VARIANT_BOOL* Blocking) {
    if (Options().simulate) {
        auto* m = static_cast<IKelvixMeasurement*>(this);
        HRESULT hr = m->get_ReportCJC(ReportCJC);
        if (SUCCEEDED(hr)) hr = m->get_ReportTimestamps(ReportTimestamp);
        if (SUCCEEDED(hr)) hr = m->get_TemperatureUnits(TemperatureUnits);
        if (SUCCEEDED(hr)) hr = m->get_Blocking(Blocking);
        return hr;
    }
    ViBoolean cjc = 0, timestamp = 0, celsius = 0, blocking = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_fifo_config(SessionHandle(), &cjc, &timestamp, &celsius, &blocking));
    // A failed read changes nothing on the instrument, so the known CJC state stays, unlike after
    // a failed write.
    if (FAILED(hr)) return hr;
    *ReportCJC = Bool(cjc);
    *ReportTimestamp = Bool(timestamp);
    *TemperatureUnits = celsius != 0 ? KelvixTemperatureUnitsCelsius : KelvixTemperatureUnitsFahrenheit;
    *Blocking = Bool(blocking);
    // Each successful read refreshes the CJC state, so reading any single field, even Blocking,
    // does so too.
    cjcReportingOn_ = cjc != 0;
    return hr;
}

// Asks only while the state is unknown; after that the answer comes from the optional until
// ClearCaches or a failed configuration empties it.
HRESULT CMeasurementArea::LearnCjcReporting(bool* on) noexcept {
    if (!cjcReportingOn_) {
        HRESULT hr = S_OK;
        if (Options().simulate) {
            VARIANT_BOOL simulated = VARIANT_FALSE;
            hr = static_cast<IKelvixMeasurement*>(this)->get_ReportCJC(&simulated);
            if (SUCCEEDED(hr)) cjcReportingOn_ = simulated != VARIANT_FALSE;
        } else {
            // Calls the library directly, not QueryFIFOConfiguration, so no extra COM entry is
            // made. The other three values are needed only to satisfy the call.
            ViBoolean cjc = 0, timestamp = 0, celsius = 0, blocking = 0;
            hr = ConvertStatus(kvxhw_get_fifo_config(SessionHandle(), &cjc, &timestamp, &celsius, &blocking));
            if (SUCCEEDED(hr)) cjcReportingOn_ = cjc != 0;
        }
        // Leaving here keeps the optional empty, so the next fetch asks again, and the dereference
        // below is reached only with a value.
        if (FAILED(hr)) return hr;
    }
    *on = *cjcReportingOn_;
    return S_OK;
}

// ---- one field at a time ---------------------------------------------------------------

HRESULT CMeasurementArea::GetFifoField(FifoField field, LONG* value) noexcept {
    FifoFields f;
    HRESULT hr = static_cast<IKelvixMeasurement*>(this)->QueryFIFOConfiguration(&f.reportCjc, &f.reportTimestamp,
                                                                                &f.units, &f.blocking);
    if (FAILED(hr)) return hr;
    // Flags widen with their sign: VARIANT_TRUE becomes -1 as a LONG, and GetFifoFieldAs casts it
    // back to the same VARIANT_BOOL.
    switch (field) {
        case FifoField::ReportCjc: *value = f.reportCjc; break;
        case FifoField::ReportTimestamp: *value = f.reportTimestamp; break;
        case FifoField::TemperatureUnits: *value = f.units; break;
        case FifoField::Blocking: *value = f.blocking; break;
    }
    return hr;
}

// Reads all four fields, changes one and writes all four back, because the library sets them in
// one call. With CJC on and blocking off, putting Blocking to VARIANT_TRUE writes CJC on again
// along with the new blocking.
HRESULT CMeasurementArea::PutFifoField(FifoField field, LONG value) noexcept {
    auto* m = static_cast<IKelvixMeasurement*>(this);
    FifoFields f;
    HRESULT hr = m->QueryFIFOConfiguration(&f.reportCjc, &f.reportTimestamp, &f.units, &f.blocking);
    if (FAILED(hr)) return hr;
    // Flags compare as the 16-bit values they are, so 1 differs from VARIANT_TRUE.
    auto flag = [](LONG v) { return static_cast<VARIANT_BOOL>(v); };
    switch (field) {
        case FifoField::ReportCjc:
            // An equal value ends here with the query's success and no write. Putting 1 while the
            // field reads -1 counts as a change, and the write then sends the same flag, 1.
            if (f.reportCjc == flag(value)) return hr;
            f.reportCjc = flag(value);
            break;
        case FifoField::ReportTimestamp:
            if (f.reportTimestamp == flag(value)) return hr;
            f.reportTimestamp = flag(value);
            break;
        case FifoField::TemperatureUnits:
            // Compared as a full number, so an invalid unit always differs from the stored one and
            // goes on to ConfigureFIFOConfiguration, which rejects it under its own method name.
            if (f.units == value) return hr;
            f.units = static_cast<KelvixTemperatureUnitsEnum>(value);
            break;
        case FifoField::Blocking:
            if (f.blocking == flag(value)) return hr;
            f.blocking = flag(value);
            break;
    }
    // The configure method also updates the known CJC state, so this function must not set it
    // itself.
    return m->ConfigureFIFOConfiguration(f.reportCjc, f.reportTimestamp, f.units, f.blocking);
}

HRESULT CMeasurementArea::IKelvixMeasurement_get_ReportCJC(VARIANT_BOOL* val) {
    return GetFifoFieldAs(FifoField::ReportCjc, val);
}
HRESULT CMeasurementArea::IKelvixMeasurement_put_ReportCJC(VARIANT_BOOL val) {
    return PutFifoField(FifoField::ReportCjc, val);
}

HRESULT CMeasurementArea::IKelvixMeasurement_get_ReportTimestamps(VARIANT_BOOL* val) {
    return GetFifoFieldAs(FifoField::ReportTimestamp, val);
}
HRESULT CMeasurementArea::IKelvixMeasurement_put_ReportTimestamps(VARIANT_BOOL val) {
    return PutFifoField(FifoField::ReportTimestamp, val);
}

HRESULT CMeasurementArea::IKelvixMeasurement_get_TemperatureUnits(KelvixTemperatureUnitsEnum* val) {
    return GetFifoFieldAs(FifoField::TemperatureUnits, val);
}
HRESULT CMeasurementArea::IKelvixMeasurement_put_TemperatureUnits(KelvixTemperatureUnitsEnum val) {
    return PutFifoField(FifoField::TemperatureUnits, val);
}

HRESULT CMeasurementArea::IKelvixMeasurement_get_Blocking(VARIANT_BOOL* val) {
    return GetFifoFieldAs(FifoField::Blocking, val);
}
HRESULT CMeasurementArea::IKelvixMeasurement_put_Blocking(VARIANT_BOOL val) {
    return PutFifoField(FifoField::Blocking, val);
}

}  // namespace kvx
