/*
 * Holds a layer's sources as a flag and a detection per line, converts a bus to and from the
 * instrument's four masks, and keeps a cached copy of the whole layer. CSourcesState splits a flat
 * source index into a bus and a line and passes the access on to that bus. The cache turns valid
 * only through Store or Merge; until then its single-field setters do nothing.
 */
#include "driver/sources_state.h"

namespace kvx {

// ---- CBusSourceState ------------------------------------------------------------

bool CBusSourceState::Enabled(int line) const noexcept { return Valid(line) && entries_[line].enabled; }

std::int32_t CBusSourceState::Detection(int line) const noexcept { return Valid(line) ? entries_[line].detection : 0; }

void CBusSourceState::SetEnabled(int line, bool enabled) noexcept {
    if (Valid(line)) entries_[line].enabled = enabled;
}

void CBusSourceState::SetDetection(int line, std::int32_t detection) noexcept {
    if (Valid(line)) entries_[line].detection = detection;
}

DetectionMasks CBusSourceState::Pack() const noexcept {
    DetectionMasks masks{};
    for (int i = 0; i < kLines; ++i) {
        if (!entries_[i].enabled) continue;
        std::int32_t d = entries_[i].detection;
        int which = d == 0 ? KVXHW_MASK_RISE : d == 1 ? KVXHW_MASK_FALL : d == 2 ? KVXHW_MASK_HIGH : KVXHW_MASK_LOW;
        masks[which] = static_cast<ViUInt16>(masks[which] | (1u << i));
    }
    return masks;
}

void CBusSourceState::Unpack(const DetectionMasks& masks) noexcept {
    for (int i = 0; i < kLines; ++i) {
        auto bit = [&](int which) { return (masks[which] >> i) & 1u; };
        Entry& e = entries_[i];
        // Overlapping bits settle on one detection: rise and high both set for a line give 0, and
        // a later Pack then writes the rise bit alone.
        if (bit(KVXHW_MASK_RISE) || bit(KVXHW_MASK_FALL)) {
            e.enabled = true;
            e.detection = bit(KVXHW_MASK_RISE) ? 0 : 1;
        } else if (bit(KVXHW_MASK_HIGH)) {
            e.enabled = true;
            e.detection = 2;
        } else if (bit(KVXHW_MASK_LOW)) {
            e.enabled = true;
            e.detection = 3;
        } else {
            e.enabled = false;
        }
    }
}

int CBusSourceState::EnabledCount() const noexcept {
    int n = 0;
    for (const Entry& e : entries_) n += e.enabled ? 1 : 0;
    return n;
}

// ---- CSourcesState ----------------------------------------------------------------

const CBusSourceState* CSourcesState::BusOf(int source, int* line) const noexcept {
    if (source < 0 || source >= kSourceCount) return nullptr;
    *line = source % CBusSourceState::kLines;
    switch (source / CBusSourceState::kLines) {
        case 0: return &triggerBus;
        case 1: return &lanEvents;
        default: return &digitalIO;
    }
}

CBusSourceState* CSourcesState::BusOf(int source, int* line) noexcept {
    return const_cast<CBusSourceState*>(static_cast<const CSourcesState*>(this)->BusOf(source, line));
}

bool CSourcesState::Enabled(int source) const noexcept {
    int line = 0;
    const CBusSourceState* bus = BusOf(source, &line);
    return bus != nullptr && bus->Enabled(line);
}

std::int32_t CSourcesState::Detection(int source) const noexcept {
    int line = 0;
    const CBusSourceState* bus = BusOf(source, &line);
    return bus != nullptr ? bus->Detection(line) : 0;
}

void CSourcesState::SetEnabled(int source, bool enabled) noexcept {
    int line = 0;
    if (CBusSourceState* bus = BusOf(source, &line)) bus->SetEnabled(line, enabled);
}

void CSourcesState::SetDetection(int source, std::int32_t detection) noexcept {
    int line = 0;
    if (CBusSourceState* bus = BusOf(source, &line)) bus->SetDetection(line, detection);
}

void CSourcesState::DisableAll() noexcept {
    for (int s = 0; s < kSourceCount; ++s) SetEnabled(s, false);
}

int CSourcesState::ActiveEventCount() const noexcept {
    return triggerBus.EnabledCount() + lanEvents.EnabledCount() + digitalIO.EnabledCount() + (alarmEnabled ? 1 : 0) +
           (immediate ? 1 : 0);
}

// Expects the switched flag to be updated already, since the count includes it: after the last
// enabled source goes off, the count must be 0 for immediate to be set.
void CSourcesState::ImmediateAfterSwitch(bool on) noexcept {
    if (on)
        immediate = false;
    else if (ActiveEventCount() == 0)
        immediate = true;
}

// ---- CSourcesStateCache -------------------------------------------------------------

bool CSourcesStateCache::Load(CSourcesState& out) const noexcept {
    if (!valid_) return false;
    out = state_;
    return true;
}

void CSourcesStateCache::Store(const CSourcesState& state) noexcept {
    state_ = state;
    valid_ = true;
}

// Works on an invalid cache too: Invalidate drops only valid_, so the detections held before it
// still stand for sources that are now disabled.
void CSourcesStateCache::Merge(const CSourcesState& state) noexcept {
    for (int s = 0; s < CSourcesState::kSourceCount; ++s) {
        bool enabled = state.Enabled(s);
        state_.SetEnabled(s, enabled);
        if (enabled) state_.SetDetection(s, state.Detection(s));
    }
    state_.alarmEnabled = state.alarmEnabled;
    state_.immediate = state.immediate;
    state_.timerSource = state.timerSource;
    valid_ = true;
}

// Guarded, like the setters below, so that a lone field is not written into a record whose other
// fields are unknown; the next Store or Merge brings the whole layer.
void CSourcesStateCache::SetEnabled(int source, bool enabled) noexcept {
    if (valid_) state_.SetEnabled(source, enabled);
}

void CSourcesStateCache::SetDetection(int source, std::int32_t detection) noexcept {
    if (valid_) state_.SetDetection(source, detection);
}

void CSourcesStateCache::SetAlarmEnabled(bool on) noexcept {
    if (valid_) state_.alarmEnabled = on;
}

void CSourcesStateCache::SetImmediate(bool on) noexcept {
    if (valid_) state_.immediate = on;
}

void CSourcesStateCache::SetTimerSource(bool on) noexcept {
    if (valid_) state_.timerSource = on;
}

}  // namespace kvx
