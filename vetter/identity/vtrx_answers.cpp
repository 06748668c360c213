/*
 * Answers text and cabinet queries from the management service. Each call builds its own
 * VtrxClient, runs one vtrx query and lets the client go before the text is copied or published.
 */
#include "vetter/identity/vtrx_answers.h"

#include "vetter/api/guard.h"
#include "vetter/api/set_env_value.h"
#include "vetter/identity/vtrx_client.h"

#include "core/vetter/identity/id_text.h"
#include "core/vetter/identity/vtrx_query.h"

namespace vetter {

int ServiceText(uint32_t object, char* out, bool publish, const char* envName) noexcept {
    return Guarded(vtrx::kQueryFatal, [&] {
        vtrx::QueryOutcome o;
        {
            VtrxClient client;
            o = vtrx::RunQuery(client, object, false);
        }
        // On any failed query, out is left untouched and nothing is published.
        if (o.result != vtrx::kQueryOk) return o.result;
        identity::CopyToOutput(out, o.text);
        if (publish && envName && SetEnvValue(envName, o.text.c_str()) != 0)
            return vtrx::kQueryFatal;
        return vtrx::kQueryOk;
    });
}

int ServiceCabinetNumber(unsigned long* number) {
    VtrxClient client;
    vtrx::QueryOutcome o = vtrx::RunQuery(client, 0, true);
    if (o.result == vtrx::kQueryOk) *number = o.cabinet;
    return o.result;
}

} // namespace vetter
