#include "app/foreground.h"

ForegroundStep ForegroundHandOver::OnInput(BackgroundInput input, bool inBackground) {
    if (!inBackground) {
        // The run's own windows get this input as usual messages too.
        foreground_ = true;
        return ForegroundStep::None;
    }
    foreground_ = false;
    switch (input) {
        case BackgroundInput::KeyDown:
            return ForegroundStep::EndRun;
        case BackgroundInput::KeyUp:
            // The release of a key pressed before the run began, or of the one that ends it.
            return ForegroundStep::None;
        case BackgroundInput::Mouse:
            return ForegroundStep::TakeForeground;
    }
    return ForegroundStep::None;
}
