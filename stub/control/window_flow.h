#pragma once
// The events the main window hands to the flow it runs. Each flow (a setup,
// a web-download setup, the transient update agent) implements every one;
// there is no default, so a flow cannot leave one out by accident.
#include <windows.h>

class WindowFlow {
  public:
    virtual ~WindowFlow() = default;
    // "/SleepX=" v >= 0 on the command line, before the window opens.
    virtual void DelayFirstTick(int ticks) = 0;
    // Every tick of the window's one-second timer, the first one included.
    virtual void Tick(HWND window) = 0;
    // WM_USER+99..+101 from other processes; the result goes back to them.
    virtual LRESULT ControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // WM_DESTROY (or a quit message that ends the loop).
    virtual void WindowDestroyed() = 0;
    // After the message loop, before RunMainWindow returns.
    virtual void LoopEnded() = 0;
};
