/*
 * Finds the application's compiled-in pages by key and unpacks them on request. Entries are looked
 * up through find(), which gives the key its leading slash and goes from the index to a position
 * in entries_. get() tries exactly one key, while serve() turns a URL path into several candidate
 * keys and takes the first that exists. Bytes are decompressed anew on each call, so the set
 * itself does not change after construction.
 */
#include "shell/core/page_set.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>
#include <utility>

#include "url/encoding.hpp"

namespace shell {

namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

std::string with_leading_slash(std::string_view key) {
  if (!key.empty() && key.front() == '/') return std::string(key);
  std::string normalised = "/";
  normalised += key;
  return normalised;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> output;
  std::array<std::uint8_t, 16384> chunk;
  // The decoder moves these two forward as it consumes input, so they live outside the loop; the
  // output pair is reset on each round to reuse the chunk. 40000 bytes of output arrive as 16384,
  // 16384 and 7232.
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  for (;;) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    output.insert(output.end(), chunk.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;
        return output;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the whole stream was given: truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

PageSet::PageSet(std::vector<Entry> entries, std::vector<std::string> global_script_hashes,
                 InlineScriptHashes inline_script_hashes)
    : entries_(std::move(entries)),
      global_script_hashes_(std::move(global_script_hashes)),
      inline_script_hashes_(std::move(inline_script_hashes)) {
  // emplace keeps the first of two entries with the same key; the later one stays in entries_ but
  // is never looked up.
  for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].key, i);
}

const PageSet::Entry* PageSet::find(std::string_view key) const {
  const auto it = index_.find(with_leading_slash(key));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

std::optional<std::vector<std::uint8_t>> PageSet::get(std::string_view key) const {
  const Entry* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  return brotli_decompress(entry->compressed);
}

std::vector<std::string> PageSet::script_hashes(std::string_view page_key) const {
  std::vector<std::string> hashes = global_script_hashes_;
  // The match is by exact key, without serve()'s candidates: "about" finds the hashes of "/about"
  // but not those of "/about.html". ServedPage::key is the form that fits.
  const auto it = inline_script_hashes_.find(with_leading_slash(page_key));
  if (it != inline_script_hashes_.end()) {
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  }
  return hashes;
}

std::optional<ServedPage> PageSet::serve(std::string_view url_path) const {
  // "/docs/" becomes "docs" and is tried as "/docs", "/docs.html", "/docs/index.html" and last
  // "/index.html"; "/" becomes empty and goes straight to "index.html".
  if (!url_path.empty() && url_path.back() == '/') url_path.remove_suffix(1);
  std::string path = url::utf8_decode_lossy(url::percent_decode(url_path));
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";

  // The lookup is by exact key only, so "." and ".." segments never reach anything
  // outside the set.
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    const Entry* entry = find(candidate);
    if (entry == nullptr) continue;
    auto bytes = brotli_decompress(entry->compressed);
    // An entry that exists but does not decompress ends the search; the later candidates are not
    // tried.
    if (!bytes) return std::nullopt;
    return ServedPage{entry->key, std::move(*bytes), entry->media_type};
  }
  return std::nullopt;
}

}  // namespace shell
