#pragma once

#include <source_location>

// Debug and sanitized builds check where main-actor code runs; a release build
// checks nothing and pays nothing.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TIDEWELL_CHECKS_MAIN_ACTOR 1
#endif

namespace tidewell::platform {

// Whether the calling thread is the program's main thread or made or ran a
// main actor (as a test's thread of its own for the main actor does).
bool isMainActorThread();
void markMainActorThread();

// Stops the program, naming `where`, which ran on another thread.
[[noreturn]] void stopOffMainActor(std::source_location where);

// For code that may run only on the main actor.
inline void assertOnMainActor([[maybe_unused]] std::source_location where = std::source_location::current()) {
#ifdef TIDEWELL_CHECKS_MAIN_ACTOR
    if (!isMainActorThread()) stopOffMainActor(where);
#endif
}

}  // namespace tidewell::platform
