#pragma once
// The source configuration of one arm or trigger layer as the driver models
// it: per bus (trigger bus, LAN events, digital I/O) eight lines with an
// enabled flag and a detection style, plus the alarm-enable, immediate and
// timer flags. The instrument exchanges a layer as one record of three
// detection-mask sets, so the record is read and written whole; the cache
// keeps the last known record per layer so that single-field reads need no
// instrument traffic.

#include <array>
#include <cstdint>

#include "kvxhw.h"

namespace kvx {

// The two layers an acquisition passes: arm first, then trigger.
enum class SourceLayer { Arm, Trigger };

// Four 16-bit masks of one bus as the library takes them: rise, fall, high, low.
using DetectionMasks = std::array<ViUInt16, 4>;

class CBusSourceState {
public:
    static constexpr int kLines = 8;

    CBusSourceState() = default;
    CBusSourceState(const CBusSourceState&) = default;
    CBusSourceState& operator=(const CBusSourceState&) = default;
    virtual ~CBusSourceState() = default;

    // A line outside 0..7 reads as disabled with detection 0; writes to it are ignored.
    bool Enabled(int line) const noexcept;
    std::int32_t Detection(int line) const noexcept;
    void SetEnabled(int line, bool enabled) noexcept;
    void SetDetection(int line, std::int32_t detection) noexcept;

    // Enabled lines set their bit in the mask of their detection; any
    // detection above High counts as Low. Disabled lines set no bit.
    DetectionMasks Pack() const noexcept;
    // A line with a bit set becomes enabled with that detection (rise wins
    // over fall, both over high, high over low); a line with no bit becomes
    // disabled and keeps its detection.
    void Unpack(const DetectionMasks& masks) noexcept;

    int EnabledCount() const noexcept;

private:
    struct Entry {
        bool enabled = false;
        std::int32_t detection = 0;
    };
    static bool Valid(int line) noexcept { return line >= 0 && line < kLines; }
    std::array<Entry, kLines> entries_{};
};

class CSourcesState {
public:
    // Source indexes: 0-7 trigger-bus lines, 8-15 LAN events, 16-23 digital I/O.
    static constexpr int kSourceCount = 24;

    CSourcesState() = default;
    CSourcesState(const CSourcesState&) = default;
    CSourcesState& operator=(const CSourcesState&) = default;
    virtual ~CSourcesState() = default;

    CBusSourceState digitalIO;
    CBusSourceState triggerBus;
    CBusSourceState lanEvents;
    bool alarmEnabled = false;
    bool immediate = false;
    bool timerSource = false;

    // An index above 23 (or below 0) addresses nothing.
    bool Enabled(int source) const noexcept;
    std::int32_t Detection(int source) const noexcept;
    void SetEnabled(int source, bool enabled) noexcept;
    void SetDetection(int source, std::int32_t detection) noexcept;

    // Clears every source's enabled flag; detections and flags stay.
    void DisableAll() noexcept;
    // Enabled sources, plus one each for alarmEnabled and immediate.
    int ActiveEventCount() const noexcept;
    // After one event (a source or the alarm) was switched on or off: on
    // clears immediate; off with nothing else active leaves the layer
    // immediate.
    void ImmediateAfterSwitch(bool on) noexcept;

private:
    const CBusSourceState* BusOf(int source, int* line) const noexcept;
    CBusSourceState* BusOf(int source, int* line) noexcept;
};

class CSourcesStateCache {
public:
    CSourcesStateCache() = default;
    CSourcesStateCache(const CSourcesStateCache&) = delete;
    CSourcesStateCache& operator=(const CSourcesStateCache&) = delete;
    virtual ~CSourcesStateCache() = default;

    bool Valid() const noexcept { return valid_; }
    // Copies the cached record out; false (and nothing copied) while invalid.
    bool Load(CSourcesState& out) const noexcept;
    // Takes every field, the detections of disabled sources included.
    void Store(const CSourcesState& state) noexcept;
    // Takes a record read from the instrument: a source the instrument
    // reports disabled keeps the detection the cache had, because the masks
    // carry no detection for it.
    void Merge(const CSourcesState& state) noexcept;
    void Invalidate() noexcept { valid_ = false; }

    // Single fields; the setters change nothing while the cache is invalid.
    const CSourcesState& State() const noexcept { return state_; }
    void SetEnabled(int source, bool enabled) noexcept;
    void SetDetection(int source, std::int32_t detection) noexcept;
    void SetAlarmEnabled(bool on) noexcept;
    void SetImmediate(bool on) noexcept;
    void SetTimerSource(bool on) noexcept;

private:
    CSourcesState state_;
    bool valid_ = false;
};

}  // namespace kvx
