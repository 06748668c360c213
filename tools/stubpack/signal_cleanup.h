#pragma once
// Removes the files of the current run that are still staged when the
// process is interrupted (SIGINT, SIGTERM, SIGHUP), then dies of the signal.
// Also makes SIGXFSZ a write error instead of a silent kill.
#include <string>

namespace stubpack {

void InstallSignalCleanup();
// A staging base name: the handler removes it, base.spool, base.signing,
// base.pass, base.ca and base.001, base.002, ...
void AddStagedBase(const std::string& base);
void RemoveStagedBase(const std::string& base);

} // namespace stubpack
