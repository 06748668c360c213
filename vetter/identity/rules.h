#pragma once
// The qualification rules over the identifiers: list matches, the
// board/chassis decision of the condition data, virtual machines, ZR and
// blade systems.
namespace vetter {

// Is_Valid_System: the condition data's "board" and "chassis" lists.
bool IsValidSystem(const char* data, bool publish);
bool IsValidChassis(const char* list, bool publish);
bool IsValidSystemboard(const char* list, bool publish);
bool IsChassisIdAvailable(bool publish);
bool IsBoardIdAvailable(bool publish);
bool IsChassisBoardIdAvailable(const char* data, bool publish);
// Never throws: a failure by exception is false, after which the virtual
// machine test goes on to the chassis.
bool IsVirtualSystemboard(bool publish) noexcept;
bool IsVirtualMachine(bool publish);
bool IsZrChassis(bool publish);
bool IsBladeSystem();

} // namespace vetter
