#include "model_traits.h"

#include "kvxhw.h"

namespace kvx::emu {

ModelTraits TraitsOf(const std::string& model) {
  ModelTraits t;
  bool qn = model.rfind("QN-", 0) == 0;
  t.voltage_channels_24_to_47 = qn;
  t.has_shield_ground = qn;
  // The QM-1, QM-2, QM-3, QM-6 and QM-8 have no self-test hardware.
  t.has_self_test = qn || model == "QM-4" || model == "QM-5" || model == "QM-7";
  return t;
}

int ChannelTypeOf(const ModelTraits& traits, int channel) {
  if (channel < 0 || channel >= KVXHW_CHANNEL_COUNT) return KVXHW_CHANNEL_TYPE_NONE;
  if (traits.voltage_channels_24_to_47 && channel >= 24) return KVXHW_CHANNEL_TYPE_VOLTAGE;
  return KVXHW_CHANNEL_TYPE_TC;
}

}  // namespace kvx::emu
