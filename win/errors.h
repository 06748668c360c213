#pragma once
// Texts for the log and for messages: a system error's text, the process id.
#include <windows.h>

#include <string>

namespace win {

// The system's message for code, without trailing blanks or full stop;
// never empty ("Error <code>" when the system has none).
std::string ErrorText(DWORD code);
std::string LastErrorText();
// The running process's id in decimal, the prefix of console lines.
std::string ProcessIdText();

} // namespace win
