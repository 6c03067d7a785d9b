// The application-facing sync client over loopback to the fake deployment:
// how long a server transition takes to reach a subscriber as a decoded
// record, and what the app's seven idle connections cost.
#include "support/Inbox.h"
#include "support/deployment/FakeDeployment.h"
#include "sync/client/app/ConvexClient.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace tidewell::sync {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// A blocklist as the app reads one.
struct Blocklist {
    std::string id;
    std::optional<std::string> name;
    std::vector<std::string> urls;

    static Blocklist fromJsonObject(platform::JsonObjectDecoder& object) {
        return {object.required<std::string>("_id"), object.optional<std::string>("name"),
                object.optional<std::vector<std::string>>("urls", {})};
    }
};

json blocklist(int version) {
    json urls = json::array();
    for (int site = 0; site < 20; ++site) urls.push_back("site" + std::to_string(site) + ".example.com");
    return {{"_id", "l" + std::to_string(version)}, {"name", "Work"}, {"urls", urls}};
}

std::uint32_t added_query(test::FakeDeployment& deployment) {
    for (;;) {
        const json change = deployment.next_message_of_type("ModifyQuerySet");
        for (const auto& modification : change.at("modifications")) {
            if (modification.at("type") == "Add") return modification.at("queryId").get<std::uint32_t>();
        }
    }
}

double resident_bytes() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double thread_count() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stod(line.substr(8));
    }
    return 0;
}

// Registered first: it forks the deployment off before any other thread exists.
// The deployment runs in the child, so only the clients' own cost counts.
void SevenIdleClients(benchmark::State& state) {
    int url_pipe[2];
    int stop_pipe[2];
    if (pipe(url_pipe) != 0 || pipe(stop_pipe) != 0) state.SkipWithError("pipe");
    const pid_t child = fork();
    if (child == 0) {
        // Only the parent's end keeps the stop pipe open, so its close is seen here.
        close(stop_pipe[1]);
        close(url_pipe[0]);
        auto deployment = test::FakeDeployment::start();
        deployment->serve({.query_values = {{"bench:get", blocklist(0)}}, .function_result = nullptr});
        const std::string url = deployment->url();
        (void)!write(url_pipe[1], url.data(), url.size());
        close(url_pipe[1]);
        char ignored;
        (void)!read(stop_pipe[0], &ignored, 1);
        _exit(0);
    }
    close(url_pipe[1]);
    close(stop_pipe[0]);
    std::string url(256, '\0');
    url.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(url_pipe[0], url.data(), url.size()))));

    for (auto _ : state) {
        const double bytes_before = resident_bytes();
        const double threads_before = thread_count();
        std::vector<std::shared_ptr<ConvexClient>> clients;
        std::vector<platform::Cancellable> subscriptions;
        testing::Inbox<int> first_records;
        for (int index = 0; index < 7; ++index) {
            clients.push_back(std::make_shared<ConvexClient>(url));
            subscriptions.push_back(clients.back()->subscribe<Blocklist>("bench:get").sink(
                [](const platform::Completion<ClientError>&) {}, [&first_records](const Blocklist&) { first_records.put(1); }));
        }
        for (int index = 0; index < 7; ++index) first_records.take();
        state.counters["resident_bytes"] = resident_bytes() - bytes_before;
        state.counters["threads"] = thread_count() - threads_before;
    }
    close(stop_pipe[1]);
    waitpid(child, nullptr, 0);
}
BENCHMARK(SevenIdleClients)->Iterations(1);

void TransitionToDecodedRecord(benchmark::State& state) {
    auto deployment = test::FakeDeployment::start();
    auto client = std::make_shared<ConvexClient>(deployment->url());
    testing::Inbox<Clock::time_point> arrivals;
    auto subscription = client->subscribe<Blocklist>("bench:get").sink(
        [](const platform::Completion<ClientError>&) {}, [&arrivals](const Blocklist&) { arrivals.put(Clock::now()); });
    const auto query = added_query(*deployment);

    std::vector<double> microseconds;
    int version = 0;
    for (auto _ : state) {
        microseconds.clear();
        for (int transition = 0; transition < 1000; ++transition) {
            const auto sent = Clock::now();
            deployment->push_transition({test::FakeDeployment::query_updated(query, blocklist(++version))});
            microseconds.push_back(std::chrono::duration<double, std::micro>(arrivals.take() - sent).count());
        }
    }
    std::ranges::sort(microseconds);
    state.counters["median_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] = microseconds[microseconds.size() * 99 / 100];
}
BENCHMARK(TransitionToDecodedRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::sync
