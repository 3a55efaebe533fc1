// Unicode Normalization Form C (UAX #15) over character data given by the caller, so
// that the same algorithm runs on the library's data and on the generator's. Internal
// to the url library.
//
// Data provides, for any code point that is not a Hangul syllable or jamo (those are
// algorithmic and handled here):
//   void decomposition(char32_t c, std::u32string& out) const;  // appends the one-level
//                                       // canonical decomposition, nothing when none
//   unsigned combining_class(char32_t c) const;
//   char32_t composition(char32_t first, char32_t second) const; // 0 when none; primary
//                                       // composites only (no composition exclusions)
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace url::detail {

namespace hangul {
constexpr char32_t kSBase = 0xAC00;
constexpr char32_t kLBase = 0x1100;
constexpr char32_t kVBase = 0x1161;
constexpr char32_t kTBase = 0x11A7;
constexpr char32_t kLCount = 19;
constexpr char32_t kVCount = 21;
constexpr char32_t kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount;
constexpr char32_t kSCount = kLCount * kNCount;
}  // namespace hangul

template <class Data>
void append_canonical_decomposition(char32_t c, const Data& data, std::u32string& out) {
  using namespace hangul;
  if (c >= kSBase && c < kSBase + kSCount) {
    const char32_t index = c - kSBase;
    out.push_back(kLBase + index / kNCount);
    out.push_back(kVBase + (index % kNCount) / kTCount);
    if (index % kTCount != 0) out.push_back(kTBase + index % kTCount);
    return;
  }
  std::u32string mapping;
  data.decomposition(c, mapping);
  if (mapping.empty()) {
    out.push_back(c);
    return;
  }
  for (const char32_t d : mapping) append_canonical_decomposition(d, data, out);
}

template <class Data>
char32_t compose_pair(char32_t first, char32_t second, const Data& data) {
  using namespace hangul;
  if (first >= kLBase && first < kLBase + kLCount && second >= kVBase &&
      second < kVBase + kVCount) {
    return kSBase + ((first - kLBase) * kVCount + (second - kVBase)) * kTCount;
  }
  if (first >= kSBase && first < kSBase + kSCount && (first - kSBase) % kTCount == 0 &&
      second > kTBase && second < kTBase + kTCount) {
    return first + (second - kTBase);
  }
  return data.composition(first, second);
}

// Replaces `text` by its NFC form.
template <class Data>
void normalize_nfc(std::u32string& text, const Data& data) {
  std::u32string decomposed;
  decomposed.reserve(text.size());
  for (const char32_t c : text) append_canonical_decomposition(c, data, decomposed);

  // Canonical ordering: each run of non-starters sorted by class, stably, in
  // O(n log n) however long the run.
  std::u32string classes(decomposed.size(), 0);
  for (std::size_t i = 0; i < decomposed.size(); ++i) {
    classes[i] = data.combining_class(decomposed[i]);
  }
  std::vector<std::pair<char32_t, char32_t>> run;  // class, code point
  for (std::size_t start = 0; start < decomposed.size();) {
    if (classes[start] == 0) {
      ++start;
      continue;
    }
    std::size_t end = start + 1;
    bool sorted = true;
    for (; end < decomposed.size() && classes[end] != 0; ++end) {
      sorted = sorted && classes[end - 1] <= classes[end];
    }
    if (!sorted) {
      run.clear();
      for (std::size_t i = start; i < end; ++i) run.emplace_back(classes[i], decomposed[i]);
      std::stable_sort(run.begin(), run.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (std::size_t i = start; i < end; ++i) {
        classes[i] = run[i - start].first;
        decomposed[i] = run[i - start].second;
      }
    }
    start = end;
  }

  // Canonical composition: a character joins the last starter unless something between
  // them is a starter or has a class at least its own.
  text.clear();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t starter = kNone;
  char32_t last_class = 0;
  for (std::size_t i = 0; i < decomposed.size(); ++i) {
    const char32_t c = decomposed[i];
    const char32_t cc = classes[i];
    if (starter != kNone) {
      const bool adjacent = text.size() == starter + 1;
      if (adjacent || (last_class != 0 && last_class < cc)) {
        if (const char32_t composite = compose_pair(text[starter], c, data)) {
          text[starter] = composite;
          continue;
        }
      }
    }
    if (cc == 0) starter = text.size();
    last_class = cc;
    text.push_back(c);
  }
}

}  // namespace url::detail
