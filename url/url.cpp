// The basic URL parser of the WHATWG URL Standard, one function per state, writing the
// serialization as it goes: the components come out in the order the serializer
// writes them, so the href is built in place and each accessor is a slice of it.
#include "url/url.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "url/ascii.hpp"
#include "url/encoding.hpp"
#include "url/host.hpp"
#include "url/parse_paths.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace url {
namespace {

// at() returns input bytes as 0 to 255, so -1 cannot collide with one.
constexpr int kEof = -1;
// Marks path_end_ and query_end_ as not yet written. run() turns down any href whose size plus two
// reaches this value, so a real offset is not mistaken for it.
constexpr std::uint32_t kUnset = std::numeric_limits<std::uint32_t>::max();

bool is_scheme_code_point(int c) {
  return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
}

bool is_special_scheme(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "ws";
    case 3:
      return s == "wss" || s == "ftp";
    case 4:
      return s == "http" || s == "file";
    case 5:
      return s == "https";
    default:
      return false;
  }
}

// An empty result compares unequal to every number, so a scheme without a default keeps whatever
// port it was given.
std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// The letter pair must be a whole segment: "C:/x" and "C|" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Compares the raw segment. "%" is not in kPathSet, so an escaped dot would come through encoding
// unchanged and the answer is the same before and after.
bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
         equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// Without the cast, bytes from 0x80 up would be negative where char is signed, pass the comparison
// and be trimmed as if they were controls.
bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// A table of one small number per byte, made from a function of the byte.
template <typename Classify>
constexpr std::array<std::uint8_t, 256> byte_table(Classify classify) {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) table[b] = classify(static_cast<unsigned char>(b));
  return table;
}

// Whether one of 8 bytes read as a word is below 0x0E (tab, newline and carriage
// return are 0x09, 0x0A and 0x0D) or at or above 0x80.
bool word_may_need_preparing(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  return (((word - kOnes * 0x0E) & ~word) | word) & kHighs;
}

// What ends an authority, and its "@"s.
enum AuthorityByte : std::uint8_t { kAuthorityOther, kAuthorityAt, kAuthorityEnd };
template <bool kSpecial>
constexpr auto kAuthorityBytes = byte_table([](unsigned char b) -> std::uint8_t {
  if (b == '/' || b == '?' || b == '#' || (kSpecial && b == '\\')) return kAuthorityEnd;
  return b == '@' ? kAuthorityAt : kAuthorityOther;
});

// What the host state looks at: the end of the authority, ":" and the brackets.
enum HostByte : std::uint8_t { kHostOther, kHostEnd, kHostColon, kHostOpen, kHostClose };
template <bool kSpecial>
constexpr auto kHostBytes = byte_table([](unsigned char b) -> std::uint8_t {
  if (b == '/' || b == '?' || b == '#' || (kSpecial && b == '\\')) return kHostEnd;
  if (b == ':') return kHostColon;
  if (b == '[') return kHostOpen;
  return b == ']' ? kHostClose : kHostOther;
});

// The path percent-encode set with the bytes that end a path segment, for one look-up
// per byte that is copied as it is.
constexpr detail::ByteSet kPathScanSet = detail::kPathSet.with("/");
constexpr detail::ByteSet kSpecialPathScanSet = kPathScanSet.with("\\");

// The bytes of an http or https URL that is its own serialization, part by part: 1
// for a byte that would change or end the part, 0 for one that stays. A host byte
// stays when domain to ASCII keeps it as it is (lower-case letters, digits, "-", "_"
// and the "." between labels). A path, query or fragment byte stays when its
// percent-encode set leaves it alone; a path byte is also not a backslash, which a
// special URL reads as "/", and "/" stays in the path.
constexpr auto kHostByteChanges = byte_table([](unsigned char b) -> std::uint8_t {
  return !(is_ascii_lower_alpha(b) || is_ascii_digit(b) || b == '-' || b == '_' || b == '.');
});
constexpr auto kPathByteChanges = byte_table([](unsigned char b) -> std::uint8_t {
  return b != '/' && kSpecialPathScanSet.contains(b);
});
constexpr auto kQueryByteChanges = byte_table([](unsigned char b) -> std::uint8_t {
  return detail::kSpecialQuerySet.contains(b);
});
constexpr auto kFragmentByteChanges = byte_table([](unsigned char b) -> std::uint8_t {
  return detail::kFragmentSet.contains(b);
});

// Whether any byte of data[begin, end) changes, by `table`. No early exit: the loop has
// no branch to mispredict, and the parts are short.
bool any_byte_changes(const std::array<std::uint8_t, 256>& table, const char* data,
                      std::size_t begin, std::size_t end) {
  std::uint8_t changes = 0;
  for (std::size_t i = begin; i < end; ++i) changes |= table[static_cast<unsigned char>(data[i])];
  return changes != 0;
}

