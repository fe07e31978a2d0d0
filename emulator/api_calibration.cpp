// Self-calibration, calibration files, failed and known-bad channels.
#include <algorithm>
#include <bitset>

#include "call_entry.h"

using namespace kvx::emu;

namespace {

// A self-calibration may start: nothing else busy, warmed up, forced or
// confirmed by asking again right after a warm-up refusal.
ViStatus StartSelfCal(Instrument& in, Session& s, bool force, Nanos now) {
  // The busy checks come before the warm-up test, so force cannot override them and a busy refusal
  // does not set the pending flag.
  if (in.selfcal.running()) return KVXHW_ERROR_SELFCAL_RUNNING;
  if (in.selftest.running()) return KVXHW_ERROR_SELF_TEST_RUNNING;
  if (in.Acquiring()) return KVXHW_ERROR_ACQUISITION_ACTIVE;
  // An uptime of exactly kWarmUp already counts as warm. The refusal sets selfcal_confirm_pending,
  // while the test reads selfcal_confirmed, so asking again succeeds only once the session has
  // turned the one into the other. Both flags belong to the session, so one client's refusal does
  // not confirm another's request.
  if (now - in.props.power_on < Instrument::kWarmUp && !force && !s.selfcal_confirmed) {
    s.selfcal_confirm_pending = true;
    return KVXHW_ERROR_SELFCAL_WARMUP;
  }
  return in.selfcal.Start(now, in.props.selfcal_duration);
}

// Lists the members of a channel set in ascending order. The set argument picks the bitset out of
// the instrument, which lets the failed and the known-bad channels share this code.
template <class F>
ViStatus ChannelSet(ViSession vi, const char* function, ViInt32 channels[51], ViInt32* count, F set) {
  return Call(vi, function, Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(channels, count)) return st;
    const std::bitset<KVXHW_CHANNEL_COUNT>& bits = set(in);
    // n is both the write position and the final count. With bits 3 and 7 set, channels[0] becomes
    // 3, channels[1] becomes 7 and count 2; for an empty set only count is written.
    ViInt32 n = 0;
    for (int ch = 0; ch < KVXHW_CHANNEL_COUNT; ++ch) {
      if (bits[ch]) channels[n++] = ch;
    }
    *count = n;
    return KVXHW_SUCCESS;
  });
}

// Sets or clears the known-bad mark for a list of channels. Marking also takes the channels out of
// the scan list, which keeps the rule that kvxhw_set_scanlist enforces: no known-bad channel is
// scanned.
ViStatus Mark(ViSession vi, const char* function, const ViInt32 channels[], ViInt32 count, bool bad) {
  ArgWriter args;
  args.Ints(channels, std::max<ViInt32>(count, 0)).Int(count);
  return Call(vi, function, Access::kWrite, args, [&](Instrument& in, Session&, auto&) {
    if (count > KVXHW_CHANNEL_TABLE_SIZE) return KVXHW_ERROR_INVALID_COUNT;
    // Has to precede the loop, which indexes known_bad with these numbers. Since all checks come
    // first, a refused call marks nothing.
    if (ViStatus st = ChannelBank::CheckChannelList(channels, count)) return st;
    if (in.Acquiring()) return KVXHW_ERROR_ACQUISITION_ACTIVE;
    // A channel given twice does no harm here, as the same bit is just written again.
    for (ViInt32 i = 0; i < count; ++i) in.known_bad[channels[i]] = bad;
    if (bad) {
      // Comparing the sizes shows whether a scanned channel was hit. With scan list 1, 4, 6,
      // marking 4 leaves 1, 6 and reports a layout change; marking 9 leaves both the list and the
      // layout alone.
      size_t before = in.scanlist.size();
      std::erase_if(in.scanlist, [&](int ch) { return in.known_bad[ch]; });
      if (in.scanlist.size() != before) in.LayoutChanged();
    }
    return KVXHW_SUCCESS;
  });
}

}  // namespace

// The duration is optional: a null pointer is accepted, and the value is written only when the
// calibration really started. Force is fixed to false, so a cold instrument needs a confirmed
// session.
ViStatus kvxhw_self_cal_init(ViSession vi, ViInt32* duration_seconds) {
  return Call(vi, "kvxhw_self_cal_init", Access::kWrite, ArgWriter(), [&](Instrument& in, Session& s, auto&) {
    ViStatus st = StartSelfCal(in, s, false, in.Now());
    if (st == KVXHW_SUCCESS && duration_seconds != nullptr) {
      *duration_seconds = static_cast<ViInt32>(in.props.selfcal_duration / kNanosPerSecond);
    }
    return st;
  });
}

