#include "platform/async/MainActorAssertion.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tidewell::platform {
namespace {

// The program's main thread, whose id is the process's own, runs the main actor.
thread_local bool runsMainActor = ::gettid() == ::getpid();

}  // namespace

bool isMainActorThread() {
    return runsMainActor;
}

void markMainActorThread() {
    runsMainActor = true;
}

void stopOffMainActor(std::source_location where) {
    std::fprintf(stderr, "%s (%s:%u) ran off the main actor\n", where.function_name(), where.file_name(),
                 static_cast<unsigned>(where.line()));
    std::abort();
}

}  // namespace tidewell::platform
