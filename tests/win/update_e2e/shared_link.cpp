// The box driver of the setup tests and the test servers' finder, built into
// this program as well.
#include "tests/win/setup/setup_driver.cpp"
#include "tests/win/http/servers.cpp"
