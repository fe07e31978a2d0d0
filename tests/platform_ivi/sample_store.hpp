// One store file with every kind of entry, shared by the parser and server
// tests. Sections are not in dependency order on purpose.
#pragma once

namespace kvx::test {

// The literal opens directly with the XML declaration because XML allows nothing, not even a line
// break, before it. LogicalNames stands before the DriverSessions it points to, so a parser can
// resolve the reference only once the later section has been read. Parser tests index virtual
// names, ranges and components by position, so a new entry in the middle shifts what they check.
// Some values are chosen for their form: "1" as a flag beside "true", &amp; for a decoded
// ampersand, -2147483648 as the lowest 32-bit integer, and a session with only a name to show the
// defaults.
inline const char* const kSampleStore = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- every kind of entry -->
<IviConfigurationStore version="1">
  <LogicalNames>
    <LogicalName name="Scanner" session="BenchScanner"/>
  </LogicalNames>
  <HardwareAssets>
    <HardwareAsset name="Bench" ioResourceDescriptor="TCPIP0::10.0.0.5::INSTR"/>
  </HardwareAssets>
  <SoftwareModules>
    <SoftwareModule name="kvx">
      <DataComponents>
        <Structure name="Configurable Initial Settings">
          <String name="Model" value="KX2024"/>
        </Structure>
      </DataComponents>
      <PhysicalNames>
        <PhysicalName name="TriggerSource!!LXI0" rcName="TriggerSource"/>
        <PhysicalName name="Channel5" rcName="Channel"/>
      </PhysicalNames>
    </SoftwareModule>
  </SoftwareModules>
  <DriverSessions>
    <DriverSession name="BenchScanner" hardwareAsset="Bench" softwareModule="kvx" cache="false"
                   interchangeCheck="true" queryInstrumentStatus="1" rangeCheck="false"
                   recordCoercions="true" simulate="true" driverSetup="Model=KX4048 &amp; Trace=false">
      <VirtualNames>
        <VirtualName name="MyLan" mapTo="LAN2"/>
        <VirtualName name="ch" mapTo="Channel">
          <Range min="1" max="3" startingPhysicalIndex="0"/>
          <Range min="7" max="8" startingPhysicalIndex="20"/>
        </VirtualName>
      </VirtualNames>
      <DataComponents>
        <Structure name="Configurable Initial Settings">
          <String name=" Model " value="KX4048"/>
          <Integer name="Averages" value="-2147483648"/>
          <Real name="Aperture" value="1.25e-1"/>
          <Boolean name="AutoZero" value="true"/>
          <Structure name="Nested">
            <Integer name="Depth" value="2"/>
          </Structure>
          <APIReference name="Api" value="IKelvix2"/>
        </Structure>
        <String name="Note" value="  kept as written  "/>
      </DataComponents>
    </DriverSession>
    <DriverSession name="Bare"/>
  </DriverSessions>
</IviConfigurationStore>
)";

}  // namespace kvx::test