// Whether `host` is an IPv4 address as the host serializer writes it: four decimal
// numbers up to 255 without leading zeros, between dots.
bool is_serialized_ipv4(std::string_view host) {
  std::size_t parts = 0;
  for (std::size_t start = 0; start <= host.size(); ++parts) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::size_t length = dot - start;
    if (parts == 4 || length == 0 || length > 3 || (length > 1 && host[start] == '0')) return false;
    unsigned value = 0;
    for (std::size_t i = start; i < dot; ++i) {
      if (!is_ascii_digit(host[i])) return false;
      value = value * 10 + static_cast<unsigned>(host[i] - '0');
    }
    if (value > 255) return false;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

class Parser {
 public:
  // input_ is assigned in the body because prepare() may write cleaned_, which is declared after
  // input_ and is not yet constructed while input_ is being initialized.
  Parser(std::string_view input, const Url* base) : base_(base) { input_ = prepare(input); }

  std::optional<Url> run();

  // The short way for an absolute http or https URL that is already in its serialized
  // form: fills in `url` and returns true, or returns false for the whole parser.
  static bool parse_serialized_http(std::string_view input, Url& url);

 private:
  enum class State {
    kSchemeStart,
    kScheme,
    kNoScheme,
    kSpecialRelativeOrAuthority,
    kPathOrAuthority,
    kRelative,
    kRelativeSlash,
    kSpecialAuthoritySlashes,
    kSpecialAuthorityIgnoreSlashes,
    kAuthority,
    kHost,
    kPort,
    kFile,
    kFileSlash,
    kFileHost,
    kPathStart,
    kPath,
    kOpaquePath,
    kQuery,
    kFragment,
  };

  // Returns a view of the caller's bytes when nothing has to change, otherwise a view of cleaned_.
  std::string_view prepare(std::string_view input);

  // One per state. Each sees the code point at pointer_ (kEof past the end), may move
  // pointer_ and state_, and returns false for failure. Several consume a whole run
  // of input at once and leave pointer_ on its last code point or terminator.
  bool scheme_start_state(int c);
  bool scheme_state();
  bool no_scheme_state(int c);
  bool special_relative_or_authority_state(int c);
  bool path_or_authority_state(int c);
  bool relative_state(int c);
  bool relative_slash_state(int c);
  bool special_authority_slashes_state(int c);
  bool special_authority_ignore_slashes_state(int c);
  bool authority_state();
  bool host_state();
  bool port_state();
  bool file_state(int c);
  bool file_slash_state(int c);
  bool file_host_state();
  bool path_start_state(int c);
  bool path_state();
  bool opaque_path_state();
  bool query_state();
  bool fragment_state();

  // Takes a signed index so that looking one past the end or before the start gives kEof. The
  // unsigned cast keeps byte 0xFF from turning into -1, which is kEof.
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < input_.size()
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
               : kEof;
  }
  // Valid while a state is looking at its code point: run() has then brought pointer_ to between 0
  // and the input's size. A state that moves pointer_ back may leave it at -1, so read the
  // position before that.
  std::size_t position() const { return static_cast<std::size_t>(pointer_); }
  // Where the authority, its host or its port ends.
  bool ends_authority(char c) const {
    return c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }

  void set_scheme(std::string_view scheme);
  void copy_base_authority();
  void copy_base_path();
  void copy_base_query();
  void start_path();
  void shorten_path();
  void start_query();
  void start_fragment();
  void finish();

  // May point into the caller's buffer, which therefore has to outlive run().
  std::string_view input_;
  std::string cleaned_;  // the input when tabs, newlines or bad UTF-8 had to go
  const Url* base_;
  Url url_;
  // Bound to this object's url_, so url_ must be declared first.
  std::string& out_ = url_.href_;
  State state_ = State::kSchemeStart;
  // Signed because run() adds one after each state. A state that wants the next one to see the
  // same code point decrements first, which at the start of the input gives -1.
  std::ptrdiff_t pointer_ = 0;
  // special_ and file_ mirror the scheme written to out_. set_scheme() and copy_base_authority()
  // refresh them, and states that treat "\" as a slash depend on that having happened.
  bool special_ = false;
  bool file_ = false;
};

// https://url.spec.whatwg.org/#concept-basic-url-parser
std::string_view Parser::prepare(std::string_view input) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  bool tab_or_newline = false;
  std::size_t first_non_ascii = std::string_view::npos;
  const char* const data = input.data();
  const std::size_t size = input.size();
  const auto look_at = [&](std::size_t k) {
    tab_or_newline = tab_or_newline || is_tab_or_newline(data[k]);
    if (static_cast<unsigned char>(data[k]) >= 0x80 && first_non_ascii == std::string_view::npos) {
      first_non_ascii = k;
    }
  };
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (!word_may_need_preparing(word)) continue;
    for (std::size_t k = i; k < i + 8; ++k) look_at(k);
  }
  for (; i < size; ++i) look_at(i);
  if (first_non_ascii != std::string_view::npos &&
      !is_valid_utf8(input.substr(first_non_ascii))) {
    cleaned_ = utf8_decode_lossy(input);
    input = cleaned_;
  }
  if (tab_or_newline) {
    std::string stripped;
    stripped.reserve(input.size());
    for (const char c : input) {
      if (!is_tab_or_newline(c)) stripped.push_back(c);
    }
    cleaned_ = std::move(stripped);
    input = cleaned_;
  }
  return input;
}

