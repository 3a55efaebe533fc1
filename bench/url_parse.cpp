// Parsing speed of the URL library on three corpora, side by side with ada (the C++
// URL parser Node.js uses) when the build has it (url_bench_ada), in the same run:
//
//   realistic  10,000 seeded URLs of the shapes met on the web (tests/unit/support/
//              url_corpora.hpp), the same every run;
//   wpt        every input of the web-platform-tests' urltestdata.json with its base;
//   mutations  the fuzzer's seed corpus: the conformance inputs, realistic URLs and
//              seeded mutations of both, many of them broken (no goal; there for the
//              comparison of results above all); only those that are valid UTF-8, as
//              ada takes nothing else;
//   extra      the URLs of a file given with --urls FILE (one a line), for instance
//              ada's own benchmark URLs; left out without it.
//
// The bench says how many of each corpus's URLs the parser's short way takes (those
// already in serialized form). Before timing, each corpus is parsed by both libraries and every result compared:
// failure or success, href and every component. Timing alternates the two libraries
// round by round, so that a busy machine slows both alike, and reports the median of
// the rounds' ns per URL and of their ratios.
//
//   url_bench [--rounds N] [--urls FILE] [--realistic-count N] [--show-differences N]
//             [--only CORPUS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/unit/support/url_corpora.hpp"
#include "url/parse_paths.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

#ifdef BRIVANE_BENCH_WITH_ADA
#include "ada.h"
#endif

namespace {

struct Corpus {
  std::string name;
  double goal;  // the ratio to ada's time it should stay within; 0 for none
  std::vector<std::string> inputs;
  std::vector<int> base_of;  // index into bases, or -1
  std::vector<std::string> bases;
};

Corpus realistic_corpus(std::size_t count) {
  Corpus c{"realistic", 1.00, url_corpora::realistic_urls(count, 20270104), {}, {}};
  c.base_of.assign(c.inputs.size(), -1);
  return c;
}

Corpus wpt_corpus() {
  Corpus c{"wpt", 0.95, {}, {}, {}};
  std::ifstream file(std::string(BRIVANE_TEST_DATA) + "/urltestdata.json");
  const auto data = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  if (!data.is_array()) return c;
  for (const auto& test : data) {
    if (!test.is_object() || !test["input"].is_string()) continue;
    int base = -1;
    if (test["base"].is_string()) {
      const auto text = test["base"].get<std::string>();
      if (!url::parse(text)) continue;  // the case is about a base that does not parse
      const auto known = std::find(c.bases.begin(), c.bases.end(), text);
      base = static_cast<int>(known - c.bases.begin());
      if (known == c.bases.end()) c.bases.push_back(text);
    }
    c.inputs.push_back(test["input"].get<std::string>());
    c.base_of.push_back(base);
  }
  return c;
}

Corpus mutation_corpus() {
  Corpus c{"mutations", 0, {}, {}, {}};
  for (auto& input :
       url_corpora::mutation_corpus(std::string(BRIVANE_TEST_DATA) + "/urltestdata.json")) {
    if (url::is_valid_utf8(input)) c.inputs.push_back(std::move(input));
  }
  c.base_of.assign(c.inputs.size(), -1);
  return c;
}

std::optional<Corpus> file_corpus(const char* path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  Corpus c{"extra", 0.90, {}, {}, {}};
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    c.inputs.push_back(line);
    c.base_of.push_back(-1);
  }
  return c;
}

// What one parse gave, as the URL API shows it.
struct Result {
  bool ok = false;
  std::string parts[10];
  bool operator==(const Result& other) const {
    if (ok != other.ok) return false;
    for (int i = 0; i < 10; ++i) {
      if (parts[i] != other.parts[i]) return false;
    }
    return true;
  }
};
constexpr const char* kPartNames[10] = {"href", "protocol", "username", "password", "host",
                                        "hostname", "port", "pathname", "search", "hash"};

