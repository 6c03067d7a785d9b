// Decoding a large Transition against plain JSON parsing of the same text.
#include "SmokeRun.h"
#include "sync/protocol/ServerMessage.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <string>

namespace {

using tidewell::sync::Json;
using tidewell::sync::ServerMessage;

// A full run builds 1000 modifications, a smoke run 50.
const int modification_count = tidewell::bench::fullOrSmoke(1000, 50);

// A query result as the backend sends it: a focus session, a routine and a
// blocklist, with the document fields, counters and lists they carry.
std::string documents(int index) {
    // Returns a JSON array of three documents. `{0:05}` zero-pads the index to five digits, so
    // index 42 gives ids containing `00042`. Doubled braces are literal braces in fmt.
    return fmt::format(
        R"([{{"_id":"jd7{0:05}f3k9m2n8p4q6r1s5t0v","_creationTime":1733500000123.456,"userId":"user_2abcDEF{0}",)"
        R"("session_state":"focus","period_start_time_epoch":1733500000000,"period_end_time_epoch":1733501500000,)"
        R"("timer_mode":"pomodoro_25","isBlocking":true,"completedPeriods":{{"$integer":"AwAAAAAAAAA="}},)"
        R"("blocklistIds":["k17{0:05}aa","k17{0:05}bb"]}},)"
        R"({{"_id":"kh2{0:05}routine","_creationTime":1733400000000.5,"name":"Deep work mornings \u00e9 {0}",)"
        R"("days":["monday","tuesday","wednesday","thursday","friday"],"startHour":9,"startMinute":0,)"
        R"("endHour":12,"endMinute":30,"isActivated":true,"isPermanent":false,"blocklistIds":["k17{0:05}aa"]}},)"
        R"({{"_id":"k17{0:05}aa","_creationTime":1733300000000.25,"name":"Social","sites":["https://twitter.com",)"
        R"("reddit.com","news.ycombinator.com","www.youtube.com","instagram.com","facebook.com","tiktok.com"],)"
        R"("selectedFilterIds":["f1","f2"],"color":"golden_hour","weight":0.75}}])",
        index);
}

// Assembles one Transition frame with fixed start and end versions, one QueryUpdated modification
// per index with the index as its queryId, and trailing skew and server-timestamp fields.
std::string transition_text() {
    std::string text = R"({"type":"Transition","startVersion":{"querySet":3,"identity":1,"ts":"AOh2SBW8ixg="},)"
                       R"("endVersion":{"querySet":3,"identity":1,"ts":"AFDXbha8ixg="},"modifications":[)";
    for (int index = 0; index < modification_count; ++index) {
        // Commas go between entries only, so the array stays valid JSON for any count, including
        // one.
        if (index > 0) text += ',';
        text += fmt::format(R"({{"type":"QueryUpdated","queryId":{},"value":{},"logLines":[],"journal":null}})", index,
                            documents(index));
    }
    text += R"(],"clientClockSkew":-12,"serverTs":1733500000123456789})";
    return text;
}

// Built once on first use, so the cost of generating the text is outside every timed loop.
const std::string& transition() {
    static const std::string text = transition_text();
    return text;
}

void ParseTransitionAsPlainJson(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(transition()));
    // Throughput is iterations times the frame's byte length, so the four benchmarks compare
    // directly in bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transition().size()));
}

void ParseTransitionAsOrderedJson(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(transition()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transition().size()));
}

// What the sync client does with each frame: its reader, with the nesting
// limit, then the conversion.
void ParseAndConvertTransition(benchmark::State& state) {
    for (auto _ : state) {
        // Aborting on a failed conversion keeps a broken decode from being reported as a fast one.
        auto message = ServerMessage::try_from(tidewell::sync::parse_json_text(transition()).value());
        if (!message) std::abort();
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transition().size()));
}

void ConvertParsedTransition(benchmark::State& state) {
    const auto parsed = Json::parse(transition());
    for (auto _ : state) {
        // try_from consumes its argument, so each iteration needs a fresh copy of the parsed tree.
        // Copying untimed leaves only the conversion measured.
        state.PauseTiming();
        auto json = parsed;
        state.ResumeTiming();
        auto message = ServerMessage::try_from(std::move(json));
        if (!message) std::abort();
        benchmark::DoNotOptimize(message);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transition().size()));
}

}  // namespace

BENCHMARK(ParseTransitionAsPlainJson)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseTransitionAsOrderedJson)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndConvertTransition)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertParsedTransition)->Unit(benchmark::kMillisecond);
