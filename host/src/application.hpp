// The GTK application: the web view runtime, the internal scheme, and the
// window "main" created once the main loop is ready.
#pragma once

#include "bridge/dispatch.hpp"
#include "context.hpp"
#include "dialog.hpp"
#include "result.hpp"

namespace tabrix {

// Runs until the window is closed; an error text when the application cannot
// start or its loop ends abnormally. Rendering in software turns GTK's
// animations off (see rendering.hpp).
Result<bool> run_application(const AppContext& context, BridgeState& bridge, const BridgeServices& services,
                             DialogService& dialogs, bool software_rendering);

}  // namespace tabrix
