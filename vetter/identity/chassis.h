#pragma once
// Chassis and board identity: the sources in their order (HwProbe's WMI and
// SMBIOS answers, the management service, the registry), the system-ID
// mapping and what is published for the engine. Outputs are 512 bytes.
namespace vetter {

// The result of an identifier no source gave.
constexpr int kNotDetermined = 4;

// Get_Native_Chassis_ID: RET_OK or kNotDetermined.
int NativeChassisId(char* out, bool publish);
// Get_Chassis_ID: the same, or RET_FATAL_ERROR when the chassis found could
// not be published as the Ascendo key's "Chassis".
int ChassisId(char* out, bool publish);
// Get_Systemboard_Info, Get_Systemboard_D_Nummer.
bool SystemboardInfo(char* out, bool publish);
bool SystemboardDNumber(char* out, bool publish);

} // namespace vetter
