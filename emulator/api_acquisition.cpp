// Scan list, FIFO configuration and reads, acquisition control.
#include <algorithm>
#include <bitset>

#include "call_entry.h"

using namespace kvx::emu;

namespace {

// Shared path of the four FIFO reads. The request struct already carries the caller's buffers, so
// this function only records the sizes and the time limit and passes the struct to
// Instrument::Read. Unlike the other calls here, which ignore the lock, it hands the lock on by
// reference, which lets Read release and retake it.
ViStatus ReadCall(ViSession vi, const char* function, const ReadRequest& r) {
  ArgWriter args;
  args.Int(r.scans).Int(r.readings_size);
  // The CJC size is recorded only for the Ex variants, because the plain calls have no such
  // parameter and carry a filler 0 in the request.
  if (r.with_cjc) args.Int(r.cjc_size);
  args.Int(r.max_time_seconds);
  return Call(vi, function, Access::kWrite, args,
              [&](Instrument& in, Session&, std::unique_lock<std::mutex>& lock) { return in.Read(lock, r); });
}

// Wrapper for the control calls without arguments. It reads the clock inside the call and gives
// act that one time stamp, so every step of an action works with the same moment.
template <class F>
ViStatus Control(ViSession vi, const char* function, F act) {
  return Change(vi, function, ArgWriter(), [&](Instrument& in) { return act(in, in.Now()); });
}

}  // namespace

ViStatus kvxhw_get_scanlist(ViSession vi, ViInt32 channels[51], ViInt32* count) {
  return Call(vi, "kvxhw_get_scanlist", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    // Both pointers are checked before the first write, so a refused call leaves the caller's
    // buffers as they were.
    if (ViStatus st = NeedAll(channels, count)) return st;
    // Only as many entries as the list holds are written. The rest of the caller's array keeps its
    // old contents, so count must be used to tell which entries are valid.
    std::copy(in.scanlist.begin(), in.scanlist.end(), channels);
    *count = static_cast<ViInt32>(in.scanlist.size());
    return KVXHW_SUCCESS;
  });
}