// The library's side: its bases parsed once, then the corpus in one loop.
class Ours {
 public:
  explicit Ours(const Corpus& c) : corpus_(c) {
    for (const auto& b : c.bases) bases_.push_back(*url::parse(b));
  }
  const url::Url* base(std::size_t i) const {
    return corpus_.base_of[i] < 0 ? nullptr : &bases_[static_cast<std::size_t>(corpus_.base_of[i])];
  }
  Result result(std::size_t i) const {
    Result r;
    const auto u = url::parse(corpus_.inputs[i], base(i));
    if (!u) return r;
    r.ok = true;
    const std::string_view parts[10] = {u->href(),     u->protocol(), u->username(), u->password(),
                                        u->host(),     u->hostname(), u->port(),     u->pathname(),
                                        u->search(),   u->hash()};
    for (int k = 0; k < 10; ++k) r.parts[k] = parts[k];
    return r;
  }
  std::size_t pass() const {
    std::size_t sink = 0;
    for (std::size_t i = 0; i < corpus_.inputs.size(); ++i) {
      const auto u = url::parse(corpus_.inputs[i], base(i));
      sink += u ? u->href().size() : 1;
    }
    return sink;
  }

 private:
  const Corpus& corpus_;
  std::vector<url::Url> bases_;
};

#ifdef BRIVANE_BENCH_WITH_ADA
class Ada {
 public:
  explicit Ada(const Corpus& c) : corpus_(c) {
    for (const auto& b : c.bases) bases_.push_back(*ada::parse<ada::url_aggregator>(b));
  }
  const ada::url_aggregator* base(std::size_t i) const {
    return corpus_.base_of[i] < 0 ? nullptr : &bases_[static_cast<std::size_t>(corpus_.base_of[i])];
  }
  Result result(std::size_t i) const {
    Result r;
    const auto u = ada::parse<ada::url_aggregator>(corpus_.inputs[i], base(i));
    if (!u) return r;
    r.ok = true;
    const std::string_view parts[10] = {
        u->get_href(),     u->get_protocol(), u->get_username(), u->get_password(),
        u->get_host(),     u->get_hostname(), u->get_port(),     u->get_pathname(),
        u->get_search(),   u->get_hash()};
    for (int k = 0; k < 10; ++k) r.parts[k] = parts[k];
    return r;
  }
  std::size_t pass() const {
    std::size_t sink = 0;
    for (std::size_t i = 0; i < corpus_.inputs.size(); ++i) {
      const auto u = ada::parse<ada::url_aggregator>(corpus_.inputs[i], base(i));
      sink += u ? u->get_href().size() : 1;
    }
    return sink;
  }

 private:
  const Corpus& corpus_;
  std::vector<ada::url_aggregator> bases_;
};
#endif

volatile std::size_t g_sink = 0;

