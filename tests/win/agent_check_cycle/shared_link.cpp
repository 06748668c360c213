// The test servers' finder, built into this program as well.
#include "tests/win/http/servers.cpp"
