// The driver object's conversion between the names and values of the type
// library's enumerations, both ways, and its two failures.
#include <gtest/gtest.h>

#include <string>

#include "support/com_session.h"

namespace kvx::test {
namespace {

// Checks the driver's name and value conversion against a hand-kept table of enumerators and
// against a short list of inputs that must fail. The fixture creates one driver object per test
// and reaches the converter through the CDriver pointer behind the COM interface. The object is
// not initialised first, so the conversions have to work before Initialize. The table drives the
// round trip in both directions; the failure test looks at the return code, the error text and the
// output variable together.
struct Member {
    const char* enumName;
    const char* name;
    std::int32_t value;
};

// Stringizing both arguments ties the expected text to the enumerator used for the value, so the
// two cannot drift apart. The # operator takes the spelling as written, without macro expansion.
#define KVX_MEMBER(Enum, Name) \
    { #Enum, #Name, static_cast < std::int32_t>(Name) }
// An enumerator added to the type library is tested only once it also has a row here.
const Member kMembers[] = {
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionVoltage),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionTypeJ),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionTypeK),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionTypeT),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionTypeE),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionTypeB),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionTypeS),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionTypeR),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionTypeN),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionUser0),
    KVX_MEMBER(KelvixEuConversionEnum, KelvixEuConversionUser1),
    KVX_MEMBER(KelvixFilterFrequencyEnum, KelvixFilterFrequency4Hz),
    KVX_MEMBER(KelvixFilterFrequencyEnum, KelvixFilterFrequency15Hz),
    KVX_MEMBER(KelvixFilterFrequencyEnum, KelvixFilterFrequency40Hz),
    KVX_MEMBER(KelvixFilterFrequencyEnum, KelvixFilterFrequency100Hz),
    KVX_MEMBER(KelvixFilterFrequencyEnum, KelvixFilterFrequency500Hz),
    KVX_MEMBER(KelvixFilterFrequencyEnum, KelvixFilterFrequency1kHz),
    KVX_MEMBER(KelvixChannelTypeEnum, KelvixChannelTypeNone),
    KVX_MEMBER(KelvixChannelTypeEnum, KelvixChannelTypeTC),
    KVX_MEMBER(KelvixChannelTypeEnum, KelvixChannelTypeVoltage),
    KVX_MEMBER(KelvixTemperatureUnitsEnum, KelvixTemperatureUnitsFahrenheit),
    KVX_MEMBER(KelvixTemperatureUnitsEnum, KelvixTemperatureUnitsCelsius),
    KVX_MEMBER(KelvixDetectionEnum, KelvixDetectionRise),
    KVX_MEMBER(KelvixDetectionEnum, KelvixDetectionFall),
    KVX_MEMBER(KelvixDetectionEnum, KelvixDetectionHigh),
    KVX_MEMBER(KelvixDetectionEnum, KelvixDetectionLow),
    KVX_MEMBER(KelvixShieldGndEnum, KelvixShieldGndNone),
    KVX_MEMBER(KelvixShieldGndEnum, KelvixShieldGndSignal),
    KVX_MEMBER(KelvixShieldGndEnum, KelvixShieldGndChassis),
    KVX_MEMBER(KelvixErrorCodesEnum, E_KELVIX_IO_GENERAL),
    KVX_MEMBER(KelvixErrorCodesEnum, E_KELVIX_IO_TIMEOUT),
    KVX_MEMBER(KelvixErrorCodesEnum, E_KELVIX_MODEL_NOT_SUPPORTED),
    KVX_MEMBER(KelvixErrorCodesEnum, E_KELVIX_WRAPPED_DRIVER_ERROR),
    KVX_MEMBER(KelvixErrorCodesEnum, E_KELVIX_INVALID_INPUT_ARRAY_SIZE),
    KVX_MEMBER(KelvixErrorCodesEnum, E_KELVIX_REPCAP_PROPERTY_NOT_SUPPORTED),
    KVX_MEMBER(KelvixErrorCodesEnum, E_KELVIX_ITEM_NOT_SUPPORTED),
};
#undef KVX_MEMBER

class EnumFormatterTest : public ComTest {
protected:
    // The base SetUp runs first because the object is created inside the session it prepares. A
    // fatal assertion here makes Google Test skip the test body, so the bodies can use driver_
    // without testing it again.
    void SetUp() override {
        ComTest::SetUp();
        object_ = NewDriver();
        ASSERT_TRUE(object_);
        driver_ = DriverOf(object_.Get());
        ASSERT_NE(driver_, nullptr);
    }
    IEnumFormatter& Formatter() { return *driver_; }

    // Holds the COM reference that keeps the driver alive; driver_ is a plain pointer into the
    // same object and must not outlive it.
    ComPtr<IIviDriver> object_;
    CDriver* driver_ = nullptr;
};

// The reverse conversion receives no enumeration name, so a member name has to be unique across
// all the enumerations in the table.
TEST_F(EnumFormatterTest, EveryMemberOfEveryEnumerationBothWays) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        std::string name;
        ASSERT_EQ(Formatter().EnumValueToName(m.enumName, m.value, &name), S_OK);
        EXPECT_EQ(name, m.name);
        // Starting from a non-zero value means that a conversion which returned S_OK without
        // writing could not pass for a member whose value is 0.
        std::int32_t value = -7;
        ASSERT_EQ(Formatter().EnumNameToValue(m.name, &value), S_OK);
        EXPECT_EQ(value, m.value);
    }
}

// An unknown enumeration and an unknown value inside a known one share one message form: value 4
// for KelvixDetectionEnum gives "Unexpected value '4' for enum 'KelvixDetectionEnum'."
TEST_F(EnumFormatterTest, UnknownNamesAndValuesAreReportedAndLeaveTheOutputAlone) {
    struct Case {
        const char* enumName;
        std::int32_t value;
        const char* text;
    } cases[] = {
        {"KelvixDetectionEnum", 4, "Unexpected value '4' for enum 'KelvixDetectionEnum'."},
        {"KelvixShieldGndEnum", -1, "Unexpected value '-1' for enum 'KelvixShieldGndEnum'."},
        {"KelvixNoSuchEnum", 0, "Unexpected value '0' for enum 'KelvixNoSuchEnum'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string name = "untouched";
        EXPECT_EQ(Formatter().EnumValueToName(c.enumName, c.value, &name), E_INVALIDARG);
        EXPECT_EQ(name, "untouched");
        // These texts are compared whole and have no "Kelvix: " prefix, unlike the messages for
        // null pointers and range errors.
        EXPECT_EQ(TakeErrorInfo().description, c.text);
    }
    // Names are matched exactly, case included; an enumeration's own name is not a member.
    for (const char* unknown : {"KelvixDetectionSideways", "kelvixdetectionrise", "KelvixDetectionEnum", ""}) {
        SCOPED_TRACE(unknown);
        std::int32_t value = 99;
        EXPECT_EQ(Formatter().EnumNameToValue(unknown, &value), E_INVALIDARG);
        // A failed lookup must not write, so the 99 set before the call has to survive it.
        EXPECT_EQ(value, 99);
        EXPECT_EQ(TakeErrorInfo().description, std::string("Unrecognized enum name '") + unknown + "'.");
    }
}

}  // namespace
}  // namespace kvx::test
