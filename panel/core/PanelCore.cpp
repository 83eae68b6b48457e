#include "panel/core/PanelCore.h"

#include "driver/LoadTiming.h"
#include "panel/core/PanelLayout.h"

#include <exception>

namespace veldrin::panel {

PanelCore::PanelCore(PortWriter& port, HighResolutionCounter& counter, FatalError fatalError,
                     std::unique_ptr<const LocalClock> clock,
                     std::unique_ptr<const CharacterSet> characterSet)
    : counter_(counter), driver_(port, counter, std::move(characterSet), std::move(clock)),
      fatalError_(std::move(fatalError)) {}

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
    Run("parking the port lines", [this] {
        // Marked before the writes: parking that fails half-way is not tried
        // again at a second closing.
        state_ = State::Unloaded;
        driver_.ParkPort();
    });
}

void PanelCore::Run(std::string_view action, const std::function<void()>& work) {
    if (Ended()) {
        return;
    }
    std::string error;
    try {
        work();
        return;
    } catch (const std::exception& exception) {
        // The driver's and the port writer's texts name the error and, where
        // one is known, the remedy.
        error = exception.what();
    } catch (...) {
        error = "An error of unknown kind was raised.";
    }
    // Marked first: events handled while the message is shown run nothing.
    state_ = State::Failed;
    fatalError_("Veldrin stopped while " + std::string(action) + ".\n\n" + error +
                "\n\nThe program ends now and leaves the display and the port lines as they "
                "are.");
}

} // namespace veldrin::panel
