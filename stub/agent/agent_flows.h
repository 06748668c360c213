#pragma once
// The update agent's two processes. The plain agent (the product's copy)
// starts the transient copy "X_" + name and hands its options over; the
// transient agent's main window runs the check cycle on its timer and takes
// the control messages of other processes.
#include "stub/control/run_state.h"
#include "stub/control/window_flow.h"

class TransientAgentFlow : public WindowFlow {
  public:
    explicit TransientAgentFlow(RunState& run) : run_(run) {}
    // The first check comes ticks + 1 ticks after the start.
    void DelayFirstTick(int ticks) override;
    void Tick(HWND window) override;
    LRESULT ControlMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void WindowDestroyed() override;
    // The process ends with the exit code of the last update setup.
    void LoopEnded() override;

  private:
    RunState& run_;
};

// The transient agent's life: test mode and the handed-over overrides before
// the window opens, the window, then the copy deletes itself.
void RunTransientAgent(RunState& run);