std::optional<Url> Parser::run() {
  // Room for the usual case: the input, or the base and the input resolved against it.
  out_.reserve(input_.size() + (base_ != nullptr ? base_->href_.size() : 0) + 8);
  // Both stay unset until a "?" or "#" is reached or a base's query is copied; finish() closes
  // whatever is left.
  url_.path_end_ = kUnset;
  url_.query_end_ = kUnset;
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  while (true) {
    const int c = at(pointer_);
    bool ok = true;
    switch (state_) {
      case State::kSchemeStart:
        ok = scheme_start_state(c);
        break;
      case State::kScheme:
        ok = scheme_state();
        break;
      case State::kNoScheme:
        ok = no_scheme_state(c);
        break;
      case State::kSpecialRelativeOrAuthority:
        ok = special_relative_or_authority_state(c);
        break;
      case State::kPathOrAuthority:
        ok = path_or_authority_state(c);
        break;
      case State::kRelative:
        ok = relative_state(c);
        break;
      case State::kRelativeSlash:
        ok = relative_slash_state(c);
        break;
      case State::kSpecialAuthoritySlashes:
        ok = special_authority_slashes_state(c);
        break;
      case State::kSpecialAuthorityIgnoreSlashes:
        ok = special_authority_ignore_slashes_state(c);
        break;
      case State::kAuthority:
        ok = authority_state();
        break;
      case State::kHost:
        ok = host_state();
        break;
      case State::kPort:
        ok = port_state();
        break;
      case State::kFile:
        ok = file_state(c);
        break;
      case State::kFileSlash:
        ok = file_slash_state(c);
        break;
      case State::kFileHost:
        ok = file_host_state();
        break;
      case State::kPathStart:
        ok = path_start_state(c);
        break;
      case State::kPath:
        ok = path_state();
        break;
      case State::kOpaquePath:
        ok = opaque_path_state();
        break;
      case State::kQuery:
        ok = query_state();
        break;
      case State::kFragment:
        ok = fragment_state();
        break;
    }
    if (!ok) return std::nullopt;
    if (pointer_ >= size) break;
    ++pointer_;
  }
  // Offsets are 32-bit (kUnset included); a longer URL is not representable.
  if (out_.size() + 2 >= kUnset) return std::nullopt;
  // May lengthen the href by the two characters of "/.", which is why the size check above adds 2.
  finish();
  return std::move(url_);
}

// --- helpers that write the record --------------------------------------------------

// Writes "scheme:" with the scheme lower-cased.
void Parser::set_scheme(std::string_view scheme) {
  out_.resize(scheme.size() + 1);
  char* const to = out_.data();
  for (std::size_t i = 0; i < scheme.size(); ++i) to[i] = to_ascii_lower(scheme[i]);
  to[scheme.size()] = ':';
  url_.scheme_end_ = static_cast<std::uint32_t>(scheme.size());
  const std::string_view lower = url_.scheme();
  special_ = is_special_scheme(lower);
  file_ = lower == "file";
  url_.special_ = special_;
}

// The base's scheme, username, password, host and port.
void Parser::copy_base_authority() {
  const Url& base = *base_;
  // The copied prefix is identical to the base's, so the base's offsets up to port_end_ hold
  // unchanged.
  out_.assign(base.href_, 0, base.port_end_);
  url_.scheme_end_ = base.scheme_end_;
  url_.username_end_ = base.username_end_;
  url_.host_start_ = base.host_start_;
  url_.host_end_ = base.host_end_;
  url_.port_end_ = base.port_end_;
  url_.port_ = base.port_;
  url_.has_host_ = base.has_host_;
  url_.special_ = special_ = base.special_;
  file_ = base.scheme() == "file";
  // Taken from the output, not from base.path_start_, which lies two further on when finish() put
  // "/." before the base's path. For base "a:/.//b" the copy is "a:" with the path at 2, and
  // finish() adds "/." again if the new path needs it.
  url_.path_start_ = static_cast<std::uint32_t>(out_.size());
}

void Parser::copy_base_path() {
  const Url& base = *base_;
  out_.append(base.href_, base.path_start_, base.path_end_ - base.path_start_);
}

void Parser::copy_base_query() {
  const Url& base = *base_;
  // Equal offsets mean the base has no query at all. A lone "?" has length 1 and is copied.
  if (base.path_end_ == base.query_end_) return;
  // query_end_ is left alone here; start_fragment() or finish() sets it.
  url_.path_end_ = static_cast<std::uint32_t>(out_.size());
  out_.append(base.href_, base.path_end_, base.query_end_ - base.path_end_);
}

// Marks where the path begins; a URL without a host has empty authority slices.
void Parser::start_path() {
  const auto here = static_cast<std::uint32_t>(out_.size());
  if (!url_.has_host_) {
    // Collapsing the four offsets onto one point makes the host and port slices empty without a
    // separate check in those accessors.
    url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = here;
  }
  url_.path_start_ = here;
}

// https://url.spec.whatwg.org/#shorten-a-urls-path
// Removes the last path segment, except a file URL's lone drive letter.
void Parser::shorten_path() {
  const std::size_t start = url_.path_start_;
  if (out_.size() == start) return;
  // Three characters is exactly "/C:", so ".." cannot climb above the drive.
  if (file_ && out_.size() - start == 3 &&
      is_normalized_windows_drive_letter(std::string_view(out_).substr(start + 1, 2))) {
    return;
  }
  // A non-empty path here begins with "/", so the search cannot run back into the authority.
  // "/a/b" becomes "/a", and "/a" becomes empty.
  out_.resize(out_.rfind('/'));
}

