// Parsing speed over the URL conformance inputs, each with its base (bases are parsed
// beforehand). The baseline copies the same inputs into strings, so the ratio of the
// two says how many copies of its input one parse costs on this machine.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace {

struct Case {
  std::string input;
  std::optional<url::Url> base;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> out;
    std::ifstream file(std::string(BRIVANE_TEST_DATA) + "/urltestdata.json");
    const auto data = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    if (!data.is_array()) return out;
    for (const auto& test : data) {
      if (!test.is_object()) continue;
      Case c{test["input"].get<std::string>(), std::nullopt};
      if (test["base"].is_string()) {
        c.base = url::parse(test["base"].get<std::string>());
        if (!c.base) continue;  // the case is about a base that does not parse
      }
      out.push_back(std::move(c));
    }
    return out;
  }();
  return all;
}

void report(benchmark::State& state, std::size_t per_iteration) {
  const auto n = static_cast<double>(per_iteration);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * per_iteration));
  state.counters["URLs"] = benchmark::Counter(n);
  // Seconds per URL, shown with an SI prefix ("220n" is 220 ns).
  state.counters["time/URL"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseUrlTestData(benchmark::State& state) {
  const auto& all = cases();
  if (all.empty()) {
    state.SkipWithError("cannot read urltestdata.json");
    return;
  }
  for (auto _ : state) {
    for (const auto& c : all) {
      auto parsed = url::parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(parsed);
    }
  }
  report(state, all.size());
}
BENCHMARK(BM_ParseUrlTestData);

// Only the all-ASCII inputs that parse: the common case.
void BM_ParseAsciiUrls(benchmark::State& state) {
  std::vector<const Case*> ascii;
  for (const auto& c : cases()) {
    const auto parsed = url::parse(c.input, c.base ? &*c.base : nullptr);
    bool plain = parsed.has_value();
    for (const char ch : c.input) plain = plain && static_cast<unsigned char>(ch) < 0x80;
    if (plain) ascii.push_back(&c);
  }
  for (auto _ : state) {
    for (const Case* c : ascii) {
      auto parsed = url::parse(c->input, c->base ? &*c->base : nullptr);
      benchmark::DoNotOptimize(parsed);
    }
  }
  report(state, ascii.size());
}
BENCHMARK(BM_ParseAsciiUrls);

void BM_BaselineCopyInputs(benchmark::State& state) {
  const auto& all = cases();
  for (auto _ : state) {
    for (const auto& c : all) {
      std::string copy(c.input);
      benchmark::DoNotOptimize(copy);
    }
  }
  report(state, all.size());
}
BENCHMARK(BM_BaselineCopyInputs);

}  // namespace
