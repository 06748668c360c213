#pragma once
// Unit Utils, Windows part: the message-pumping wait, timing, error texts,
// loading entry points by name, the shell, window and screen helpers, the
// command-line reader and the user's number format.
#include "win/errors.h"
#include "win/handles.h"
#include "win/loader.h"

#include <windows.h>

#include <cstdint>
#include <string>

// Milliseconds from the performance counter.
int64_t TickMs();
// Dispatches every pending message of the thread, then sleeps ms on the queue.
void PumpMessages(int ms);
// Waits ms milliseconds while dispatching messages in steps of `step` ms
// (0: ms / 10, clamped to 1..25).
void WaitPumping(int step, int ms);

// The shell's default verb on file, parented to the desktop window.
bool ShellOpen(const std::string& file, const std::string& parameters, int showMode);

std::string WindowTextOf(HWND window);
std::string WindowClassOf(HWND window);
// The last window of the owner chain (the window itself when it has no owner).
HWND TopOwner(HWND window);

int ScreenDpiY();
int ScaleByDpi(int points);
// Left and top that centre a width x height window in the desktop work area.
POINT CenterInWorkArea(int width, int height);

// The user's decimal separator (for FloatToFixed).
char LocaleDecimalSeparator();

// The command line of this process without the program name, trimmed.
std::string CommandTail();
std::string GetCmdValue(const std::string& name, const std::string& def);
int64_t GetCmdInt(const std::string& name, int64_t def);
bool HasCmdWord(const std::string& word);
