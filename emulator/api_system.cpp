// System services: trigger/arm reset, host lock, LXI domain, fan, self test,
// shield grounding.
#include "call_entry.h"

using namespace kvx::emu;

// Runs as a write, so it is refused while another session holds the host lock; the configuration
// calls in this group follow the same rule.
ViStatus kvxhw_reset_trigger_arm(ViSession vi) {
  return Change(vi, "kvxhw_reset_trigger_arm", ArgWriter(), [&](Instrument& in) {
    in.ResetTriggerArm();
    return KVXHW_SUCCESS;
  });
}

// The lock calls judge the host lock themselves, so they run as reads.
ViStatus kvxhw_lock(ViSession vi) {
  return Call(vi, "kvxhw_lock", Access::kRead, ArgWriter(), [&](Instrument& in, Session& s, auto&) {
    // The owner may lock again and succeeds, but nothing is counted: after two locks a single
    // unlock frees the instrument.
    if (in.lock_owner != 0 && in.lock_owner != s.handle) return KVXHW_ERROR_LOCKED;
    in.lock_owner = s.handle;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_unlock(ViSession vi) {
  return Call(vi, "kvxhw_unlock", Access::kRead, ArgWriter(), [&](Instrument& in, Session& s, auto&) {
    // Owner 0 means unlocked, and BeginCall turns away handle 0, so unlocking a free instrument
    // also ends here with KVXHW_ERROR_NOT_LOCK_OWNER.
    if (in.lock_owner != s.handle) return KVXHW_ERROR_NOT_LOCK_OWNER;
    in.lock_owner = 0;
    return KVXHW_SUCCESS;
  });
}

// Frees the host lock whoever holds it, and succeeds when it is already free. The former owner is
// not told; its next unlock fails with KVXHW_ERROR_NOT_LOCK_OWNER.
ViStatus kvxhw_break_lock(ViSession vi) {
  return Call(vi, "kvxhw_break_lock", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    in.lock_owner = 0;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_check_lock(ViSession vi, ViBoolean* locked, ViBoolean* mine) {
  // Free gives false and false, held by this session true and true, held by another true and
  // false.
  return Call(vi, "kvxhw_check_lock", Access::kRead, ArgWriter(), [&](Instrument& in, Session& s, auto&) {
    if (ViStatus st = NeedAll(locked, mine)) return st;
    *locked = Flag(in.lock_owner != 0);
    *mine = Flag(in.lock_owner != 0 && in.lock_owner == s.handle);
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_lan_event_domain(ViSession vi, ViInt32* domain) {
  return GetOne(vi, "kvxhw_get_lan_event_domain", domain, [](Instrument& in) { return in.lxi.domain; });
}

ViStatus kvxhw_set_lan_event_domain(ViSession vi, ViInt32 domain) {
  return Change(vi, "kvxhw_set_lan_event_domain", ArgWriter().Int(domain), [&](Instrument& in) {
                if (domain < 0 || domain > 255) return KVXHW_ERROR_INVALID_DOMAIN;
                in.lxi.domain = domain;
                return KVXHW_SUCCESS;
              });
}

ViStatus kvxhw_get_fan_running(ViSession vi, ViBoolean* running) {
  return GetOne(vi, "kvxhw_get_fan_running", running, [](Instrument& in) { return Flag(in.props.fan_running); });
}

// Starts the timed self test and returns at once. Callers then poll kvxhw_get_self_test_running
// and fetch the outcome with kvxhw_get_self_test_result when it has ended. A running
// self-calibration or acquisition prevents the start.
ViStatus kvxhw_self_test_init(ViSession vi) {
  return Change(vi, "kvxhw_self_test_init", ArgWriter(), [&](Instrument& in) {
    if (!in.traits.has_self_test) return KVXHW_WARN_SELF_TEST_NOT_SUPPORTED;
    if (in.selfcal.running()) return KVXHW_ERROR_SELFCAL_RUNNING;
    if (in.Acquiring()) return KVXHW_ERROR_ACQUISITION_ACTIVE;
    // Start's own status is the result of the call, so a refusal by Start reaches the caller
    // unchanged.
    return in.selftest.Start(in.Now(), in.props.self_test_duration);
  });
}

ViStatus kvxhw_get_self_test_running(ViSession vi, ViBoolean* running, ViInt32* percent_complete) {
  return Call(vi, "kvxhw_get_self_test_running", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    // Support is judged before the pointers, so an instrument without a self test gives this
    // status even for null outputs, and the outputs are not written.
    if (!in.traits.has_self_test) return KVXHW_WARN_SELF_TEST_NOT_SUPPORTED;
    if (ViStatus st = NeedAll(running, percent_complete)) return st;
    *running = Flag(in.selftest.running());
    *percent_complete = in.selftest.Percent(in.Now());
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_self_test_result(ViSession vi, ViInt16* result, ViChar message[]) {
  return Call(vi, "kvxhw_get_self_test_result", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (!in.traits.has_self_test) return KVXHW_WARN_SELF_TEST_NOT_SUPPORTED;
    if (ViStatus st = NeedAll(result, message)) return st;
    // No result is handed out while the test still runs. BeginCall has synchronised the instrument
    // to the current time just before, so the state read here is up to date.
    if (in.selftest.running()) return KVXHW_ERROR_SELF_TEST_RUNNING;
    *result = in.selftest.result();
    // The call takes no size, so the caller's buffer must hold KVXHW_TEXT_BUFFER_SIZE bytes.
    return CopyText(in.selftest.message(), KVXHW_TEXT_BUFFER_SIZE, message);
  });
}

ViStatus kvxhw_get_shield_gnd_config(ViSession vi, ViInt32* config) {
  return Call(vi, "kvxhw_get_shield_gnd_config", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (!in.traits.has_shield_ground) return KVXHW_ERROR_NOT_SUPPORTED;
    if (ViStatus st = NeedAll(config)) return st;
    *config = in.shield_gnd;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_set_shield_gnd_config(ViSession vi, ViInt32 config) {
  return Change(vi, "kvxhw_set_shield_gnd_config", ArgWriter().Int(config), [&](Instrument& in) {
                if (!in.traits.has_shield_ground) return KVXHW_ERROR_NOT_SUPPORTED;
                // Valid settings are 0, 1 and 2; a refused value leaves the stored one unchanged.
                if (config < 0 || config > 2) return KVXHW_ERROR_INVALID_SHIELD_GND;
                in.shield_gnd = config;
                return KVXHW_SUCCESS;
              });
}
