// The sync client over loopback to the fake deployment:
// how long a server transition takes to reach a subscriber as a decoded
// record, a mutation's round trip, and what one and seven idle connections
// cost.
#include "deployment/FakeDeployment.h"
#include "platform/async/Runtime.h"
#include "support/Inbox.h"
#include "support/LatencyPercentiles.h"
#include "support/ProcessStatus.h"
#include "support/deployment/RunOnRuntime.h"
#include "sync/client/app/ConvexClient.h"
#include "sync/client/client/convex_client_builder.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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

// Processor time the whole process has used so far.
double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// How long the clients are left idle while their processor time is measured.
constexpr std::chrono::seconds idle_window{60};

constexpr std::size_t idle_deployment_count = 8;  // one idle client, then seven

// Idle deployments in a child process, so that only the clients' own cost is
// counted; one per client, since a deployment scripts only its newest
// connection. Forked on first use, by the benchmark registered first, before
// any client thread exists. The child ends when this process closes its end of
// the stop pipe, at the latest when it exits.
const std::vector<std::string>& idle_deployment_urls() {
    static const std::vector<std::string> urls = [] {
        int url_pipe[2];
        int stop_pipe[2];
        if (pipe(url_pipe) != 0 || pipe(stop_pipe) != 0) return std::vector<std::string>{};
        if (fork() == 0) {
            close(stop_pipe[1]);
            close(url_pipe[0]);
            std::vector<std::unique_ptr<test::FakeDeployment>> deployments;
            std::string text;
            for (std::size_t index = 0; index < idle_deployment_count; ++index) {
                deployments.push_back(test::FakeDeployment::start());
                deployments.back()->serve({.query_values = {{"bench:get", blocklist(0)}}, .function_result = nullptr});
                text += deployments.back()->url() + '\n';
            }
            (void)!write(url_pipe[1], text.data(), text.size());
            close(url_pipe[1]);
            char ignored;
            (void)!read(stop_pipe[0], &ignored, 1);
            _exit(0);
        }
        close(url_pipe[1]);
        close(stop_pipe[0]);
        std::string text;
        char buffer[512];
        for (ssize_t count; (count = read(url_pipe[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        close(url_pipe[0]);
        std::vector<std::string> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) found.push_back(line);
        return found;
    }();
    return urls;
}

// Resident memory and threads added by `state.range(0)` clients, each with one
// live query that has delivered its first record; the process's threads then;
// and the processor time the idle clients use over a minute.
void IdleClients(benchmark::State& state) {
    static std::size_t next_unused = 0;
    const auto& urls = idle_deployment_urls();
    const auto count = static_cast<std::size_t>(state.range(0));
    if (urls.size() < next_unused + count) {
        state.SkipWithError("the idle deployments did not start");
        return;
    }
    const std::vector<std::string> mine(urls.begin() + static_cast<std::ptrdiff_t>(next_unused),
                                        urls.begin() + static_cast<std::ptrdiff_t>(next_unused + count));
    next_unused += count;
    for (auto _ : state) {
        const double bytes_before = testing::processResidentBytes();
        const int threads_before = testing::processThreadCount();
        std::vector<std::shared_ptr<ConvexClient>> clients;
        std::vector<platform::Cancellable> subscriptions;
        testing::Inbox<int> first_records;
        for (const auto& url : mine) {
            clients.push_back(std::make_shared<ConvexClient>(url));
            subscriptions.push_back(clients.back()
                                        ->subscribe<Blocklist>("bench:get")
                                        .sink([](const platform::Completion<ClientError>&) {},
                                              [&first_records](const Blocklist&) { first_records.put(1); }));
        }
        for (std::size_t index = 0; index < mine.size(); ++index) first_records.take();
        state.counters["resident_bytes"] = testing::processResidentBytes() - bytes_before;
        state.counters["threads"] = testing::processThreadCount() - threads_before;
        state.counters["process_threads"] = testing::processThreadCount();
        const double cpu_before = process_cpu_seconds();
        std::this_thread::sleep_for(idle_window);
        state.counters["idle_cpu_ms_per_minute"] =
            (process_cpu_seconds() - cpu_before) * 1000.0 * 60.0 / static_cast<double>(idle_window.count());
    }
}
BENCHMARK(IdleClients)->Arg(1)->Arg(7)->Iterations(1);

// A mutation's round trip at the core: the call, the server's response and
// the transition that releases the result.
void MutationRoundTrip(benchmark::State& state) {
    platform::Runtime runtime;
    auto deployment = test::FakeDeployment::start();
    ConvexClientBuilder builder(deployment->url());
    auto client = test::run_on(runtime.executor(), std::move(builder).build()).value();
    std::vector<double> microseconds;
    for (auto _ : state) {
        microseconds.clear();
        for (int call = 0; call < 1000; ++call) {
            const auto sent = Clock::now();
            auto result =
                boost::asio::co_spawn(runtime.executor(), client.mutation("bench:touch", {}), boost::asio::use_future);
            const json mutation = deployment->next_message_of_type("Mutation");
            const auto response_ts = deployment->respond_to_mutation(mutation.at("requestId"), nullptr);
            deployment->push_transition({}, response_ts);
            if (!result.get()) state.SkipWithError("the mutation failed");
            microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
    }
    bench::reportLatencyPercentiles(state, std::move(microseconds));
}
BENCHMARK(MutationRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond);

void TransitionToDecodedRecord(benchmark::State& state) {
    auto deployment = test::FakeDeployment::start();
    auto client = std::make_shared<ConvexClient>(deployment->url());
    testing::Inbox<Clock::time_point> arrivals;
    auto subscription = client->subscribe<Blocklist>("bench:get")
                            .sink([](const platform::Completion<ClientError>&) {},
                                  [&arrivals](const Blocklist&) { arrivals.put(Clock::now()); });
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
    bench::reportLatencyPercentiles(state, std::move(microseconds));
}
BENCHMARK(TransitionToDecodedRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::sync
