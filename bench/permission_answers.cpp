// The time one answer costs the permission store: the whole file's text is written
// again at every answer, so its cost grows with the answers kept. Against the same
// answers held in a plain JSON value and dumped once, the cheapest text of them.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/core/permission_decisions.hpp"

namespace {

using shell::SitePermission;

std::string origin(std::int64_t i) { return "https://site" + std::to_string(i) + ".example"; }

shell::PermissionDecisions stored(std::int64_t count) {
  shell::PermissionDecisions decisions;
  const std::vector<SitePermission> notifications{SitePermission::kNotifications};
  for (std::int64_t i = 0; i < count; ++i) decisions.record(origin(i), notifications, i % 3 != 0);
  return decisions;
}

// One more answer and the store's text, as an answer in the window does.
void BM_AnswerWithStoredAnswers(benchmark::State& state) {
  shell::PermissionDecisions decisions = stored(state.range(0));
  const std::vector<SitePermission> camera{SitePermission::kCamera};
  bool allowed = false;
  for (auto _ : state) {
    decisions.record(origin(state.range(0) / 2), camera, allowed = !allowed);
    std::string text = decisions.serialize();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnswerWithStoredAnswers)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same answers already in a JSON value, dumped: what any writer must at least do.
void BM_PlainJsonDump(benchmark::State& state) {
  nlohmann::json json = nlohmann::json::object();
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    json[origin(i)] = {{"notifications", i % 3 != 0 ? "allow" : "deny"}};
  }
  json[origin(state.range(0) / 2)]["camera"] = "deny";
  for (auto _ : state) {
    std::string text = json.dump(2) + "\n";
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainJsonDump)->Arg(1000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading them at start.
void BM_ReadStoredAnswers(benchmark::State& state) {
  const std::string text = stored(state.range(0)).serialize();
  for (auto _ : state) {
    auto decisions = shell::PermissionDecisions::parse(text);
    benchmark::DoNotOptimize(decisions);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadStoredAnswers)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
