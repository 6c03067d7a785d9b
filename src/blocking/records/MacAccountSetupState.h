#pragma once

namespace tidewell {

// Derived by the routine store from the account's settings; never decoded.
enum class MacAccountSetupState { loading, needsFullOnboarding, complete };

}  // namespace tidewell
