// Makes every screen of the program known to the application, and the program's start.
#pragma once

#include "app/session.h"

namespace app {

/// Registers the seven screens and what closing a window through its frame does.
void registerScreens(ui::Application& app);

/// Starts the program: the welcome screen loads (copying the store) and is shown unless it
/// hands over at once. Returns false when the program ended during start-up.
bool startProgram(ui::Application& app);

} // namespace app