// Replaces the scan list as a whole or not at all: every check comes before the old list is
// cleared. The order of the checks decides which error a caller sees when several apply.
ViStatus kvxhw_set_scanlist(ViSession vi, const ViInt32 channels[], ViInt32 count) {
  ArgWriter args;
  // A negative count is recorded as an empty list followed by the real number, so the argument
  // record is built before the count has been judged.
  args.Ints(channels, std::max<ViInt32>(count, 0)).Int(count);
  return Call(vi, "kvxhw_set_scanlist", Access::kWrite, args, [&](Instrument& in, Session&, auto&) {
    if (in.Acquiring()) return KVXHW_ERROR_ACQUISITION_ACTIVE;
    // Zero is tested ahead of the range check to give an empty list its own error code.
    if (count == 0) return KVXHW_ERROR_SCANLIST_EMPTY;
    if (count < 0 || count > KVXHW_CHANNEL_COUNT) return KVXHW_ERROR_INVALID_COUNT;
    // This must come before the loop below, which uses the channel numbers as bitset indexes, and
    // operator[] does no range check.
    if (ViStatus st = ChannelBank::CheckChannelList(channels, count)) return st;
    std::bitset<KVXHW_CHANNEL_COUNT> members;
    for (ViInt32 i = 0; i < count; ++i) {
      // The bit is set only after this test, so the second appearance of a channel is the one that
      // is refused: with 4, 7, 4 the loop stops at the third entry.
      if (members[channels[i]]) return KVXHW_ERROR_SCANLIST_DUPLICATE;
      if (in.known_bad[channels[i]]) return KVXHW_ERROR_SCANLIST_KNOWN_BAD;
      members[channels[i]] = true;
    }
    in.scanlist.clear();
    // Rebuilding from the bitset puts the channels in ascending order, whatever order the caller
    // used: 9, 2, 5 is stored as 2, 5, 9.
    for (int ch = 0; ch < KVXHW_CHANNEL_COUNT; ++ch) {
      if (members[ch]) in.scanlist.push_back(ch);
    }
    // Called even when the new list equals the old one, whereas kvxhw_set_fifo_config first checks
    // for a real change.
    in.LayoutChanged();
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_fifo_config(ViSession vi, ViBoolean* report_cjc, ViBoolean* report_timestamp, ViBoolean* celsius,
                               ViBoolean* blocking) {
  return Call(vi, "kvxhw_get_fifo_config", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(report_cjc, report_timestamp, celsius, blocking)) return st;
    *report_cjc = Flag(in.fifo_cfg.cjc);
    *report_timestamp = Flag(in.fifo_cfg.timestamp);
    *celsius = Flag(in.fifo_cfg.celsius);
    *blocking = Flag(in.fifo_cfg.blocking);
    return KVXHW_SUCCESS;
  });
}

// Refused during an acquisition, since the format decides how scans are stored. Any nonzero
// ViBoolean counts as true.
ViStatus kvxhw_set_fifo_config(ViSession vi, ViBoolean report_cjc, ViBoolean report_timestamp, ViBoolean celsius,
                               ViBoolean blocking) {
  ArgWriter args;
  args.Int(report_cjc).Int(report_timestamp).Int(celsius).Int(blocking);
  return Call(vi, "kvxhw_set_fifo_config", Access::kWrite, args, [&](Instrument& in, Session&, auto&) {
    if (in.Acquiring()) return KVXHW_ERROR_ACQUISITION_ACTIVE;
    // The initializers are positional and must follow the field order of FifoConfig. All four are
    // bool, so a swapped pair would still compile.
    FifoConfig cfg{report_cjc != 0, report_timestamp != 0, celsius != 0, blocking != 0};
    FifoConfig& cur = in.fifo_cfg;
    // The comparison has to happen before cur is overwritten, because cur is a reference to the
    // live configuration. A field added to FifoConfig must be added here too, or changing it would
    // go unnoticed.
    bool changed = cfg.cjc != cur.cjc || cfg.timestamp != cur.timestamp || cfg.celsius != cur.celsius ||
                   cfg.blocking != cur.blocking;
    cur = cfg;
    // Scans already taken were stored in the old format.
    if (changed) in.LayoutChanged();
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_fifo_count(ViSession vi, ViInt32* scans) {
  return GetOne(vi, "kvxhw_get_fifo_count", scans, [](Instrument& in) { return in.fifo.count(); });
}

// Allowed while an acquisition runs. The memory is cleared first and FifoFreed is told afterwards,
// so that it acts on an instrument whose FIFO is already empty.
ViStatus kvxhw_reset_fifo(ViSession vi) {
  return Control(vi, "kvxhw_reset_fifo", [](Instrument& in, Nanos now) {
    in.fifo.Clear();
    in.FifoFreed(now);
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_read_fifo(ViSession vi, ViInt32 scans, ViReal64 seconds[], ViReal64 fractions[], ViInt32* scans_read,
                         ViInt32 readings_size, ViReal64 readings[], ViInt32* readings_read, ViInt32 max_time_seconds) {
  // Positional as well: false, 0 and two null pointers stand for a read without CJC values, and
  // the last false for a read without the OTD variant.
  ReadRequest r{scans, seconds, fractions, scans_read, readings_size, readings, readings_read, false, 0, nullptr, nullptr,
                max_time_seconds, false};
  return ReadCall(vi, "kvxhw_read_fifo", r);
}

ViStatus kvxhw_read_fifoEx(ViSession vi, ViInt32 scans, ViReal64 seconds[], ViReal64 fractions[], ViInt32* scans_read,
                           ViInt32 readings_size, ViReal64 readings[], ViInt32* readings_read, ViInt32 cjc_size,
                           ViReal64 cjc[], ViInt32* cjc_read, ViInt32 max_time_seconds) {
  ReadRequest r{scans, seconds, fractions, scans_read, readings_size, readings, readings_read, true, cjc_size, cjc, cjc_read,
                max_time_seconds, false};
  return ReadCall(vi, "kvxhw_read_fifoEx", r);
}

ViStatus kvxhw_read_fifo_otd(ViSession vi, ViInt32 scans, ViReal64 seconds[], ViReal64 fractions[], ViInt32* scans_read,
                             ViInt32 readings_size, ViReal64 readings[], ViInt32* readings_read,
                             ViInt32 max_time_seconds) {
  // Differs from kvxhw_read_fifo only in the final true and in the recorded function name.
  ReadRequest r{scans, seconds, fractions, scans_read, readings_size, readings, readings_read, false, 0, nullptr, nullptr,
                max_time_seconds, true};
  return ReadCall(vi, "kvxhw_read_fifo_otd", r);
}

ViStatus kvxhw_read_fifo_otdEx(ViSession vi, ViInt32 scans, ViReal64 seconds[], ViReal64 fractions[],
                               ViInt32* scans_read, ViInt32 readings_size, ViReal64 readings[], ViInt32* readings_read,
                               ViInt32 cjc_size, ViReal64 cjc[], ViInt32* cjc_read, ViInt32 max_time_seconds) {
  ReadRequest r{scans, seconds, fractions, scans_read, readings_size, readings, readings_read, true, cjc_size, cjc, cjc_read,
                max_time_seconds, true};
  return ReadCall(vi, "kvxhw_read_fifo_otdEx", r);
}

// Starts an acquisition only when nothing else is busy. StartSelfCal makes the matching check the
// other way round, so an acquisition and a self-calibration keep each other out.
ViStatus kvxhw_init_imm(ViSession vi) {
  return Control(vi, "kvxhw_init_imm", [](Instrument& in, Nanos now) {
    if (in.Acquiring()) return KVXHW_ERROR_ACQUISITION_ACTIVE;
    if (in.selfcal.running()) return KVXHW_ERROR_SELFCAL_RUNNING;
    if (in.selftest.running()) return KVXHW_ERROR_SELF_TEST_RUNNING;
    // The list can be empty even after a successful kvxhw_set_scanlist, because marking channels
    // as known bad removes them from it.
    if (in.scanlist.empty()) return KVXHW_ERROR_SCANLIST_EMPTY;
    in.Initiate(now);
    return KVXHW_SUCCESS;
  });
}

// Needs no running acquisition: no state is checked here and the result is success either way. The
// time stamp from Control is not used.
ViStatus kvxhw_abort(ViSession vi) {
  return Control(vi, "kvxhw_abort", [](Instrument& in, Nanos) {
    in.model.Abort();
    return KVXHW_SUCCESS;
  });
}

// Passes the event to the trigger model with its time. The status says only that the call was
// delivered, not that the model was waiting for it.
ViStatus kvxhw_soft_arm(ViSession vi) {
  return Control(vi, "kvxhw_soft_arm", [](Instrument& in, Nanos now) {
    in.model.SoftArm(now);
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_soft_trigger(ViSession vi) {
  return Control(vi, "kvxhw_soft_trigger", [](Instrument& in, Nanos now) {
    in.model.SoftTrigger(now);
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_init_cont(ViSession vi, ViBoolean* continuous) {
  return GetOne(vi, "kvxhw_get_init_cont", continuous, [](Instrument& in) { return Flag(in.model.cfg.init_cont); });
}

// No check for a running acquisition is made here, so the setting can be changed in the middle of
// one.
ViStatus kvxhw_set_init_cont(ViSession vi, ViBoolean continuous) {
  return Change(vi, "kvxhw_set_init_cont", ArgWriter().Int(continuous), [&](Instrument& in) {
                in.model.cfg.init_cont = continuous != 0;
                return KVXHW_SUCCESS;
              });
}
