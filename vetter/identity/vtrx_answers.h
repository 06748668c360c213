#pragma once
// The management service's answers: one client and one connection per query.
#include <cstdint>

namespace vetter {

// The text of object into out (512 bytes), published under envName (may be
// null) when asked: a vtrx query result. Never throws: a failure by
// exception is vtrx::kQueryFatal, so the identity sources go on after it.
int ServiceText(uint32_t object, char* out, bool publish, const char* envName) noexcept;
// The cabinet number: a vtrx query result.
int ServiceCabinetNumber(unsigned long* number);

} // namespace vetter
