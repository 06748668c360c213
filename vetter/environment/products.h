#pragma once
// Installed products through Windows Installer: version lookups by upgrade
// code, the HOSTMON and MOBA walks over the product table and the rival
// check. Versions are 512-byte outputs.
namespace vetter {

// GetAppVersion: RET_OK, RET_NOTINSTALLED, RET_NOVERSION (version "unknown")
// or RET_BADCALL.
int AppVersion(const char* code, char* version);
// GetNTAgentsVersion / GetMOBAVersion: the same, publishing an installed
// version as VTRX_VERSION / MOBA_VERSION when asked; product (39 bytes, may be
// null) receives the product code when its version is unreadable.
int NtAgentsVersion(const char* code, char* version, bool publish, char* product);
int MobaVersion(const char* code, char* version, bool publish);

// Is_HOSTMON_available: product (may be null) receives the product code of
// an installed entry whose version is unreadable.
bool HostmonAvailable(bool publish, char* product);
bool MobaAvailable(bool publish);
// Is_VTRX_available: HOSTMON decides when its walk ends; otherwise MOBA.
bool VtrxAvailable(bool publish);
// CheckForRivalApplication.
bool RivalApplicationInstalled(const char* data);

} // namespace vetter
