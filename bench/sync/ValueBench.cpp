// Reading and writing a 1 MiB Convex value, beside plain JSON parsing and
// writing of the same text.
#include "SmokeRun.h"
#include "sync/protocol/Value.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

using tidewell::sync::Json;
using tidewell::sync::Value;

const std::size_t target_size = tidewell::bench::fullOrSmoke<std::size_t>(1 << 20, 64 << 10);

// Records like a query result: nested objects and arrays, strings, floats and
// tagged 64-bit integers.
Json make_record(std::uint64_t index) {
    Json tags = Json::array();
    for (std::uint64_t tag = 0; tag < 4; ++tag) tags.push_back(fmt::format("tag-{}", (index + tag) % 97));
    Json counts = Json::array();
    for (std::uint64_t count = 0; count < 6; ++count) {
        counts.push_back(Value::int64(static_cast<std::int64_t>(index * 7919 + count)).to_json());
    }
    return {
        {"_id", fmt::format("k{}", index * 2654435761u % 1000003)},
        {"_creationTime", 1.7e12 + static_cast<double>(index) * 0.25},
        {"name", fmt::format("Deep work block {}", index)},
        {"startMinutes", Value::int64(static_cast<std::int64_t>(index % 1440)).to_json()},
        {"weekdays", {"monday", "wednesday", "friday"}},
        {"settings",
         {{"isActive", index % 2 == 0}, {"ratio", 0.5 + static_cast<double>(index % 10) / 8}, {"tags", tags}}},
        {"counts", counts},
        {"nested", {{"level", {{"deeper", {{"deepest", Value::int64(-static_cast<std::int64_t>(index)).to_json()}}}}}}},
    };
}

const std::string& value_text() {
    static const std::string text = [] {
        Json records = Json::array();
        std::string dumped;
        for (std::uint64_t index = 0; dumped.size() < target_size; ++index) {
            records.push_back(make_record(index));
            if (index % 64 == 0) dumped = records.dump();
        }
        return records.dump();
    }();
    return text;
}

void set_throughput(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseJsonText(benchmark::State& state) {
    const std::string& text = value_text();
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    set_throughput(state, text);
}

// The client's path for a result: its reader, with the nesting limit, then the conversion.
void ParseAndDecodeValue(benchmark::State& state) {
    const std::string& text = value_text();
    for (auto _ : state) benchmark::DoNotOptimize(Value::from_json(tidewell::sync::parse_json_text(text).value()));
    set_throughput(state, text);
}

void DumpJsonText(benchmark::State& state) {
    const Json parsed = Json::parse(value_text());
    for (auto _ : state) benchmark::DoNotOptimize(parsed.dump());
    set_throughput(state, value_text());
}

void EncodeValueToText(benchmark::State& state) {
    const Value value = Value::from_json(Json::parse(value_text())).value();
    for (auto _ : state) benchmark::DoNotOptimize(value.to_text());
    set_throughput(state, value_text());
}

}  // namespace

// Decoding is reading the frame's text and converting it; plain parsing is the bar.
BENCHMARK(ParseJsonText)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndDecodeValue)->Unit(benchmark::kMillisecond);
// Encoding is converting to JSON and writing its compact text; plain writing is the bar.
BENCHMARK(DumpJsonText)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeValueToText)->Unit(benchmark::kMillisecond);
