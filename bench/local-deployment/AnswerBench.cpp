// The answer to one message that asks for a large value under many query
// identifiers: the value written once and spliced in for each, against a copy
// of it per identifier made into one JSON document and written whole (how
// answers were built before), and the floor of writing the value once. And
// one value sent to many connections, each answer held until its peer reads
// it: the answers sharing the value's text, against a copy of the whole
// answer per connection (how they were held before).
#include "deployment/SyncConnectionState.h"
#include "deployment/SyncMessages.h"
#include "deployment/TransitionText.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;
using tidewell::deployment::ModificationText;
using tidewell::deployment::PiecedText;
using tidewell::deployment::SyncConnectionState;
using tidewell::deployment::TransitionText;
using tidewell::deployment::ValueText;
using tidewell::deployment::WrittenValues;

// The routines query of an account whose four routines each name all three of
// its blocklists of 2,048 sites: about 0.7 MB of JSON.
const json& routinesValue() {
    static const json value = [] {
        json blocklists = json::array();
        for (int list = 0; list < 3; ++list) {
            json urls = json::array();
            for (int site = 0; site < 2048; ++site)
                urls.push_back(fmt::format("site-{}-{:05}.example.com", list, site));
            blocklists.push_back({{"_id", fmt::format("blocklist_{}", list)},
                                  {"name", fmt::format("List {}", list)},
                                  {"urls", std::move(urls)},
                                  {"selectedFilters", json::array()},
                                  {"filters", json::array()}});
        }
        json routines = json::array();
        for (int routine = 0; routine < 4; ++routine) {
            routines.push_back({{"_id", fmt::format("routine_{}", routine)},
                                {"name", fmt::format("Routine {}", routine)},
                                {"repeatOn", {"monday", "tuesday", "wednesday", "thursday", "friday"}},
                                {"blocklistIds", {"blocklist_0", "blocklist_1", "blocklist_2"}},
                                {"blocklists", blocklists}});
        }
        return routines;
    }();
    return value;
}

std::vector<ModificationText> sharedModifications(std::uint32_t ids, const json& value) {
    WrittenValues written;
    std::vector<ModificationText> modifications;
    for (std::uint32_t id = 0; id < ids; ++id)
        modifications.push_back(
            ModificationText::query_updated(id, written.text_of("routines:get", [&] { return value.dump(); })));
    return modifications;
}

void BM_ValueWrittenOnce(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(routinesValue().dump());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * routinesValue().dump().size()));
}
BENCHMARK(BM_ValueWrittenOnce)->Unit(benchmark::kMillisecond);

void BM_AnswerSharingOneValueText(benchmark::State& state) {
    const auto ids = static_cast<std::uint32_t>(state.range(0));
    SyncConnectionState connection;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const TransitionText transition = connection.transition(sharedModifications(ids, routinesValue()), 1);
        const std::string text = transition.text();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_AnswerSharingOneValueText)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_AnswerCopyingTheValuePerIdentifier(benchmark::State& state) {
    const auto ids = static_cast<std::uint32_t>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        json modifications = json::array();
        for (std::uint32_t id = 0; id < ids; ++id)
            modifications.push_back(tidewell::deployment::query_updated(id, routinesValue()));
        const std::string text = json{{"type", "Transition"}, {"modifications", std::move(modifications)}}.dump();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_AnswerCopyingTheValuePerIdentifier)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Each of `connections` connections' answer to a change of the value, as its
// queue holds it until its peer reads it.
template <typename Hold>
auto queuedAnswers(const ValueText& value, std::size_t connections, Hold hold) {
    std::vector<decltype(hold(std::declval<const TransitionText&>()))> queues;
    for (std::size_t index = 0; index < connections; ++index) {
        SyncConnectionState connection;
        queues.push_back(hold(connection.transition({ModificationText::query_updated(0, value)}, 1)));
    }
    return queues;
}

// A change is written once, as the server writes it.
ValueText changedValue() {
    return std::make_shared<const std::string>(routinesValue().dump());
}

void BM_AnswersToManyConnectionsSharingTheValue(benchmark::State& state) {
    std::size_t heldBytes = 0;
    for (auto _ : state) {
        const ValueText value = changedValue();
        const auto queues = queuedAnswers(value, static_cast<std::size_t>(state.range(0)),
                                          [](const TransitionText& transition) { return transition.pieced(); });
        heldBytes = value->size();
        for (const PiecedText& queued : queues) heldBytes += queued.size() - value->size();
        benchmark::DoNotOptimize(queues.data());
    }
    state.counters["held MB"] = static_cast<double>(heldBytes) / 1e6;
}
BENCHMARK(BM_AnswersToManyConnectionsSharingTheValue)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_AnswersToManyConnectionsCopyingTheValue(benchmark::State& state) {
    std::size_t heldBytes = 0;
    for (auto _ : state) {
        const auto queues = queuedAnswers(changedValue(), static_cast<std::size_t>(state.range(0)),
                                          [](const TransitionText& transition) { return transition.text(); });
        heldBytes = 0;
        for (const std::string& queued : queues) heldBytes += queued.size();
        benchmark::DoNotOptimize(queues.data());
    }
    state.counters["held MB"] = static_cast<double>(heldBytes) / 1e6;
}
BENCHMARK(BM_AnswersToManyConnectionsCopyingTheValue)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// 64 identifiers of a 0.7 MB value are over a connection's 16 MiB: measured,
// and refused without being made.
void BM_AnswerOverTheBoundMeasuredFor64Identifiers(benchmark::State& state) {
    SyncConnectionState connection;
    for (auto _ : state) {
        const TransitionText transition = connection.transition(sharedModifications(64, routinesValue()), 1);
        if (transition.size() <= std::size_t{16} << 20) state.SkipWithError("the answer fits after all");
        benchmark::DoNotOptimize(transition.size());
    }
}
BENCHMARK(BM_AnswerOverTheBoundMeasuredFor64Identifiers)->Unit(benchmark::kMillisecond);

}  // namespace