void Parser::start_query() {
  // Recorded before the "?" is written, so the query slice includes its "?" and differs in length
  // from a missing query.
  url_.path_end_ = static_cast<std::uint32_t>(out_.size());
  out_.push_back('?');
  state_ = State::kQuery;
}

void Parser::start_fragment() {
  const auto here = static_cast<std::uint32_t>(out_.size());
  // Still unset means there was no query: the path ends here too, and the query slice is empty.
  if (url_.path_end_ == kUnset) url_.path_end_ = here;
  url_.query_end_ = here;
  out_.push_back('#');
  state_ = State::kFragment;
}

// https://url.spec.whatwg.org/#concept-url-serializer
void Parser::finish() {
  const auto end = static_cast<std::uint32_t>(out_.size());
  if (url_.path_end_ == kUnset) url_.path_end_ = end;
  if (url_.query_end_ == kUnset) url_.query_end_ = end;
  // Without a host, a path that starts with an empty segment would read back as an
  // authority; the serializer puts "/." in front of it.
  const std::uint32_t start = url_.path_start_;
  if (!url_.has_host_ && !url_.opaque_path_ && url_.path_end_ - start > 1 &&
      out_[start + 1] == '/') {
    out_.insert(start, "/.");
    url_.path_start_ += 2;
    url_.path_end_ += 2;
    url_.query_end_ += 2;
  }
}

// --- the states -----------------------------------------------------------------------

// https://url.spec.whatwg.org/#scheme-start-state
bool Parser::scheme_start_state(int c) {
  if (is_ascii_alpha(c)) {
    state_ = State::kScheme;
  } else {
    state_ = State::kNoScheme;
    --pointer_;
  }
  return true;
}

// https://url.spec.whatwg.org/#scheme-state
// The scheme always starts at the first code point, so the buffer is input_[0, end).
bool Parser::scheme_state() {
  // Starts at the second code point; scheme_start_state() has already accepted the first as a
  // letter.
  std::size_t end = position();
  while (end < input_.size() && is_scheme_code_point(input_[end])) ++end;
  if (end == input_.size() || input_[end] != ':') {
    // Not a scheme after all: start over, reading the input as a relative reference.
    state_ = State::kNoScheme;
    // run() raises this to 0. Being below the input's size, it also keeps the loop going when the
    // scan had reached the end.
    pointer_ = -1;
    return true;
  }
  set_scheme(input_.substr(0, end));
  pointer_ = static_cast<std::ptrdiff_t>(end);
  // Tested before special_, because "file" is a special scheme as well and would otherwise take
  // the general route.
  if (file_) {
    state_ = State::kFile;
  } else if (special_ && base_ != nullptr && base_->scheme() == url_.scheme()) {
    // "http:x" against an http base is a relative reference, whereas against an https base it
    // names the host "x".
    state_ = State::kSpecialRelativeOrAuthority;
  } else if (special_) {
    state_ = State::kSpecialAuthoritySlashes;
  } else if (at(pointer_ + 1) == '/') {
    state_ = State::kPathOrAuthority;
    // Steps onto the slash, so path_or_authority_state() sees what follows it.
    ++pointer_;
  } else {
    url_.opaque_path_ = true;
    start_path();
    state_ = State::kOpaquePath;
  }
  return true;
}

// https://url.spec.whatwg.org/#no-scheme-state
bool Parser::no_scheme_state(int c) {
  // Also guarantees a base for relative_state(), whose other entry, from scheme_state(), checks
  // for one itself.
  if (base_ == nullptr || (base_->opaque_path_ && c != '#')) return false;
  if (base_->opaque_path_) {
    // Only a fragment can be added to a URL with an opaque path.
    const Url& base = *base_;
    // Copies up to the query's end, which drops the base's own fragment.
    out_.assign(base.href_, 0, base.query_end_);
    url_.scheme_end_ = base.scheme_end_;
    url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ = base.port_end_;
    url_.path_start_ = base.path_start_;
    url_.path_end_ = base.path_end_;
    url_.opaque_path_ = true;
    url_.special_ = special_ = base.special_;
    start_fragment();
    return true;
  }
  state_ = base_->scheme() != "file" ? State::kRelative : State::kFile;
  --pointer_;
  return true;
}

// https://url.spec.whatwg.org/#special-relative-or-authority-state
bool Parser::special_relative_or_authority_state(int c) {
  // Needs both slashes. "http:/x" on an http base goes on to relative_state() and keeps the base's
  // host.
  if (c == '/' && at(pointer_ + 1) == '/') {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::kRelative;
    --pointer_;
  }
  return true;
}

// https://url.spec.whatwg.org/#path-or-authority-state
bool Parser::path_or_authority_state(int c) {
  if (c == '/') {
    state_ = State::kAuthority;
  } else {
    start_path();
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

// https://url.spec.whatwg.org/#relative-state
bool Parser::relative_state(int c) {
  // Sets special_ for the backslash test and leaves just "scheme:" in out_, which is what
  // authority_state() expects to append "//" to. Without a slash, copy_base_authority() overwrites
  // it.
  set_scheme(base_->scheme());
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::kRelativeSlash;
    return true;
  }
  copy_base_authority();
  copy_base_path();
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    copy_base_query();
    start_fragment();
  } else if (c != kEof) {
    shorten_path();
    state_ = State::kPath;
    --pointer_;
  } else {
    copy_base_query();
  }
  return true;
}

