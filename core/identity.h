#pragma once
// The driver's identity block and the supported-models table: constant for
// the life of the process.

#include <string_view>

namespace kvx {

inline constexpr std::string_view kSoftwareModuleName = "kvx";
inline constexpr std::string_view kIdentifier = "Kelvix";
inline constexpr std::string_view kVendor = "Orvane Instruments Corporation";
inline constexpr std::string_view kRevision = "2.0.3.0";
inline constexpr std::string_view kDescription =
    "IVI-COM Driver for the Orvane Instruments QM and QN Series Thermocouple/Voltage Instruments"
    " [Compiled for 64-bit.]";
inline constexpr std::string_view kGroupCapabilities = "";
inline constexpr long kSpecificationMajorVersion = 0;
inline constexpr long kSpecificationMinorVersion = 0;
inline constexpr std::string_view kSupportedInstrumentModels = "QM-1,QM-2,QM-3,QM-4,QM-5,QM-6,QM-7,QN-1,QN-2,QM-8";
inline constexpr std::string_view kDefaultModel = "QM-1";
// What the identity hook reports for a live instrument before and beside its answers.
inline constexpr std::string_view kLiveManufacturer = "Dalmark Technology, Inc.";
inline constexpr std::string_view kLiveModelPlaceholder = "Kelvix";
inline constexpr std::string_view kSimulatedFirmwareRevision = "0.0.0.0";

// The family of a supported model (exact, case-sensitive match of the whole
// text), or null for a model the driver does not know.
const char* FindModelFamily(std::string_view model) noexcept;

}  // namespace kvx