// Variant with a force flag, passed by pointer. Here both pointers are required, unlike the
// duration in kvxhw_self_cal_init.
ViStatus kvxhw_self_cal_init_ex(ViSession vi, ViInt32* force, ViInt32* uptime_minutes) {
  ArgWriter args;
  // The arguments are recorded before the call body runs its null check, so force must not be
  // dereferenced blindly at this point. The refusal itself comes from NeedAll below.
  if (force == nullptr) {
    args.Text(nullptr);
  } else {
    args.Int(*force);
  }
  return Call(vi, "kvxhw_self_cal_init_ex", Access::kWrite, args, [&](Instrument& in, Session& s, auto&) {
    if (ViStatus st = NeedAll(force, uptime_minutes)) return st;
    // One reading of the clock serves both the reported uptime and the warm-up decision, so the
    // two cannot disagree. The uptime is written before the start is tried and reaches the caller
    // even on a refusal; it is cut to whole minutes, so 150 seconds give 2.
    Nanos now = in.Now();
    *uptime_minutes = static_cast<ViInt32>((now - in.props.power_on) / (60 * kNanosPerSecond));
    return StartSelfCal(in, s, *force != 0, now);
  });
}

// Progress is worked out from the current time at each query.
ViStatus kvxhw_self_cal_get_status(ViSession vi, ViInt32* percent_complete) {
  return GetOne(vi, "kvxhw_self_cal_get_status", percent_complete, [](Instrument& in) { return in.selfcal.Percent(in.Now()); });
}

ViStatus kvxhw_self_cal_clear(ViSession vi) {
  return Change(vi, "kvxhw_self_cal_clear", ArgWriter(), [](Instrument& in) { return in.selfcal.ClearCurrent(); });
}
ViStatus kvxhw_self_cal_clear_stored(ViSession vi) {
  return Change(vi, "kvxhw_self_cal_clear_stored", ArgWriter(), [](Instrument& in) { return in.selfcal.ClearStored(); });
}
ViStatus kvxhw_self_cal_load(ViSession vi) {
  return Change(vi, "kvxhw_self_cal_load", ArgWriter(), [](Instrument& in) { return in.selfcal.Load(); });
}
ViStatus kvxhw_self_cal_store(ViSession vi) {
  return Change(vi, "kvxhw_self_cal_store", ArgWriter(), [](Instrument& in) { return in.selfcal.Store(); });
}

ViStatus kvxhw_self_cal_is_stored(ViSession vi, ViBoolean* stored) {
  return GetOne(vi, "kvxhw_self_cal_is_stored", stored, [](Instrument& in) { return Flag(in.selfcal.stored()); });
}

ViStatus kvxhw_get_calibration_running(ViSession vi, ViBoolean* running) {
  return GetOne(vi, "kvxhw_get_calibration_running", running, [](Instrument& in) { return Flag(in.selfcal.running()); });
}

ViStatus kvxhw_get_calibration_file(ViSession vi, ViInt32 file_type, ViInt32 size, ViChar text[]) {
  return Call(vi, "kvxhw_get_calibration_file", Access::kRead, ArgWriter().Int(file_type).Int(size),
              [&](Instrument& in, Session&, auto&) {
                std::string file;
                // On an error the caller's text buffer is not touched, as CopyText runs only once
                // the file has been produced.
                if (ViStatus st = in.selfcal.File(file_type, in.props.model, in.props.serial, &file)) return st;
                return CopyText(file, size, text);
              });
}

// The explicit reference return type of the lambda matters: without it the return type would be
// deduced as a plain bitset and the set copied.
ViStatus kvxhw_get_selfcal_failed_channels(ViSession vi, ViInt32 channels[51], ViInt32* count) {
  return ChannelSet(vi, "kvxhw_get_selfcal_failed_channels", channels, count,
                    [](Instrument& in) -> const std::bitset<KVXHW_CHANNEL_COUNT>& { return in.selfcal.failed(); });
}

// This set is separate from the self-calibration failures. Nothing in these calls moves a failed
// channel into it; the client does that by marking.
ViStatus kvxhw_get_known_bad_channels(ViSession vi, ViInt32 channels[51], ViInt32* count) {
  return ChannelSet(vi, "kvxhw_get_known_bad_channels", channels, count,
                    [](Instrument& in) -> const std::bitset<KVXHW_CHANNEL_COUNT>& { return in.known_bad; });
}

ViStatus kvxhw_mark_channels_as_known_bad(ViSession vi, const ViInt32 channels[], ViInt32 count) {
  return Mark(vi, "kvxhw_mark_channels_as_known_bad", channels, count, true);
}

// Lifts the mark only. Channels that marking removed from the scan list do not come back by
// themselves; the client has to set the list again.
ViStatus kvxhw_unmark_channels_as_known_bad(ViSession vi, const ViInt32 channels[], ViInt32 count) {
  return Mark(vi, "kvxhw_unmark_channels_as_known_bad", channels, count, false);
}