// https://url.spec.whatwg.org/#relative-slash-state
bool Parser::relative_slash_state(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::kAuthority;
  } else {
    // Sets path_start_ with nothing after it, so the base's path is replaced. path_state() writes
    // the slash that was consumed here.
    copy_base_authority();
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

// https://url.spec.whatwg.org/#special-authority-slashes-state
bool Parser::special_authority_slashes_state(int c) {
  state_ = State::kSpecialAuthorityIgnoreSlashes;
  if (c == '/' && at(pointer_ + 1) == '/') {
    ++pointer_;
  } else {
    --pointer_;
  }
  return true;
}

// https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
bool Parser::special_authority_ignore_slashes_state(int c) {
  if (c != '/' && c != '\\') {
    state_ = State::kAuthority;
    --pointer_;
  }
  return true;
}

// https://url.spec.whatwg.org/#authority-state
// Reads the whole authority: everything before its last "@" is the credentials, split
// at the first ":", and the rest is left to the host state. Earlier "@"s belong to the
// credentials and are percent-encoded with them.
bool Parser::authority_state() {
  out_.append("//");
  url_.has_host_ = true;
  const auto& bytes = special_ ? kAuthorityBytes<true> : kAuthorityBytes<false>;
  const char* const data = input_.data();
  const std::size_t size = input_.size();
  std::size_t end = position();
  std::size_t last_at = std::string_view::npos;
  for (; end < size; ++end) {
    const std::uint8_t kind = bytes[static_cast<unsigned char>(data[end])];
    if (kind == kAuthorityOther) continue;
    if (kind == kAuthorityEnd) break;
    last_at = end;
  }
  const std::string_view authority = input_.substr(position(), end - position());
  const std::size_t at_sign =
      last_at == std::string_view::npos ? last_at : last_at - position();
  std::size_t host_begin = position();
  url_.username_end_ = static_cast<std::uint32_t>(out_.size());
  if (at_sign != std::string_view::npos) {
    if (at_sign + 1 == authority.size()) return false;  // credentials but no host
    const std::string_view credentials = authority.substr(0, at_sign);
    const std::size_t colon = credentials.find(':');
    const std::size_t start = out_.size();
    detail::percent_encode(out_, credentials.substr(0, colon), detail::kUserinfoSet);
    url_.username_end_ = static_cast<std::uint32_t>(out_.size());
    if (colon != std::string_view::npos && colon + 1 < credentials.size()) {
      out_.push_back(':');
      detail::percent_encode(out_, credentials.substr(colon + 1), detail::kUserinfoSet);
    }
    if (out_.size() != start) out_.push_back('@');
    host_begin += at_sign + 1;
  }
  url_.host_start_ = static_cast<std::uint32_t>(out_.size());
  pointer_ = static_cast<std::ptrdiff_t>(host_begin) - 1;
  state_ = State::kHost;
  return true;
}

// https://url.spec.whatwg.org/#host-state
bool Parser::host_state() {
  const auto& bytes = special_ ? kHostBytes<true> : kHostBytes<false>;
  const char* const data = input_.data();
  const std::size_t size = input_.size();
  std::size_t end = position();
  bool inside_brackets = false;
  for (; end < size; ++end) {
    const std::uint8_t kind = bytes[static_cast<unsigned char>(data[end])];
    if (kind == kHostOther) continue;
    if (kind == kHostEnd || (kind == kHostColon && !inside_brackets)) break;
    if (kind == kHostOpen) inside_brackets = true;
    if (kind == kHostClose) inside_brackets = false;
  }
  const std::string_view buffer = input_.substr(position(), end - position());
  const bool port_follows = end < input_.size() && input_[end] == ':';
  if (buffer.empty() && (port_follows || special_)) return false;  // host missing
  if (!detail::parse_host(buffer, !special_, out_)) return false;
  url_.host_end_ = url_.port_end_ = static_cast<std::uint32_t>(out_.size());
  if (port_follows) {
    state_ = State::kPort;
    pointer_ = static_cast<std::ptrdiff_t>(end);
  } else {
    start_path();
    state_ = State::kPathStart;
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
  }
  return true;
}

// https://url.spec.whatwg.org/#port-state
bool Parser::port_state() {
  std::size_t end = position();
  unsigned value = 0;
  while (end < input_.size() && is_ascii_digit(input_[end])) {
    // Saturate: anything past 65535 fails, however long.
    value = value * 10 + static_cast<unsigned>(input_[end] - '0');
    // With the cap, the largest intermediate value is 65536 * 10 + 9, so no run of digits can
    // overflow.
    if (value > 65535) value = 65536;
    ++end;
  }
  if (end < input_.size() && !ends_authority(input_[end])) return false;
  if (end > position()) {
    if (value > 65535) return false;
    if (default_port(url_.scheme()) != value) {
      out_.push_back(':');
      detail::append_decimal(out_, value);
      url_.port_ = static_cast<std::uint16_t>(value);
    }
  }
  url_.port_end_ = static_cast<std::uint32_t>(out_.size());
  start_path();
  state_ = State::kPathStart;
  pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
  return true;
}

// https://url.spec.whatwg.org/#file-state
bool Parser::file_state(int c) {
  // Needed although scheme_state() may have written it: a reference without a scheme comes here
  // straight from no_scheme_state() with nothing in out_.
  set_scheme("file");
  // The host is the empty string until something sets it.
  out_.append("//");
  url_.has_host_ = true;
  url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.port_end_ =
      static_cast<std::uint32_t>(out_.size());
  if (c == '/' || c == '\\') {
    state_ = State::kFileSlash;
    return true;
  }
  if (base_ != nullptr && base_->scheme() == "file") {
    // Replaces the empty host written above with the base's.
    copy_base_authority();
    copy_base_path();
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      copy_base_query();
      start_fragment();
    } else if (c != kEof) {
      // The input may name its own drive, as in "file:C:/x"; otherwise the base's last segment
      // makes way for the new one.
      if (!starts_with_windows_drive_letter(input_.substr(position()))) {
        shorten_path();
      } else {
        out_.resize(url_.path_start_);  // a drive letter replaces the base's path
      }
      state_ = State::kPath;
      --pointer_;
    } else {
      copy_base_query();
    }
    return true;
  }
  start_path();
  state_ = State::kPath;
  --pointer_;
  return true;
}

