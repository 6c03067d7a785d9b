// What any peer on the machine could send the local deployment's sync
// endpoint, one message a line, with the clock moved on between them: the
// deployment's own server handles each as it handles a connection's message
// (see DemoDeploymentDriver for what is checked), over the set-up demo
// account kept in memory.
#include "DemoAccount.h"
#include "fuzz/support/DemoDeploymentDriver.h"
#include "support/fuzz/FuzzDriver.h"

namespace tidewell::fuzzing {

void fuzzOneInput(std::string_view input) {
    DemoDeploymentDriver driver([](const platform::Clock& clock, platform::Logger logger) {
        auto account = localdeployment::DemoAccount::startNew(clock, std::move(logger));
        account->stageWebOnboarding();
        account->keepStaged();
        return account;
    });
    for (const std::string_view line : split(input, '\n')) driver.run(line);
}

}  // namespace tidewell::fuzzing
