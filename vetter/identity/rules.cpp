// The qualification rules over the identifiers: list matches, the
// board/chassis decision of the condition data, virtual machines, ZR and
// blade systems.
#include "vetter/identity/rules.h"

#include "vetter/api/exports.h"
#include "vetter/api/guard.h"
#include "vetter/identity/chassis.h"
#include "vetter/identity/system_id_list.h"

#include "core/vetter/condition_data.h"
#include "core/vetter/identity/id_text.h"
#include "core/vetter/identity/rules.h"
#include "core/vetter/identity/system_id_file.h"
#include "core/vetter/tables.h"

namespace vetter {

namespace {

// The found flags are GetQuotedArgument's results and travel beside the list text to
// DecideBoardAndChassis.
struct ConditionLists {
    char board[kOutSize] = {};
    char chassis[kOutSize] = {};
    bool boardFound = false;
    bool chassisFound = false;
};

ConditionLists ReadLists(const char* data) {
    ConditionLists l;
    l.boardFound = GetQuotedArgument(data, "board", l.board);
    l.chassisFound = GetQuotedArgument(data, "chassis", l.chassis);
    return l;
}

} // namespace

// A null or empty list is false before any identity source is queried. Any ChassisId result other
// than RET_OK, including kNotDetermined or a failed publish, is false rather than a match.
bool IsValidChassis(const char* list, bool publish) {
    if (!list || !*list) return false;
    char chassis[kOutSize] = {};
    if (ChassisId(chassis, publish) != RET_OK) return false;
    return identity::ListMatch(chassis, list);
}

// The list is matched against the board's D number, not the board info text; an unreadable D
// number is false.
bool IsValidSystemboard(const char* list, bool publish) {
    if (!list || !*list) return false;
    char dnum[kOutSize] = {};
    if (!SystemboardDNumber(dnum, publish)) return false;
    return identity::ListMatch(dnum, list);
}

// The checks are passed as lambdas, unevaluated, so DecideBoardAndChassis alone chooses which of
// them run, and only those query the identity sources.
bool IsValidSystem(const char* data, bool publish) {
    if (!data || !*data) return false;
    ConditionLists l = ReadLists(data);
    return identity::DecideBoardAndChassis(
        data, l.boardFound, l.chassisFound, [&] { return IsValidSystemboard(l.board, publish); },
        [&] { return IsValidChassis(l.chassis, publish); });
}

bool IsChassisIdAvailable(bool publish) {
    char chassis[kOutSize] = {};
    return ChassisId(chassis, publish) == RET_OK;
}

bool IsBoardIdAvailable(bool publish) {
    char dnum[kOutSize] = {};
    return SystemboardDNumber(dnum, publish);
}

// The same decision as IsValidSystem, but each check asks only whether its identifier can be read;
// the list contents play no part.
bool IsChassisBoardIdAvailable(const char* data, bool publish) {
    if (!data || !*data) return false;
    ConditionLists l = ReadLists(data);
    return identity::DecideBoardAndChassis(
        data, l.boardFound, l.chassisFound, [&] { return IsBoardIdAvailable(publish); },
        [&] { return IsChassisIdAvailable(publish); });
}

// Guarded turns an exception into false and keeps the noexcept promise.
bool IsVirtualSystemboard(bool publish) noexcept {
    return Guarded(false, [&] {
        char board[kOutSize] = {};
        if (!SystemboardInfo(board, publish)) return false;
        return identity::IsVirtualMachineName(board, true);
    });
}

// The board is tested first: a virtual board name answers true without reading the chassis.
bool IsVirtualMachine(bool publish) {
    if (IsVirtualSystemboard(publish)) return true;
    char chassis[kOutSize] = {};
    if (ChassisId(chassis, publish) != RET_OK) return false;
    return identity::IsVirtualChassisName(chassis);
}

// Tests the native chassis ID rather than the ChassisId result.
bool IsZrChassis(bool publish) {
    char chassis[kOutSize] = {};
    if (NativeChassisId(chassis, publish) != RET_OK) return false;
    return identity::IsZrChassis(chassis);
}

// The D number is read without publishing, and a failed system-ID file read is false.
bool IsBladeSystem() {
    char dnum[kOutSize] = {};
    if (!SystemboardDNumber(dnum, false)) return false;
    if (ReadSystemIdFile() != 0) return false;
    return identity::IsBladeByEntries(system_id_entry_list, SystemIdEntryCount(), dnum);
}

} // namespace vetter

using vetter::Guarded;

// Each exported entry wraps its rule in Guarded, so an exception returns false.
bool Is_Valid_Chassis(char* list, bool publish) {
    return Guarded(false, [&] { return vetter::IsValidChassis(list, publish); });
}

bool Is_Valid_Systemboard(char* list, bool publish) {
    return Guarded(false, [&] { return vetter::IsValidSystemboard(list, publish); });
}

bool Is_Valid_System(char* data, bool publish) {
    return Guarded(false, [&] { return vetter::IsValidSystem(data, publish); });
}

bool Is_ChassisID_Available(bool publish) {
    return Guarded(false, [&] { return vetter::IsChassisIdAvailable(publish); });
}

bool Is_BoardID_Available(bool publish) {
    return Guarded(false, [&] { return vetter::IsBoardIdAvailable(publish); });
}

bool Is_ChassisBoardID_Available(char* data, bool publish) {
    return Guarded(false, [&] { return vetter::IsChassisBoardIdAvailable(data, publish); });
}

bool Is_Virtual_Systemboard(bool publish) {
    return Guarded(false, [&] { return vetter::IsVirtualSystemboard(publish); });
}

bool Is_Virtual_Machine(bool publish) {
    return Guarded(false, [&] { return vetter::IsVirtualMachine(publish); });
}

bool Is_ZR_Chassis(bool publish) {
    return Guarded(false, [&] { return vetter::IsZrChassis(publish); });
}

bool Is_Blade_System() {
    return Guarded(false, [] { return vetter::IsBladeSystem(); });
}