// https://url.spec.whatwg.org/#file-slash-state
bool Parser::file_slash_state(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::kFileHost;
    return true;
  }
  if (base_ != nullptr && base_->scheme() == "file") {
    copy_base_authority();
    // "file:/path" on a base with a drive letter stays on that drive.
    const std::string_view base_path = base_->pathname();
    // For "/C:/a" the next slash is at 3, giving length 2 and "C:". With no second slash the
    // length is huge and substr() clips it to the rest.
    const std::string_view first_segment =
        base_path.empty() ? base_path : base_path.substr(1, base_path.find('/', 1) - 1);
    if (!starts_with_windows_drive_letter(input_.substr(position())) &&
        is_normalized_windows_drive_letter(first_segment)) {
      out_.push_back('/');
      out_.append(first_segment);
    }
  } else {
    start_path();
  }
  state_ = State::kPath;
  --pointer_;
  return true;
}

// https://url.spec.whatwg.org/#file-host-state
bool Parser::file_host_state() {
  std::size_t end = position();
  while (end < input_.size()) {
    const char ch = input_[end];
    // ":" does not end the host here, so anything that looks like a port goes to parse_host() with
    // the rest.
    if (ch == '/' || ch == '\\' || ch == '?' || ch == '#') break;
    ++end;
  }
  const std::string_view buffer = input_.substr(position(), end - position());
  if (is_windows_drive_letter(buffer)) {
    // "file://C:/": the drive letter is the first path segment, not a host. Reading it
    // again in the path state gives what carrying the buffer over would.
    start_path();
    state_ = State::kPath;
    --pointer_;
    return true;
  }
  if (!buffer.empty()) {
    out_.resize(url_.host_start_);
    if (!detail::parse_host(buffer, false, out_)) return false;
    // Checked on parse_host()'s output, not on the raw input. Cutting back to host_start_ leaves
    // the empty host that file_state() set up.
    if (std::string_view(out_).substr(url_.host_start_) == "localhost") {
      out_.resize(url_.host_start_);
    }
    url_.host_end_ = url_.port_end_ = static_cast<std::uint32_t>(out_.size());
  }
  start_path();
  state_ = State::kPathStart;
  pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
  return true;
}

// https://url.spec.whatwg.org/#path-start-state
bool Parser::path_start_state(int c) {
  if (special_) {
    state_ = State::kPath;
    // Steps over a slash that is present, because path_state() writes the one before each segment
    // itself.
    if (c != '/' && c != '\\') --pointer_;
  } else if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    state_ = State::kPath;
    if (c != '/') --pointer_;
  }
  return true;
}

// https://url.spec.whatwg.org/#path-state
// Reads the segments up to the query, the fragment or the end in one go. Each segment
// is percent-encoded as it is read; the buffer of the Standard is the segment's
// percent-encoding, which is dot-free exactly when the raw segment is, so a dot
// segment or a drive letter is taken back out and handled on its own.
bool Parser::path_state() {
  const detail::ByteSet& scan = special_ ? kSpecialPathScanSet : kPathScanSet;
  std::size_t start = position();
  while (true) {
    const std::size_t mark = out_.size();
    out_.push_back('/');
    const std::size_t end = detail::percent_encode_until(
        out_, input_, start, scan, detail::kPathSet, [this](unsigned char b) {
          return b == '/' || b == '?' || b == '#' || (special_ && b == '\\');
        });
    const int c = at(static_cast<std::ptrdiff_t>(end));
    const bool slash = c == '/' || (special_ && c == '\\');
    const std::size_t length = end - start;
    const char first = length == 0 ? '\0' : input_[start];
    // Dot segments are at most 6 bytes ("%2e%2e") and start with "." or "%"; a drive
    // letter is 2 bytes.
    if (length != 0 && length <= 6 && (first == '.' || first == '%')) {
      const std::string_view segment = input_.substr(start, length);
      if (is_double_dot_segment(segment)) {
        out_.resize(mark);
        shorten_path();
        if (!slash) out_.push_back('/');
      } else if (is_single_dot_segment(segment)) {
        out_.resize(mark);
        if (!slash) out_.push_back('/');
      }
    } else if (length == 2 && file_ && mark == url_.path_start_ &&
               is_windows_drive_letter(input_.substr(start, 2))) {
      out_[mark + 2] = ':';
    }
    pointer_ = static_cast<std::ptrdiff_t>(end);
    if (!slash) {
      if (c == '?') start_query();
      if (c == '#') start_fragment();
      return true;
    }
    start = end + 1;
  }
}

