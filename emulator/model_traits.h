// What the instrument's model decides: channel types, and which optional
// features (self test, shield grounding) exist.
#pragma once

#include <string>

namespace kvx::emu {

struct ModelTraits {
  bool voltage_channels_24_to_47 = false;  // QN models
  bool has_self_test = false;
  bool has_shield_ground = false;          // QN models
};

// Model names are matched exactly; an unknown name behaves like a QM model
// without the optional features.
ModelTraits TraitsOf(const std::string& model);

// KVXHW_CHANNEL_TYPE_* of a channel index 0 to 47.
int ChannelTypeOf(const ModelTraits& traits, int channel);

}  // namespace kvx::emu
