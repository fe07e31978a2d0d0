// Acquisition control: initiate, software arm and trigger, abort, clearing
// the FIFO, its scan count and the continuous-initiate mode. The control
// methods do nothing while simulating; the two properties are then served by
// the entry frame's simulated values and never get here.
#include "driver/measurement_area.h"

namespace kvx {
namespace {

HRESULT Control(CMeasurementArea& k, ViStatus (*call)(ViSession)) noexcept {
    if (k.Options().simulate) return S_OK;
    return k.ConvertStatus(call(k.SessionHandle()));
}

}  // namespace

HRESULT CMeasurementArea::IKelvixMeasurement_Initiate() { return Control(*this, &kvxhw_init_imm); }
HRESULT CMeasurementArea::IKelvixMeasurement_SoftwareArm() { return Control(*this, &kvxhw_soft_arm); }
HRESULT CMeasurementArea::IKelvixMeasurement_SoftwareTrigger() { return Control(*this, &kvxhw_soft_trigger); }
HRESULT CMeasurementArea::IKelvixMeasurement_Abort() { return Control(*this, &kvxhw_abort); }
HRESULT CMeasurementArea::IKelvixMeasurement_Clear() { return Control(*this, &kvxhw_reset_fifo); }

HRESULT CMeasurementArea::IKelvixMeasurement_get_ScanCount(LONG* val) {
    ViInt32 scans = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_fifo_count(SessionHandle(), &scans));
    if (SUCCEEDED(hr)) *val = scans;
    return hr;
}

HRESULT CMeasurementArea::IKelvixMeasurement_get_ContinuousInitiate(VARIANT_BOOL* val) {
    ViBoolean on = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_init_cont(SessionHandle(), &on));
    if (SUCCEEDED(hr)) *val = on != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT CMeasurementArea::IKelvixMeasurement_put_ContinuousInitiate(VARIANT_BOOL val) {
    return ConvertStatus(kvxhw_set_init_cont(SessionHandle(), val != VARIANT_FALSE ? 1 : 0));
}

}  // namespace kvx