// https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
bool Parser::opaque_path_state() {
  const std::size_t end = std::min(input_.find_first_of("?#", position()), input_.size());
  std::string_view run = input_.substr(position(), end - position());
  // A space right before the query or fragment is escaped, so that stripping trailing
  // spaces from a re-parsed href cannot change the path.
  const bool escape_last_space = end < input_.size() && !run.empty() && run.back() == ' ';
  // One space is taken off and escaped, and any before it stay as they are: "a:b  ?q" gives "a:b
  // %20?q".
  if (escape_last_space) run.remove_suffix(1);
  detail::percent_encode(out_, run, detail::kC0ControlSet);
  if (escape_last_space) out_.append("%20");
  pointer_ = static_cast<std::ptrdiff_t>(end);
  if (end < input_.size()) {
    if (input_[end] == '?') {
      start_query();
    } else {
      start_fragment();
    }
  }
  return true;
}

// https://url.spec.whatwg.org/#query-state
bool Parser::query_state() {
  const detail::ByteSet& set = special_ ? detail::kSpecialQuerySet : detail::kQuerySet;
  const std::size_t end = detail::percent_encode_until(out_, input_, position(), set, set,
                                                       [](unsigned char b) { return b == '#'; });
  pointer_ = static_cast<std::ptrdiff_t>(end);
  if (end < input_.size()) start_fragment();
  return true;
}

// https://url.spec.whatwg.org/#fragment-state
bool Parser::fragment_state() {
  // Takes everything left. "#" is not in kFragmentSet, so later ones are kept as they are.
  detail::percent_encode(out_, input_.substr(position()), detail::kFragmentSet);
  pointer_ = static_cast<std::ptrdiff_t>(input_.size());
  return true;
}

// An absolute http or https URL whose href would be the input itself (but for the "/"
// of an empty path) takes none of the parser's states: no white space to trim, no tab
// or newline, the scheme in lower case, no credentials, a host of lower-case ASCII
// labels that is not a number and needs no IDNA (no "xn--" label) or a serialized IPv4
// address, a port only when it is not the default one and has no leading zeros, and a
// path, query and fragment with nothing to percent-encode and no dot segment.
// Everything else, or anything in doubt, goes the whole way.
bool Parser::parse_serialized_http(std::string_view input, Url& url) {
  const char* const data = input.data();
  const std::size_t size = input.size();
  std::size_t i;
  std::uint32_t default_port_number;
  if (size >= 8 && std::memcmp(data, "https://", 8) == 0) {
    i = 8;
    default_port_number = 443;
  } else if (size >= 7 && std::memcmp(data, "http://", 7) == 0) {
    i = 7;
    default_port_number = 80;
  } else {
    return false;
  }
  if (size >= kUnset / 2) return false;
  const std::size_t host_start = i;
  while (i < size && kHostByteChanges[static_cast<unsigned char>(data[i])] == 0) ++i;
  const std::size_t host_end = i;
  const std::string_view host(data + host_start, host_end - host_start);
  // An empty host or last label (a trailing ".") is for the host parser, and so is
  // a label that may need IDNA ("xn--" anywhere, to be brief), or a last label that
  // starts with a digit, a number, unless the host is an IPv4 address in its
  // serialized form already.
  if (host.empty() || host.back() == '.' || host.find("xn--") != std::string_view::npos) {
    return false;
  }
  const std::size_t last_dot = host.rfind('.');
  const char last_label = host[last_dot == std::string_view::npos ? 0 : last_dot + 1];
  if (is_ascii_digit(last_label) && !is_serialized_ipv4(host)) return false;
  std::size_t port_end = host_end;
  std::optional<std::uint16_t> port;
  if (i < size && data[i] == ':') {
    std::uint32_t value = 0;
    std::size_t k = i + 1;
    while (k < size && k - i <= 5 && is_ascii_digit(data[k])) {
      value = value * 10 + static_cast<std::uint32_t>(data[k] - '0');
      ++k;
    }
    const std::size_t digits = k - i - 1;
    if (digits == 0 || digits > 5 || (digits > 1 && data[i + 1] == '0') || value > 65535 ||
        value == default_port_number) {
      return false;
    }
    port = static_cast<std::uint16_t>(value);
    i = port_end = k;
  }
  // What follows the authority: the path up to the first "?" or "#", the query up to
  // the first "#", the fragment. Whatever else ended the host or the port is for the
  // parser.
  if (i < size && data[i] != '/' && data[i] != '?' && data[i] != '#') return false;
  const void* hash = std::memchr(data + i, '#', size - i);
  const std::size_t query_end = hash == nullptr ? size : static_cast<const char*>(hash) - data;
  const void* question = std::memchr(data + i, '?', query_end - i);
  const std::size_t path_end =
      question == nullptr ? query_end : static_cast<const char*>(question) - data;
  const bool has_path = path_end > i;
  // The path starts with "/", which stays. A dot segment starts with "." or "%" (of
  // "%2e"); only then are the segments looked at.
  std::uint8_t path_changes = 0;
  bool maybe_dot_segment = false;
  for (std::size_t k = i + 1; k < path_end; ++k) {
    const auto b = static_cast<unsigned char>(data[k]);
    path_changes |= kPathByteChanges[b];
    maybe_dot_segment |= (data[k - 1] == '/') & ((b == '.') | (b == '%'));
  }
  if (path_changes != 0 ||
      any_byte_changes(kQueryByteChanges, data, std::min(path_end + 1, query_end), query_end) ||
      any_byte_changes(kFragmentByteChanges, data, std::min(query_end + 1, size), size)) {
    return false;
  }
  if (maybe_dot_segment) {
    for (std::size_t segment = i + 1; segment <= path_end;) {
      const std::size_t end = std::min(input.find('/', segment), path_end);
      const std::string_view s = input.substr(segment, end - segment);
      if (is_single_dot_segment(s) || is_double_dot_segment(s)) return false;
      segment = end + 1;
    }
  }

  // An empty path serializes as "/".
  const std::uint32_t shift = has_path ? 0 : 1;
  std::string& href = url.href_;
  if (has_path) {
    href.assign(data, size);
  } else {
    href.reserve(size + 1);
    href.assign(data, path_end);
    href.push_back('/');
    href.append(data + path_end, size - path_end);
  }
  url.scheme_end_ = static_cast<std::uint32_t>(host_start - 3);
  url.username_end_ = url.host_start_ = static_cast<std::uint32_t>(host_start);
  url.host_end_ = static_cast<std::uint32_t>(host_end);
  url.port_end_ = url.path_start_ = static_cast<std::uint32_t>(port_end);
  url.path_end_ = static_cast<std::uint32_t>(path_end) + shift;
  url.query_end_ = static_cast<std::uint32_t>(query_end) + shift;
  url.port_ = port;
  url.has_host_ = true;
  url.opaque_path_ = false;
  url.special_ = true;
  return true;
}

