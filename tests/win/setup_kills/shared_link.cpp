// The stub driver of the setup tests, built into this program as well.
#include "tests/win/setup/setup_driver.cpp"
