// The engine's protocol: version, names, conditions and executions.
#include "vetter/api/exports.h"
#include "vetter/api/executions.h"
#include "vetter/api/guard.h"
#include "vetter/environment/products.h"
#include "vetter/environment/windows_version.h"
#include "vetter/identity/rules.h"

#include "core/vetter/condition_data.h"
#include "core/vetter/tables.h"

#include <cstring>

using vetter::Guarded;

namespace {

// A null name or buffer gives null rather than a copy.
char* CopyName(const char* name, char* buffer) {
    if (!name || !buffer) return nullptr;
    std::strcpy(buffer, name); // the caller's buffer holds the longest name
    return buffer;
}

// Maps the rule to 1 or 0; Guarded answers 0 on failure.
template <typename F> int Condition(F&& rule) {
    return Guarded(0, [&] { return rule() ? 1 : 0; });
}

} // namespace

extern "C" {

int GetDllVersion() {
    return vetter::DllVersionNumber();
}

char* GetConditionAlias(unsigned index, char* buffer) {
    return Guarded<char*>(nullptr, [&] { return CopyName(vetter::ConditionName(index), buffer); });
}

char* GetExecutionAlias(unsigned index, char* buffer) {
    return Guarded<char*>(nullptr, [&] { return CopyName(vetter::ExecutionName(index), buffer); });
}

// Only conditions 0, 4 and 8 use the data text. Every condition ignores the two leading pointers.
int GetCondition_0(void*, void*, char* data) {
    return Condition([&] { return vetter::IsValidSystem(data, true); });
}
int GetCondition_1(void*, void*, char*) {
    return Condition([] { return vetter::IsBoardIdAvailable(true); });
}
int GetCondition_2(void*, void*, char*) {
    // Checked without publishing, so no version variables are set.
    return Condition([] { return vetter::VtrxAvailable(false); });
}
int GetCondition_3(void*, void*, char*) {
    return Condition([] { return vetter::IsWinPE(); });
}
int GetCondition_4(void*, void*, char* data) {
    return Condition([&] { return vetter::IsValidWindows(data); });
}
int GetCondition_5(void*, void*, char*) {
    return Condition([] { return vetter::IsWindows2008R2(); });
}
int GetCondition_6(void*, void*, char*) {
    return Condition([] { return vetter::IsBladeSystem(); });
}
int GetCondition_7(void*, void*, char*) {
    return Condition([] { return vetter::IsVirtualMachine(false); });
}
int GetCondition_8(void*, void*, char* data) {
    return Condition([&] { return vetter::RivalApplicationInstalled(data); });
}

// The execution index selects the function, which receives both texts unchanged.
int SetExecution_0(void*, void*, char* a, char* b) {
    return Guarded(0, [&] { return vetter::ExtractFile(a, b); });
}
int SetExecution_1(void*, void*, char* a, char* b) {
    return Guarded(0, [&] { return vetter::CreateBxArgFile(a, b); });
}
int SetExecution_2(void*, void*, char* a, char* b) {
    return Guarded(0, [&] { return vetter::ExtractBxParFile(a, b); });
}
int SetExecution_3(void*, void*, char* a, char* b) {
    return Guarded(0, [&] { return vetter::ExtractReleaseNotes(a, b); });
}
// Display uses only the first text.
int SetExecution_4(void*, void*, char* a, char*) {
    return Guarded(0, [&] { return vetter::DisplayString(a); });
}
int SetExecution_5(void*, void*, char* a, char* b) {
    return Guarded(0, [&] { return vetter::ShowHelp(a, b); });
}

} // extern "C"