// Seconds for `passes` passes of `run`.
template <typename Run>
double time_passes(const Run& run, int passes) {
  const auto start = std::chrono::steady_clock::now();
  for (int p = 0; p < passes; ++p) g_sink = g_sink + run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Enough passes for about 20 ms.
template <typename Run>
int passes_for(const Run& run) {
  int passes = 1;
  while (time_passes(run, passes) < 0.02 && passes < (1 << 20)) passes *= 2;
  return passes;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Returns whether every result matched (always true without ada).
bool run_corpus(const Corpus& c, int rounds, [[maybe_unused]] int show) {
  const Ours ours(c);
  std::size_t short_way = 0;
  for (const auto& input : c.inputs) short_way += url::detail::parse_serialized_http(input) ? 1 : 0;
  std::printf("%-10s %6zu URLs, %zu of them (%.0f %%) already serialized http(s) URLs\n",
              c.name.c_str(), c.inputs.size(), short_way,
              100.0 * static_cast<double>(short_way) / static_cast<double>(c.inputs.size()));
  bool identical = true;
#ifdef BRIVANE_BENCH_WITH_ADA
  const Ada ada(c);
  std::size_t same = 0;
  int shown = 0;
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    const Result a = ours.result(i);
    const Result b = ada.result(i);
    if (a == b) {
      ++same;
      continue;
    }
    if (shown++ >= show) continue;
    std::printf("  differs: \"%s\"%s\n", url_corpora::printable(c.inputs[i]).c_str(),
                c.base_of[i] >= 0 ? (" against \"" + url_corpora::printable(c.bases[static_cast<std::size_t>(c.base_of[i])]) + "\"").c_str() : "");
    if (a.ok != b.ok) {
      std::printf("    brivane %s, ada %s\n", a.ok ? "parses" : "fails", b.ok ? "parses" : "fails");
      continue;
    }
    for (int k = 0; k < 10; ++k) {
      if (a.parts[k] != b.parts[k]) {
        std::printf("    %s: brivane \"%s\", ada \"%s\"\n", kPartNames[k],
                    url_corpora::printable(a.parts[k]).c_str(), url_corpora::printable(b.parts[k]).c_str());
      }
    }
  }
  identical = same == c.inputs.size();
  std::printf("  results identical to ada's: %zu of %zu\n", same, c.inputs.size());
#endif
  const auto ours_pass = [&] { return ours.pass(); };
  const int passes = passes_for(ours_pass);
  const double per_url = 1e9 / static_cast<double>(passes) / static_cast<double>(c.inputs.size());
  std::vector<double> ours_ns;
#ifdef BRIVANE_BENCH_WITH_ADA
  const auto ada_pass = [&] { return ada.pass(); };
  std::vector<double> ada_ns;
  std::vector<double> ratios;
#endif
  for (int r = 0; r < rounds; ++r) {
    // Alternate which goes first, so neither always runs on a warmer cache.
#ifdef BRIVANE_BENCH_WITH_ADA
    double a_time;
    double b_time;
    if (r % 2 == 0) {
      a_time = time_passes(ours_pass, passes);
      b_time = time_passes(ada_pass, passes);
    } else {
      b_time = time_passes(ada_pass, passes);
      a_time = time_passes(ours_pass, passes);
    }
    ours_ns.push_back(a_time * per_url);
    ada_ns.push_back(b_time * per_url);
    ratios.push_back(a_time / b_time);
#else
    ours_ns.push_back(time_passes(ours_pass, passes) * per_url);
#endif
  }
  std::printf("  brivane %8.1f ns/URL (median of %d rounds)\n", median(ours_ns), rounds);
#ifdef BRIVANE_BENCH_WITH_ADA
  const double ratio = median(ratios);
  std::printf("  ada     %8.1f ns/URL\n", median(ada_ns));
  std::printf("  brivane/ada %.3fx (rounds from %.3fx to %.3fx)", ratio,
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
  if (c.goal > 0) {
    std::printf(", goal <= %.2fx: %s", c.goal, ratio <= c.goal ? "met" : "NOT met");
  }
  std::printf("\n");
#endif
  return identical;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  int show = 10;
  std::size_t realistic_count = 10000;
  const char* urls_file = nullptr;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--rounds" && has_value) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--urls" && has_value) {
      urls_file = argv[++i];
    } else if (arg == "--realistic-count" && has_value) {
      realistic_count = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--only" && has_value) {
      only = argv[++i];
    } else if (arg == "--show-differences" && has_value) {
      show = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: %s [--rounds N] [--urls FILE] [--realistic-count N] "
                   "[--show-differences N] [--only realistic|wpt|mutations|extra]\n",
                   argv[0]);
      return 2;
    }
  }
#ifdef BRIVANE_BENCH_WITH_ADA
  std::printf("against ada %s, built with the same flags in this build\n", ADA_VERSION);
#elif defined(BRIVANE_BENCH_ADA_TARGET)
  std::printf("ada: not in this program; " BRIVANE_BENCH_ADA_TARGET
              " is this benchmark against it (ninja " BRIVANE_BENCH_ADA_TARGET ")\n");
#else
  std::printf("ada: its sources are not at hand (BRIVANE_ADA_DIR in bench/CMakeLists.txt), "
              "so this run has no comparison\n");
#endif
  std::vector<Corpus> corpora;
  corpora.push_back(realistic_corpus(realistic_count));
  corpora.push_back(wpt_corpus());
  if (corpora.back().inputs.empty()) {
    std::fprintf(stderr, "cannot read urltestdata.json\n");
    return 1;
  }
  corpora.push_back(mutation_corpus());
  if (urls_file != nullptr) {
    auto extra = file_corpus(urls_file);
    if (!extra) {
      std::fprintf(stderr, "cannot read %s\n", urls_file);
      return 1;
    }
    corpora.push_back(std::move(*extra));
  } else {
    std::printf("extra: no --urls file given, left out\n");
  }
  bool identical = true;
  for (const auto& c : corpora) {
    if (only.empty() || only == c.name) identical = run_corpus(c, rounds, show) && identical;
  }
  return identical ? 0 : 1;
}
