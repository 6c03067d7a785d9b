// The sync client over loopback to the fake deployment:
// how long a server transition takes to reach a subscriber as a decoded
// record, a mutation's round trip, and what one and seven idle connections
// cost.
#include "SmokeRun.h"
#include "platform/async/Runtime.h"
#include "platform/async/SharedExecutor.h"
#include "platform/async/Uuid.h"
#include "support/Inbox.h"
#include "support/LatencyPercentiles.h"
#include "support/ProcessStatus.h"
#include "support/deployment/FakeDeployment.h"
#include "support/deployment/RunOnRuntime.h"
#include "sync/client/app/ConvexClient.h"
#include "sync/client/client/convex_client_builder.h"
#include "sync/protocol/ClientMessage.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every allocation made through operator new in the process, so a mutation's
// can be counted beside the floor's: both counts include the server's own,
// which is the same for both. Asio takes its handler memory from the C
// allocator, and reuses it, so that is left out.
std::atomic<std::uint64_t> allocation_count{0};

void* counted_allocation(std::size_t size, std::size_t alignment) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    void* memory =
        alignment <= alignof(std::max_align_t) ? std::malloc(rounded) : std::aligned_alloc(alignment, rounded);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

void* operator new(std::size_t size) {
    return counted_allocation(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return counted_allocation(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

namespace tidewell::sync {
namespace {

namespace beast = boost::beast;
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

struct ProcessUsage {
    double cpu_seconds;
    // A thread that blocks gives up its processor: each of these ended a wake-up.
    long voluntary_switches;
};

ProcessUsage process_usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw};
}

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
                // As a deployment does: a server silent for 30 seconds is taken for gone.
                deployments.back()->send_heartbeats();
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
// and the processor time and the wake-ups of the idle clients over a minute,
// with the server's heartbeat every 15 seconds.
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
        const auto before = process_usage();
        const auto idle_window = bench::idleWindow();
        std::this_thread::sleep_for(idle_window);
        const auto after = process_usage();
        const auto seconds = static_cast<double>(idle_window.count());
        state.counters["idle_cpu_ms_per_minute"] = (after.cpu_seconds - before.cpu_seconds) * 1000.0 * 60.0 / seconds;
        // The sleeping benchmark thread's own wake-up is left out.
        state.counters["idle_wakeups_per_second"] =
            static_cast<double>(after.voluntary_switches - before.voluntary_switches - 1) / seconds;
    }
}
BENCHMARK(IdleClients)->Arg(1)->Arg(7)->Iterations(1);

// The floor for a mutation: the same frames over a bare WebSocket on this
// thread, each mutation sent and its response and transition read back.
class BareWebSocket {
public:
    explicit BareWebSocket(const std::string& url) : stream_(context_) {
        const auto parsed = boost::urls::parse_uri(url).value();
        boost::asio::ip::tcp::resolver resolver(context_);
        beast::get_lowest_layer(stream_).connect(
            resolver.resolve(std::string(parsed.host()), std::string(parsed.port())));
        beast::get_lowest_layer(stream_).socket().set_option(boost::asio::ip::tcp::no_delay(true));
        stream_.handshake(std::string(parsed.encoded_host_and_port()), std::string(parsed.encoded_path()));
        stream_.text(true);
        write(ClientMessage{ClientMessage::Connect{.session_id = SessionId{platform::Uuid::random()},
                                                   .connection_count = 0,
                                                   .last_close_reason = "InitialConnect",
                                                   .max_observed_timestamp = std::nullopt,
                                                   .client_ts = 0}});
    }

    void mutate(RequestId request_id) {
        write(ClientMessage{ClientMessage::Mutation{.request_id = request_id,
                                                    .udf_path = UdfPath::from_str("bench:touch").value(),
                                                    .args = SerializedArgs("[{}]"),
                                                    .component_path = std::nullopt}});
        while (read_type() != "Transition") {}
    }

private:
    void write(const ClientMessage& message) { stream_.write(boost::asio::buffer(message.to_json()->dump())); }

    std::string read_type() {
        buffer_.clear();
        stream_.read(buffer_);
        return json::parse(beast::buffers_to_string(buffer_.data())).at("type").get<std::string>();
    }

    boost::asio::io_context context_;
    beast::websocket::stream<beast::tcp_stream> stream_;
    beast::flat_buffer buffer_;
};

constexpr int mutation_count = 2000;

std::unique_ptr<test::FakeDeployment> serving_deployment() {
    auto deployment = test::FakeDeployment::start();
    deployment->serve({.query_values = {}, .function_result = nullptr});
    deployment->keep_no_records();
    return deployment;
}

// A mutation's round trip with the server answering on its own thread: the
// call, the server's response and the transition that releases the result,
// beside the bare WebSocket's floor against the same server.
template <typename Call>
void report_against_floor(benchmark::State& state, test::FakeDeployment& deployment, Call call) {
    BareWebSocket bare(deployment.sync_url());
    std::vector<double> floor;
    std::vector<double> client;
    std::uint64_t floor_allocations = 0;
    std::uint64_t client_allocations = 0;
    const auto allocations_since = [](std::uint64_t start) {
        return allocation_count.load(std::memory_order_relaxed) - start;
    };
    for (auto _ : state) {
        for (int index = 0; index < bench::samples(mutation_count); ++index) {
            auto allocated = allocation_count.load(std::memory_order_relaxed);
            auto sent = Clock::now();
            bare.mutate(static_cast<RequestId>(index));
            floor.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            floor_allocations += allocations_since(allocated);
            allocated = allocation_count.load(std::memory_order_relaxed);
            sent = Clock::now();
            if (!call()) state.SkipWithError("the mutation failed");
            client.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            client_allocations += allocations_since(allocated);
        }
    }
    bench::reportLatencyPercentiles(state, floor, "floor_");
    bench::reportLatencyPercentiles(state, client);
    state.counters["p50_over_floor"] = state.counters["p50_us"] / state.counters["floor_p50_us"];
    state.counters["floor_allocations"] = static_cast<double>(floor_allocations) / bench::samples(mutation_count);
    state.counters["allocations"] = static_cast<double>(client_allocations) / bench::samples(mutation_count);
}

void MutationRoundTripAtTheCore(benchmark::State& state) {
    platform::Runtime runtime;
    auto deployment = serving_deployment();
    ConvexClientBuilder builder(deployment->url());
    auto client = test::run_on(runtime.executor(), std::move(builder).build()).value();
    report_against_floor(state, *deployment, [&] {
        return boost::asio::co_spawn(runtime.executor(), client.mutation("bench:touch", {}), boost::asio::use_future)
            .get()
            .has_value();
    });
}
BENCHMARK(MutationRoundTripAtTheCore)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same through the app's client, with each call and its result on the
// shared pool.
void MutationRoundTripThroughTheApp(benchmark::State& state) {
    auto deployment = serving_deployment();
    auto client = std::make_shared<ConvexClient>(deployment->url());
    report_against_floor(state, *deployment, [&] {
        auto done =
            boost::asio::co_spawn(platform::sharedExecutor(), client->mutation("bench:touch"), boost::asio::use_future);
        done.get();
        return true;
    });
}
BENCHMARK(MutationRoundTripThroughTheApp)->Iterations(1)->Unit(benchmark::kMillisecond);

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
        for (int transition = 0; transition < bench::samples(1000); ++transition) {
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
