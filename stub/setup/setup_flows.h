#pragma once
// The flows of a setup's main window: at the first tick the normal setup
// extracts its own payload (or the part files of a multi-disk set) and runs
// the engine; the web-download setup fetches its package first. Both then
// remove the setup folder and end the window's loop.
#include "stub/control/run_state.h"
#include "stub/control/window_flow.h"

#include <string>

class SetupWindowFlow : public WindowFlow {
  public:
    explicit SetupWindowFlow(RunState& run) : run_(run) {}
    // A setup starts at its first tick; "/SleepX=" is the agent's.
    void DelayFirstTick(int) override {}
    void Tick(HWND window) override;
    LRESULT ControlMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }
    void WindowDestroyed() override;
    void LoopEnded() override;

  protected:
    // The work of the first tick; agentCopyName names the agent copy to
    // write, empty for none.
    virtual void RunSetup(const std::string& agentCopyName) = 0;
    RunState& run_;
};

class SetupFlow : public SetupWindowFlow {
  public:
    using SetupWindowFlow::SetupWindowFlow;

  protected:
    void RunSetup(const std::string& agentCopyName) override;

  private:
    // The publisher check of a package named on the command line; a refusal
    // is shown (traced only when hidden).
    bool PublisherAllows(const std::string& package) const;
};

class WebSetupFlow : public SetupWindowFlow {
  public:
    using SetupWindowFlow::SetupWindowFlow;

  protected:
    void RunSetup(const std::string& agentCopyName) override;
};
