// The eight query functions of the management service.
#include "vetter/api/exports.h"
#include "vetter/api/guard.h"
#include "vetter/identity/vtrx_answers.h"

#include "core/vetter/identity/vtrx_query.h"
#include "core/vetter/identity/vtrx_record.h"

using vetter::Guarded;

namespace {

// A text query: the output is checked here, published under envName when asked.
int QueryText(uint32_t object, char* out, bool publish, const char* envName) {
    // A null output is a bad call, refused before the service is contacted; an exception becomes
    // kQueryFatal.
    return Guarded(vtrx::kQueryFatal, [&] {
        if (!out) return vtrx::kQueryBadCall;
        return vetter::ServiceText(object, out, publish, envName);
    });
}

} // namespace

// The publish flag is ignored, so the cabinet number is never published.
int Get_CabinetNumber_VTRX(unsigned long* number, bool) {
    return Guarded(vtrx::kQueryFatal, [&] {
        // A null pointer is a bad call; on success ServiceCabinetNumber writes the number.
        if (!number) return vtrx::kQueryBadCall;
        return vetter::ServiceCabinetNumber(number);
    });
}

// The BIOS version and XCB answers pass no name, so they are never published, whatever publish
// says.
int Get_BIOS_Version(char* out, bool publish) {
    return QueryText(vtrx::kObjBiosVersion, out, publish, nullptr);
}
int Get_XCB_Firmware_VTRX(char* out, bool publish) {
    return QueryText(vtrx::kObjXcbFirmware, out, publish, nullptr);
}
int Get_XCB_Model_VTRX(char* out, bool publish) {
    return QueryText(vtrx::kObjXcbModel, out, publish, nullptr);
}
int Get_CabinetModel_VTRX(char* out, bool publish) {
    // The cabinet model and the chassis ID both publish under CHASSISID.
    return QueryText(vtrx::kObjCabinetModel, out, publish, "CHASSISID");
}
int Get_Chassis_ID_VTRX(char* out, bool publish) {
    return QueryText(vtrx::kObjChassisId, out, publish, "CHASSISID");
}
int Get_Systemboard_Sachnummer_VTRX(char* out, bool publish) {
    return QueryText(vtrx::kObjBoardPartNumber, out, publish, "SACHNUMMER");
}
int Get_Systemboard_Model_VTRX(char* out, bool publish) {
    return QueryText(vtrx::kObjBoardModel, out, publish, "SYSTEMMODEL");
}
