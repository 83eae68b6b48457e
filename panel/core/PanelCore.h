#pragma once

#include "panel/core/StoppablePort.h"

#include "driver/DisplayDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace veldrin::panel {

// What the panel does, apart from its window: the steps of the load, which
// display operation each button runs, and how a run ends. Both windows, Qt's
// and Win32's, forward their events here and keep only their controls.
//
// An error in a handler ends the run: the handler's remaining steps do not
// run, the message goes to the FatalError callback (which shows it and ends
// the program), and from then on no handler runs and closing parks nothing,
// so the port lines stay as the failing write left them. Once the panel is
// unloaded it has parked the port, and nothing writes it again: not a click
// that was queued behind the closing, not a second closing.
//
// A stop (the program is told to close) ends the run too: the operation
// running ends after the byte it is writing, no further handler runs, the
// port lines are parked if anything was ever written, and the Stopped
// callback closes the window.
class PanelCore {
public:
    // Receives the whole message, UTF-8, that ends the program.
    using FatalError = std::function<void(const std::string& message)>;

    // The platform's port writer, counter, clock and character set go to the
    // driver, which keeps them for its whole life.
    PanelCore(PortWriter& port, HighResolutionCounter& counter, FatalError fatalError,
              std::unique_ptr<const LocalClock> clock,
              std::unique_ptr<const CharacterSet> characterSet);

    DisplayDriver& Driver() { return driver_; }
    [[nodiscard]] const DisplayDriver& Driver() const { return driver_; }

    // Form_Load: prepares the driver's timing, puts the load's line into the
    // text box through setText, and initialises the display.
    void Load(const std::function<void(std::u32string_view text)>& setText);

    void TimeDate();
    void Initialize();
    // Sends the text box's content, read by the caller when Send was clicked.
    void Send(const std::u32string& text);
    void NewLine();
    void Clear();
    void Home();
    // Form_Unload: parks the port lines, once.
    void Unload();

    // Called when a handler's display operation has returned or failed, all
    // its port writes made, before a failure is reported: once per handler
    // that ran, the load and the unload included.
    void SetOperationFinished(std::function<void()> finished) { finished_ = std::move(finished); }

    // How the core learns that the program is to close, asked between two
    // strobes and before each handler; and what closes the window then.
    void StopWhen(std::function<bool()> requested) { port_.StopWhen(std::move(requested)); }
    void SetStopped(std::function<void()> stopped) { stopped_ = std::move(stopped); }

    // An error has ended the run.
    [[nodiscard]] bool Failed() const { return state_ == State::Failed; }
    // The port is parked (or a failure left it): no handler writes it again.
    [[nodiscard]] bool Ended() const { return state_ != State::Running; }

private:
    enum class State { Running, Failed, Unloaded };

    // Runs one handler's work unless the run has ended or is to stop.
    void Run(std::string_view action, const std::function<void()>& work);
    // Runs work, catching whatever it throws; action says what the handler
    // was doing, in the words of the error message.
    void Attempt(std::string_view action, const std::function<void()>& work);
    // Parks the port lines if anything reached them, and ends the run.
    void Park();
    void EndByStop();

    HighResolutionCounter& counter_;
    StoppablePort port_;
    DisplayDriver driver_;
    FatalError fatalError_;
    std::function<void()> finished_;
    std::function<void()> stopped_;
    State state_ = State::Running;
};

} // namespace veldrin::panel
