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

// How long a loop of short passes may go without dispatching messages.
constexpr DWORD kPumpIntervalMs = 15;
// PumpMessages(0) when kPumpIntervalMs have passed since the last dispatch:
// for loops whose passes are short (reads, inflate rounds), so that the
// windows keep answering without a round trip into the system per pass. The
// clock is GetTickCount, which reads shared memory and makes no system call.
void PumpMessagesWhenDue();

// While it lives, the system timer ticks every millisecond, so that a short
// wait lasts what it asks for: with the default tick of about 15.6 ms a 2 ms
// wait lasts a whole tick. For the duration of a transfer only: a fast tick
// costs the whole machine power.
class RaisedTimerResolution {
  public:
    RaisedTimerResolution();
    ~RaisedTimerResolution();
    RaisedTimerResolution(const RaisedTimerResolution&) = delete;
    RaisedTimerResolution& operator=(const RaisedTimerResolution&) = delete;
    // False when the system's multimedia timer library or its calls are not there.
    bool Raised() const { return raised_; }

  private:
    using PeriodFn = UINT(WINAPI*)(UINT);
    PeriodFn end_ = nullptr;
    bool raised_ = false;
};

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
