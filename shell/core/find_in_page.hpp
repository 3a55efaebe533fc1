// Find in page: which match is the current one as the user steps through them, and
// the count the find bar shows. The engine finds and counts; it does not say which of
// the matches it selected, so the bar follows the steps it asked for.
#pragma once

#include <cstddef>
#include <string>

namespace shell {

// Case-insensitive, wrapping around; more matches than this are not counted.
inline constexpr unsigned kFindMaxMatches = 1000;

class FindCount {
 public:
  // A new text to find: its first match will be the current one.
  void searched() { current_ = 1; total_ = 0; }
  // The engine's count for the text.
  void counted(unsigned total);
  void next();
  void previous();

  unsigned current() const { return total_ == 0 ? 0 : current_; }
  unsigned total() const { return total_; }

 private:
  unsigned current_ = 1;
  unsigned total_ = 0;
};

// The find bar's own words: the entry's placeholder and its buttons' names.
enum class FindBarText { kPlaceholder, kPreviousMatch, kNextMatch };
std::string find_bar_text(FindBarText which);

// "3 of 12"; "No matches" for none; "" before anything is looked for.
std::string find_count_text(unsigned current, unsigned total, bool searched);

// The width, in characters, the count is given: its longest text for up to 999 matches,
// so that the bar keeps its layout as the count changes.
std::size_t find_count_width();

}  // namespace shell