// --- the record's accessors -----------------------------------------------------------

std::string_view Url::href() const { return href_; }

std::string_view Url::protocol() const {
  // Includes the ":". The empty test covers a Url with no href, where scheme_end_ + 1 would claim
  // a character that is not there.
  return std::string_view(href_).substr(0, href_.empty() ? 0 : scheme_end_ + 1);
}

std::string_view Url::username() const {
  if (!has_host_) return {};
  return std::string_view(href_).substr(scheme_end_ + 3, username_end_ - (scheme_end_ + 3));
}

std::string_view Url::password() const {
  // A username alone is followed by "@", so the ":" test tells whether a password was written.
  if (username_end_ >= host_start_ || href_[username_end_] != ':') return {};
  return std::string_view(href_).substr(username_end_ + 1, host_start_ - 1 - (username_end_ + 1));
}

std::string_view Url::host() const {
  // Runs to port_end_, so it includes ":port" when there is one; hostname() stops at host_end_.
  return std::string_view(href_).substr(host_start_, port_end_ - host_start_);
}

std::string_view Url::hostname() const {
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::string_view Url::port() const {
  if (port_end_ == host_end_) return {};
  return std::string_view(href_).substr(host_end_ + 1, port_end_ - host_end_ - 1);
}

std::string_view Url::pathname() const {
  return std::string_view(href_).substr(path_start_, path_end_ - path_start_);
}

std::string_view Url::search() const {
  // Gives the same empty result for no query and for a lone "?"; query() tells them apart.
  if (query_end_ - path_end_ <= 1) return {};
  return std::string_view(href_).substr(path_end_, query_end_ - path_end_);
}

std::string_view Url::hash() const {
  if (href_.size() - query_end_ <= 1) return {};
  return std::string_view(href_).substr(query_end_);
}

std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::optional<std::string_view> Url::query() const {
  if (path_end_ == query_end_) return std::nullopt;
  return std::string_view(href_).substr(path_end_ + 1, query_end_ - path_end_ - 1);
}

std::optional<std::string_view> Url::fragment() const {
  // As with query(), a lone "#" gives an empty string and not nullopt, where hash() is empty for
  // both.
  if (query_end_ == href_.size()) return std::nullopt;
  return std::string_view(href_).substr(query_end_ + 1);
}

std::optional<std::uint16_t> Url::port_number() const { return port_; }
bool Url::has_opaque_path() const { return opaque_path_; }
bool Url::is_special() const { return special_; }

// https://url.spec.whatwg.org/#concept-basic-url-parser
// An absolute http or https URL is parsed the same against any base, so the short
// way needs none.
std::optional<Url> parse(std::string_view input, const Url* base) {
  Url url;
  if (Parser::parse_serialized_http(input, url)) return url;
  return Parser(input, base).run();
}

namespace detail {

std::optional<Url> parse_serialized_http(std::string_view input) {
  Url url;
  if (Parser::parse_serialized_http(input, url)) return url;
  return std::nullopt;
}

std::optional<Url> parse_the_whole_way(std::string_view input, const Url* base) {
  return Parser(input, base).run();
}

}  // namespace detail

}  // namespace url
