/*
 * Checks the pages built into the program and the PageSet class that looks them up. The built-in
 * pages are decompressed and compared byte for byte with their source files, and their script hash
 * with a digest computed elsewhere. A small hand-made set then pins the lookup order, the order of
 * script hashes and what happens to damaged data. The stream header and the hash text are decoded
 * by helpers here, so the checks do not lean on the code that produced them.
 */
#include "shell/core/page_set.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "pages/local_pages.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a page's source as raw bytes. The key begins with a slash, so it can be appended to the
// directory as it is. EXPECT is used because ASSERT cannot appear in a function that returns a
// value; a missing file is reported and yields an empty buffer.
Bytes source_file(const std::string& key) {
  std::ifstream in(std::string(BRIVANE_PAGES_SOURCE_DIR) + key, std::ios::binary);
  EXPECT_TRUE(in) << key;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Compresses test text with quality 5 and a 16-bit window. The size goes in as the room available
// and comes out as the bytes written, so the buffer is cut to it afterwards.
Bytes compress(std::string_view text) {
  Bytes out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 16, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

// The window size a Brotli stream header declares (RFC 7932, section 9.1).
int window_bits(const Bytes& stream) {
  const unsigned first = stream.at(0);
  // The window code has variable length, read from the lowest bit up. A single 0 bit means 16.
  if ((first & 1) == 0) return 16;
  // After a 1 bit, three bits that are not all zero give 18 to 24. A first byte ending in the bits
  // 1011 has n = 5, so the window is 22, the value the built-in pages must have.
  if (const unsigned n = (first >> 1) & 7; n != 0) return 17 + static_cast<int>(n);
  // With those three bits zero, the next three decide: zero means 17, and 2 to 7 mean 10 to 15.
  const unsigned m = (first >> 4) & 7;
  return m == 0 ? 17 : 8 + static_cast<int>(m);
}

// The digest inside a CSP hash source "'sha256-<base64>'", as lower-case hex; decoded
// here by hand (RFC 4648), not by the library that encoded it.
std::string hex_digest_of_source(std::string_view source) {
  constexpr std::string_view kPrefix = "'sha256-";
  // The error texts returned here and below can never equal a hex digest, so a malformed source
  // fails the comparison and the message says why.
  if (!source.starts_with(kPrefix) || !source.ends_with('\'')) return "not a hash source";
  source = source.substr(kPrefix.size(), source.size() - kPrefix.size() - 1);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string hex;
  unsigned bits = 0;
  int count = 0;
  for (const char c : source) {
    if (c == '=') break;
    const auto value = kAlphabet.find(c);
    if (value == std::string_view::npos) return "not base64";
    // Each character adds six bits at the low end, and count says how many are still unread. After
    // "TW" (19 and 22) there are 12 bits: the top eight give the byte 4d and four remain. Older
    // bits fall off the top of the unsigned value, which does no harm as they were already used.
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      const unsigned byte = (bits >> count) & 0xFF;
      hex.push_back("0123456789abcdef"[byte >> 4]);
      hex.push_back("0123456789abcdef"[byte & 0xF]);
    }
  }
  return hex;
}

const char* const kKeys[] = {"/index.html", "/styles.css", "/main.js", "/assets/javascript.svg",
                             "/assets/vorel.svg"};

TEST(LocalPages, HoldExactlyTheFivePagesCompressedFromTheirSources) {
  const auto pages = brivane::local_pages();
  std::vector<std::string> keys;
  for (const auto& entry : pages->entries()) {
    keys.push_back(entry.key);
    const Bytes stored(entry.compressed.begin(), entry.compressed.end());
    // Differs from the 16 bits used by compress above, so the pages are checked for the setting
    // they were built with.
    EXPECT_EQ(window_bits(stored), 22) << entry.key;
    EXPECT_NE(stored, source_file(entry.key)) << entry.key << " is stored uncompressed";
    EXPECT_EQ(shell::brotli_decompress(entry.compressed), source_file(entry.key)) << entry.key;
  }
  // Both lists are sorted because the order of entries does not matter. Comparing whole lists also
  // catches a missing, extra or repeated key.
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> expected(std::begin(kKeys), std::end(kKeys));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(keys, expected);
}

TEST(LocalPages, GetDecompressesIntoAFreshBufferEachCall) {
  const auto pages = brivane::local_pages();
  for (const char* key : kKeys) {
    auto first = pages->get(key);
    auto second = pages->get(key);
    // Stops before the dereferences below if either call found nothing.
    ASSERT_TRUE(first && second) << key;
    EXPECT_EQ(*first, source_file(key));
    EXPECT_EQ(*first, *second);
    // Both buffers are alive at this point, so different addresses mean that they are separate.
    EXPECT_NE(first->data(), second->data());
  }
}

TEST(LocalPages, GetNormalisesTheKeyAndKnowsOnlyItsEntries) {
  const auto pages = brivane::local_pages();
  EXPECT_EQ(pages->get("main.js"), source_file("/main.js"));
  EXPECT_EQ(pages->get("assets/vorel.svg"), source_file("/assets/vorel.svg"));
  for (const char* absent : {"", "/", "/index", "index", "/MAIN.JS", "/assets", "//main.js"}) {
    EXPECT_EQ(pages->get(absent), std::nullopt) << absent;
  }
}

// Against CMake's own SHA-256 of pages/main.js (BRIVANE_MAIN_JS_SHA256), not the
// generator's GLib calls.
TEST(LocalPages, ScriptHashIsTheCspSourceOfMainJs) {
  const auto pages = brivane::local_pages();
  const std::vector<std::string> global = pages->script_hashes("/main.js");
  ASSERT_EQ(global.size(), 1u);
  const std::string& expected = global[0];
  // The prefix with its quote takes 8 characters, the base64 of a 32-byte digest 44 and the
  // closing quote 1, which makes 53.
  EXPECT_EQ(expected.size(), 53u);
  EXPECT_EQ(hex_digest_of_source(expected), BRIVANE_MAIN_JS_SHA256);
  // Every page gets the global hash and no inline ones.
  for (const char* key : kKeys) {
    EXPECT_EQ(pages->script_hashes(key), std::vector<std::string>{expected}) << key;
  }
}

struct ServeCase {
  const char* path;
  const char* key;
  const char* media_type;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter. Without
// it a failing case would be printed as raw bytes of the struct.
void PrintTo(const ServeCase& c, std::ostream* out) { *out << "\"" << c.path << "\""; }

class LocalPagesServe : public testing::TestWithParam<ServeCase> {};

// Each path in the list gets an answer, with the key telling which page was chosen. Unknown paths,
// and /../main.js too, end at the start page. Percent escapes are decoded before the lookup, so
// /%6Dain.js finds /main.js, and a trailing slash does not hide a file.
TEST_P(LocalPagesServe, AnswersWithTheKeyItFallsBackTo) {
  const auto pages = brivane::local_pages();
  const auto& c = GetParam();
  const auto served = pages->serve(c.path);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->key, c.key);
  EXPECT_EQ(served->media_type, c.media_type);
  EXPECT_EQ(served->bytes, source_file(c.key));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LocalPagesServe,
    testing::Values(ServeCase{"/", "/index.html", "text/html"},
                    ServeCase{"", "/index.html", "text/html"},
                    ServeCase{"//", "/index.html", "text/html"},
                    ServeCase{"/index", "/index.html", "text/html"},
                    ServeCase{"/index.html", "/index.html", "text/html"},
                    ServeCase{"/assets/", "/index.html", "text/html"},
                    ServeCase{"/assets", "/index.html", "text/html"},
                    ServeCase{"/no/such/page", "/index.html", "text/html"},
                    ServeCase{"/%FF%FE", "/index.html", "text/html"},
                    ServeCase{"/../main.js", "/index.html", "text/html"},
                    ServeCase{"/styles.css", "/styles.css", "text/css"},
                    ServeCase{"/main.js", "/main.js", "text/javascript"},
                    ServeCase{"/main.js/", "/main.js", "text/javascript"},
                    ServeCase{"/%6Dain.js", "/main.js", "text/javascript"},
                    ServeCase{"main.js", "/main.js", "text/javascript"},
                    ServeCase{"/assets/javascript.svg", "/assets/javascript.svg", "image/svg+xml"},
                    ServeCase{"/assets%2Fvorel.svg", "/assets/vorel.svg", "image/svg+xml"}));

// A set of its own for the lookup order: exact key, then ".html", then "/index.html".
shell::PageSet lookup_order_set(std::vector<Bytes>& storage) {
  // The keys overlap on purpose, so that the wrong order would return a different text: /guide
  // matches both /guide.html and /guide/index.html, and /exact also has an .html neighbour. The
  // last key contains the UTF-8 bytes of U+FFFD, the character that replaces an invalid byte in a
  // path.
  const std::pair<const char*, const char*> pages[] = {
      {"/index.html", "start"},
      {"/guide.html", "guide page"},
      {"/guide/index.html", "guide dir"},
      {"/docs/index.html", "docs dir"},
      {"/exact", "exact"},
      {"/exact.html", "exact page"},
      {"/caf\xc3\xa9.html", "accented"},
      {"/bad\xef\xbf\xbd.html", "replaced"},
  };
  std::vector<shell::PageSet::Entry> entries;
  // Room for all the streams is reserved first, so no push_back moves the earlier ones while
  // entries are being made from them. The caller owns the storage and keeps it next to the set.
  storage.reserve(std::size(pages));
  for (const auto& [key, text] : pages) {
    storage.push_back(compress(text));
    entries.push_back({key, "text/html", storage.back()});
  }
  // The hash texts are not real digests; the tests need only tell the global one from the inline
  // one.
  shell::PageSet::InlineScriptHashes inline_hashes{{"/guide.html", {"'sha256-inline'"}}};
  return shell::PageSet(std::move(entries), {"'sha256-global'"}, std::move(inline_hashes));
}

TEST(PageSetServe, TriesExactThenHtmlThenDirectoryIndexThenStartPage) {
  std::vector<Bytes> storage;
  const shell::PageSet set = lookup_order_set(storage);
  // Each path is paired with the text of the page it must reach. /docs/index becomes
  // /docs/index.html by adding .html, and /guide/ loses its slash and so finds guide.html before
  // the directory's index. The byte from %FF is not valid UTF-8 and matches the key with the
  // replacement character.
  const std::pair<const char*, const char*> cases[] = {
      {"/exact", "exact"},        {"/guide", "guide page"}, {"/guide/", "guide page"},
      {"/docs", "docs dir"},      {"/docs/", "docs dir"},   {"/docs/index", "docs dir"},
      {"/caf%C3%A9", "accented"}, {"/bad%FF", "replaced"},  {"/missing", "start"},
  };
  for (const auto& [path, text] : cases) {
    const auto served = set.serve(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->bytes, bytes_of(text)) << path;
  }
}

TEST(PageSetServe, NothingWithoutAStartPage) {
  const Bytes stream = compress("x");
  const shell::PageSet set({{"/a.css", "text/css", stream}}, {}, {});
  // An exact match needs no start page. The two paths after it match nothing, and without
  // /index.html there is nothing left to fall back to.
  EXPECT_TRUE(set.serve("/a.css"));
  EXPECT_EQ(set.serve("/"), std::nullopt);
  EXPECT_EQ(set.serve("/b"), std::nullopt);
}

TEST(PageSetScriptHashes, GlobalFirstThenThePagesInlineOnes) {
  std::vector<Bytes> storage;
  const shell::PageSet set = lookup_order_set(storage);
  EXPECT_EQ(set.script_hashes("/guide.html"),
            (std::vector<std::string>{"'sha256-global'", "'sha256-inline'"}));
  // The key is normalised here as in get, so the missing slash makes no difference.
  EXPECT_EQ(set.script_hashes("guide.html"),
            (std::vector<std::string>{"'sha256-global'", "'sha256-inline'"}));
  // A page without inline scripts of its own gets just the global hash.
  EXPECT_EQ(set.script_hashes("/exact"), std::vector<std::string>{"'sha256-global'"});
}

TEST(BrotliDecompress, RefusesDamagedStreams) {
  const Bytes good = compress("the quick brown fox jumps over the lazy dog, twice over");
  // The intact stream is checked first, so the refusals below cannot come from a decoder that
  // refuses everything.
  EXPECT_EQ(shell::brotli_decompress(good),
            bytes_of("the quick brown fox jumps over the lazy dog, twice over"));

  // Lacks the final byte, so the stream ends before it is complete.
  const Bytes truncated(good.begin(), good.end() - 1);
  Bytes trailing_copy = good;
  // A complete stream followed by one extra byte counts as damaged too, so stopping at the end of
  // the valid data is not enough.
  trailing_copy.push_back(0);
  const Bytes& trailing = trailing_copy;
  const Bytes garbage = bytes_of("\xff\xff\xff\xff not brotli");
  for (const Bytes* stream : {&truncated, &trailing, &garbage}) {
    EXPECT_EQ(shell::brotli_decompress(*stream), std::nullopt);
  }

  // A set can be built around a damaged page. The damage shows when the page is asked for, and
  // both get and serve then answer with nothing instead of a partial page.
  const shell::PageSet set({{"/index.html", "text/html", truncated}}, {}, {});
  EXPECT_EQ(set.get("/index.html"), std::nullopt);
  EXPECT_EQ(set.serve("/"), std::nullopt);
}

}  // namespace
