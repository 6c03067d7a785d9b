#include "DemoDeployment.h"

#include "deployment/FakeDeployment.h"

#include <nlohmann/json.hpp>

namespace tidewell::localdeployment {

std::unique_ptr<DemoDeployment> DemoDeployment::start(std::unique_ptr<DemoAccount> account, std::uint16_t port) {
    auto server = test::FakeDeployment::start(test::FakeDeployment::Transport::Plain,
                                              test::TestCertificateAuthority::loopback_names, port);
    test::FakeDeployment::Backend backend;
    for (const std::string& query : DemoAccount::queryNames())
        backend.query_values[query] = *account->queryValue(query);
    backend.apply_mutation = [demo = account.get()](const std::string& function, const nlohmann::json& arguments)
        -> std::expected<test::FakeDeployment::Backend::Applied, std::string> {
        auto changed = demo->runMutation(function, arguments);
        if (!changed) return std::unexpected(std::move(changed.error()));
        test::FakeDeployment::Backend::Applied applied;
        for (const std::string& query : *changed) applied.changed_values[query] = *demo->queryValue(query);
        return applied;
    };
    server->serve(std::move(backend));
    server->keep_no_records();
    server->send_heartbeats();
    return std::unique_ptr<DemoDeployment>(new DemoDeployment(std::move(account), std::move(server)));
}

DemoDeployment::DemoDeployment(std::unique_ptr<DemoAccount> account, std::unique_ptr<test::FakeDeployment> server)
    : account_(std::move(account)),
      server_(std::move(server)) {}

DemoDeployment::~DemoDeployment() = default;

std::string DemoDeployment::url() const {
    return server_->url();
}

}  // namespace tidewell::localdeployment
