/*
 * Keeps the position among a page's matches and words the find bar. The engine's total enters
 * through counted(), next() and previous() step with wrap-around, and find_count_text() formats
 * the numbers handed to it.
 */
#include "shell/core/find_in_page.hpp"

#include <algorithm>

#include "shell/core/translate.hpp"

namespace shell {

void FindCount::counted(unsigned total) {
  total_ = total;
  // A position still in range survives a recount; 7 with a new total of 5 becomes 1.
  if (current_ < 1 || current_ > total_) current_ = 1;
}

void FindCount::next() {
  if (total_ == 0) return;
  // At 3 of 3 this gives 3 % 3 + 1 = 1. The check above also prevents a division by zero.
  current_ = current_ % total_ + 1;
}

void FindCount::previous() {
  if (total_ == 0) return;
  current_ = current_ == 1 ? total_ : current_ - 1;
}

std::string find_bar_text(FindBarText which) {
  switch (which) {
    case FindBarText::kPlaceholder:
      return tr("Find in page");
    case FindBarText::kPreviousMatch:
      return tr("Previous match");
    case FindBarText::kNextMatch:
      return tr("Next match");
  }
  return {};
}

std::size_t find_count_width() {
  std::size_t widest = 0;
  // Characters, not bytes; the widest count of a page up to 999 matches.
  auto characters = [](const std::string& text) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are skipped, so "é" counts once.
    for (const unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
  };
  for (const auto& text : {find_count_text(0, 0, true), find_count_text(999, 999, true)}) {
    widest = std::max(widest, characters(text));
  }
  return widest;
}

std::string find_count_text(unsigned current, unsigned total, bool searched) {
  if (!searched) return {};
  if (total == 0) return tr("No matches");
  // One text for every count: the number of matches decides the plural form.
  std::string text = tr_plural("{current} of {total}", "{current} of {total}", total);
  auto put = [&text](std::string_view mark, unsigned value) {
    if (const auto at = text.find(mark); at != std::string::npos) {
      text.replace(at, mark.size(), std::to_string(value));
    }
  };
  put("{current}", current);
  put("{total}", total);
  return text;
}

}  // namespace shell
