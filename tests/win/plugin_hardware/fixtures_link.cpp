// The machine-state fixtures of the plug-in's API and environment tests,
// built into this program as well.
#include "tests/win/plugin_api_environment/registry_fixtures.cpp"
