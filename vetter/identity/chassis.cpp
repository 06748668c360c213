// Chassis and board identity: the sources in their order (HwProbe's WMI and
// SMBIOS answers, the management service, the registry), the system-ID
// mapping and what is published for the engine.
#include "vetter/identity/chassis.h"

#include "vetter/api/exports.h"
#include "vetter/api/guard.h"
#include "vetter/api/set_env_value.h"
#include "vetter/environment/os_kind.h"
#include "vetter/environment/products.h"
#include "vetter/environment/registry_view.h"
#include "vetter/environment/windows_version.h"
#include "vetter/identity/ascendo.h"
#include "vetter/identity/hwprobe.h"
#include "vetter/identity/system_id_list.h"
#include "vetter/identity/vtrx_answers.h"

#include "core/vetter/condition_data.h"
#include "core/vetter/identity/board_id.h"
#include "core/vetter/identity/id_text.h"
#include "core/vetter/identity/system_id_file.h"
#include "core/vetter/identity/vtrx_record.h"
#include "core/vetter/products.h"
#include "core/vetter/tables.h"

#include <string>

namespace vetter {

namespace {

// A source value that is present and not blank.
bool HwValue(HwSource source, int selector, std::string* value) {
    char buffer[kOutSize] = {};
    if (!QueryHwProbe(source, selector, buffer) || !identity::IsUsableValue(buffer)) return false;
    *value = buffer;
    return true;
}

// The model name's cleaning: quotes, tabs and line feeds become blanks and
// trailing blanks go; leading blanks stay.
std::string CleanModelName(std::string text) {
    for (char& c : text)
        if (c == '"' || c == '\t' || c == '\n') c = ' ';
    size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

bool ServiceMayAnswer(bool publish) {
    return VtrxAvailable(publish) || IsWinPE();
}

// Get_Model_Name: RET_OK or 4.
int ModelNameInto(char* out, bool publish) {
    std::string model;
    if (!HwValue(HwSource::Wmi, 0, &model)) return kNotDetermined;
    if (publish && SetEnvValue("CHASSISMODEL", model.c_str()) != RET_OK) return kNotDetermined;
    identity::CopyToOutput(out, CleanModelName(model));
    return RET_OK;
}

// The model name into a string: 0 or 4. Its callers go on to other sources
// when it fails, so a failure by exception is a 4 here, as it was when this
// went through the export.
int ModelName(bool publish, std::string* model) {
    char out[kOutSize] = {};
    int r = Guarded(kNotDetermined, [&] { return ModelNameInto(out, publish); });
    if (r == RET_OK) *model = out;
    return r;
}

bool VirtualModel(bool publish, std::string* model) {
    return ModelName(publish, model) == RET_OK && identity::IsVirtualMachineName(*model, false);
}

// The "Chassis" value after a chassis was found: 0, or 55 when not written.
int PublishChassis(bool publish, const std::string& chassis) {
    if (!publish) return RET_OK;
    return PublishAscendoValue(identity::kChassisValueName, chassis) == 0 ? RET_OK
                                                                          : RET_FATAL_ERROR;
}

// One board source: "SACHNUMMER" first when publishing, then the output.
bool BoardFrom(HwSource source, char* out, bool publish) {
    std::string board;
    if (!HwValue(source, 1, &board)) return false;
    if (publish && SetEnvValue("SACHNUMMER", board.c_str()) != RET_OK) return false;
    identity::CopyToOutput(out, board);
    return true;
}

int ChassisFrom(HwSource source, char* out) {
    std::string chassis;
    if (!HwValue(source, 2, &chassis)) return kNotDetermined;
    identity::CopyToOutput(out, chassis);
    return RET_OK;
}

// The management service's answer for object when the service may answer.
bool ServiceValue(uint32_t object, bool publish, const char* envName, char* value) {
    return ServiceMayAnswer(publish) && ServiceText(object, value, publish, envName) == RET_OK &&
           identity::IsUsableValue(value);
}

// Get_System_Info_REGISTRY: the Ascendo key's value `name` while
// IDsFromRegistry is set; "systemBoard" holds the board and its Sachnummer.
bool SystemInfoFromRegistry(const char* name, char* out, bool publish, bool* found) {
    if (!IDsFromRegistry) return false;
    SystemKind s = CurrentSystemKind();
    if (!s.known) return false;
    char text[kOutSize] = {};
    if (ReadAscendoViewValue(AscendoKeyPath(s), name, text, sizeof text - 1) != 0) return false;
    if (found) *found = true;
    std::string value = text;
    if (std::string(name) == identity::kSystemBoardValueName) {
        identity::SystemBoardValue board = identity::ParseSystemBoardRegistryText(value);
        identity::CopyToOutput(out, board.out);
        return !publish || SetEnvValue("SACHNUMMER", board.sachnummer.c_str()) == RET_OK;
    }
    identity::CopyToOutput(out, value);
    return !publish || SetEnvValue("CHASSISID", value.c_str()) == RET_OK;
}

// The registry's "Chassis" when IDsFromRegistry asks for it, else the native
// sources. A registry read that fails by exception falls back to them too.
int RawChassisId(char* out, bool publish) {
    if (IDsFromRegistry) {
        char stored[kOutSize] = {};
        bool found = false;
        if (Guarded(false,
                    [&] { return SystemInfoFromRegistry("Chassis", stored, publish, &found); }) &&
            identity::IsUsableValue(stored)) {
            identity::CopyToOutput(out, stored);
            return RET_OK;
        }
    }
    return NativeChassisId(out, publish);
}

// Get_Abstract_Chassis_ID: the system-ID file's abstract chassis for this
// board and chassis, published as "Chassis".
int AbstractChassisId(char* out, bool publish) {
    char dnum[kOutSize] = {};
    if (!SystemboardDNumber(dnum, publish)) return kNotDetermined;
    char chassis[kOutSize] = {};
    if (RawChassisId(chassis, publish) != RET_OK) return kNotDetermined;
    if (ReadSystemIdFile() != 0) return kNotDetermined;
    std::string mapped = identity::MapAbstractChassis(
        system_id_entry_list, SystemIdEntryCount(), dnum, chassis,
        [&](std::string* model) { return ModelName(publish, model) == RET_OK; });
    identity::CopyToOutput(out, mapped);
    return PublishChassis(publish, mapped);
}

} // namespace

int NativeChassisId(char* out, bool publish) {
    std::string model;
    if (VirtualModel(publish, &model)) {
        identity::CopyToOutput(out, model);
        return RET_OK;
    }
    if (ChassisFrom(HwSource::Wmi, out) == RET_OK) return RET_OK;
    if (ChassisFrom(HwSource::Smbios, out) == RET_OK) return RET_OK;
    char service[kOutSize] = {};
    if (!ServiceValue(vtrx::kObjChassisId, publish, "CHASSISID", service)) return kNotDetermined;
    identity::CopyToOutput(out, service);
    return RET_OK;
}

int ChassisId(char* out, bool publish) {
    std::string model;
    if (VirtualModel(publish, &model)) {
        identity::CopyToOutput(out, model);
        return PublishChassis(publish, model);
    }
    // The other sources follow when the mapping fails, by exception as well.
    char abstractId[kOutSize] = {};
    if (Guarded(kNotDetermined, [&] { return AbstractChassisId(abstractId, publish); }) == RET_OK) {
        identity::CopyToOutput(out, abstractId);
        return RET_OK;
    }
    for (HwSource source : {HwSource::Wmi, HwSource::Smbios}) {
        std::string chassis;
        if (!HwValue(source, 2, &chassis)) continue;
        if (publish && SetEnvValue("CHASSISID", chassis.c_str()) != RET_OK) return kNotDetermined;
        identity::CopyToOutput(out, chassis);
        return PublishChassis(publish, chassis);
    }
    char service[kOutSize] = {};
    if (!ServiceValue(vtrx::kObjChassisId, publish, "CHASSISID", service)) return kNotDetermined;
    identity::CopyToOutput(out, service);
    return PublishChassis(publish, service);
}

bool SystemboardInfo(char* out, bool publish) {
    if (BoardFrom(HwSource::Smbios, out, publish)) return true;
    if (BoardFrom(HwSource::Wmi, out, publish)) return true;
    char service[kOutSize] = {};
    if (!ServiceValue(vtrx::kObjBoardModel, publish, "SYSTEMMODEL", service)) return false;
    identity::CopyToOutput(out, service);
    return true;
}

bool SystemboardDNumber(char* out, bool publish) {
    char info[kOutSize] = {};
    if (!SystemboardInfo(info, publish)) return false;
    identity::BoardDerivation board = identity::DeriveDNumber(info);
    if (board.kind == identity::BoardKind::Rejected) return false;
    identity::CopyToOutput(out, board.value);
    if (!publish) return true;
    return PublishAscendoValue(identity::kSystemBoardValueName,
                               identity::SystemBoardRegistryText(board, info)) == 0;
}

} // namespace vetter

using vetter::Guarded;
using vetter::HwSource;
using vetter::kNotDetermined;
using vetter::RET_BADCALL;

int Get_Model_Name(char* out, bool publish) {
    return Guarded(kNotDetermined, [&] {
        if (!out) return int(RET_BADCALL);
        return vetter::ModelNameInto(out, publish);
    });
}

int Get_WMI_Chassis_ID(char* out, bool) {
    return Guarded(kNotDetermined, [&] {
        if (!out) return int(RET_BADCALL);
        return vetter::ChassisFrom(HwSource::Wmi, out);
    });
}

int Get_SMBIOS_Chassis_ID(char* out, bool) {
    return Guarded(kNotDetermined, [&] {
        if (!out) return int(RET_BADCALL);
        return vetter::ChassisFrom(HwSource::Smbios, out);
    });
}

int Get_Native_Chassis_ID(char* out, bool publish) {
    return Guarded(kNotDetermined, [&] {
        if (!out) return int(RET_BADCALL);
        return vetter::NativeChassisId(out, publish);
    });
}

bool Get_Systemboard_Info(char* out, bool publish, bool*) {
    return Guarded(false, [&] { return out && vetter::SystemboardInfo(out, publish); });
}

bool Get_Native_Systemboard_DNumber(char* out, bool publish, bool*) {
    return Guarded(false, [&] { return out && vetter::SystemboardInfo(out, publish); });
}

bool Get_WMI_Systemboard_Info(char* out, bool publish, bool*) {
    return Guarded(false, [&] { return out && vetter::BoardFrom(HwSource::Wmi, out, publish); });
}

bool Get_SMBIOS_Systemboard_Info(char* out, bool publish, bool*) {
    return Guarded(false, [&] { return out && vetter::BoardFrom(HwSource::Smbios, out, publish); });
}

bool Get_Systemboard_D_Nummer(char* out, bool publish) {
    return Guarded(false, [&] { return out && vetter::SystemboardDNumber(out, publish); });
}

int Get_Abstract_Chassis_ID(char* out, bool publish) {
    return Guarded(kNotDetermined, [&] {
        if (!out) return int(RET_BADCALL);
        return vetter::AbstractChassisId(out, publish);
    });
}

int Get_Chassis_ID(char* out, bool publish) {
    return Guarded(kNotDetermined, [&] {
        if (!out) return int(RET_BADCALL);
        return vetter::ChassisId(out, publish);
    });
}

bool Get_System_Info_REGISTRY(char* name, char* out, bool publish, bool* found) {
    return Guarded(false, [&] {
        return out && name && vetter::SystemInfoFromRegistry(name, out, publish, found);
    });
}
