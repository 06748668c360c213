#pragma once
// File-system helpers of stubpack (plain stdio and std::filesystem).
#include "core/package/writer.h"

#include <string>
#include <vector>

namespace stubpack {

bool ReadWholeFile(const std::string& path, std::string& out);
// ASCII case-insensitive equality.
bool SameText(const std::string& a, const std::string& b);
// Runs a program found on PATH; its exit code, or -1 when it cannot start.
// With output set, the program's standard output and error go there.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
// The local-time DOS date of a file's modification time (0 when unknown).
uint32_t DosTimeOfFile(const std::string& path);
// The DOS date of a moment given in seconds since 1970 (UTC), read as UTC
// wall-clock time so that it does not depend on the time zone (0 outside 1980..2107).
uint32_t DosTimeOfEpoch(int64_t seconds);
// A build date: seconds since 1970 ("1700000000" or "@1700000000") or a UTC
// date "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS]" (a trailing "Z" allowed).
bool ParseBuildTime(const std::string& text, int64_t& seconds);
// Sets a file's modification time from a local-time DOS date.
bool SetFileDosTime(const std::string& path, uint32_t dosTime);

} // namespace stubpack
