#include "panel/core/PanelCore.h"

#include "driver/LoadTiming.h"
#include "driver/OperationStopped.h"
#include "panel/core/PanelLayout.h"

#include <exception>
#include <optional>

namespace veldrin::panel {

PanelCore::PanelCore(PortWriter& port, HighResolutionCounter& counter, FatalError fatalError,
                     std::unique_ptr<const LocalClock> clock,
                     std::unique_ptr<const CharacterSet> characterSet)
    : counter_(counter), port_(port),
      driver_(port_, counter, std::move(characterSet), std::move(clock)),
      fatalError_(std::move(fatalError)) {
    // The driver knows where the cable puts E.
    port_.EnablesLowWhen([this] { return driver_.EnablesLow(); });
}

void PanelCore::Load(const std::function<void(std::u32string_view text)>& setText) {
    Run("initialising the display at start-up", [&] {
        PrepareDriver(driver_, counter_);
        setText(LoadText);
        driver_.InitializeDisplay();
    });
}

void PanelCore::TimeDate() {
    Run("showing the time and date", [this] { driver_.ShowTimeAndDate(); });
}

void PanelCore::Initialize() {
    Run("initialising the display", [this] { driver_.InitializeDisplay(); });
}

void PanelCore::Send(const std::u32string& text) {
    Run("sending the text box to the display", [&] {
        driver_.PendingText = text;
        driver_.ClearDisplay();
        driver_.WriteText();
    });
}

void PanelCore::NewLine() {
    Run("moving the cursor to line two", [this] { driver_.MoveToLineTwo(); });
}

void PanelCore::Clear() {
    Run("clearing the display", [this] { driver_.ClearDisplay(); });
}

void PanelCore::Home() {
    Run("sending the cursor home", [this] { driver_.ReturnHome(); });
}

void PanelCore::Unload() {
    if (!Ended()) {
        Park();
    }
}

void PanelCore::Park() {
    // Marked before the writes: parking that fails half-way is not tried
    // again at a second closing.
    state_ = State::Unloaded;
    // A run stopped before its first write has claimed no port and moved no line.
    if (!port_.AnythingWritten()) {
        return;
    }
    port_.Parking();
    Attempt("parking the port lines", [this] { driver_.ParkPort(); });
}

void PanelCore::EndByStop() {
    Park();
    if (stopped_) {
        stopped_();
    }
}

void PanelCore::Run(std::string_view action, const std::function<void()>& work) {
    if (Ended()) {
        return;
    }
    // A click queued behind the closing signal runs nothing: the window closes next.
    if (port_.StopRequested()) {
        EndByStop();
        return;
    }
    Attempt(action, work);
}

void PanelCore::Attempt(std::string_view action, const std::function<void()>& work) {
    std::optional<std::string> error;
    bool stopped = false;
    try {
        work();
    } catch (const OperationStopped&) {
        stopped = true;
    } catch (const std::exception& exception) {
        // The driver's and the port writer's texts name the error and, where
        // one is known, the remedy.
        error = exception.what();
    } catch (...) {
        error = "An error of unknown kind was raised.";
    }
    if (finished_) {
        finished_();
    }
    if (stopped) {
        EndByStop();
        return;
    }
    if (!error) {
        return;
    }
    // Marked first: events handled while the message is shown run nothing.
    state_ = State::Failed;
    fatalError_("Veldrin stopped while " + std::string(action) + ".\n\n" + *error +
                "\n\nThe program ends now and leaves the display and the port lines as they "
                "are.");
}

} // namespace veldrin::panel
