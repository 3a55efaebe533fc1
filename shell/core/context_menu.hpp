// What the page's context menu offers: only items that work in this window. The
// backend describes what was clicked, builds the menu from the items answered and
// carries them out; for an editable field it keeps the engine's own items (editing
// and spelling) without those that would open another window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// What the click hit, in neutral terms.
struct ContextTarget {
  std::optional<std::string> link;   // the link's address
  std::optional<std::string> image;  // the image's address
  bool editable = false;
  bool selection = false;  // text is selected
  std::string page;        // the address the main frame shows
  std::string own_origin;  // the window's own origin; empty: none
  bool can_go_back = false;
  bool can_go_forward = false;
};

enum class ContextItem {
  kOpenLink,            // in the window
  kOpenLinkInBrowser,   // through the opener
  kCopyLinkAddress,
  kDownloadLinkedFile,  // only where the download rule keeps it
  kSendEmail,           // a mail link, through the opener
  kCopyEmailAddress,
  kCopyImage,
  kCopyImageAddress,
  kSaveImageAs,         // asks where, then the download rules
  kCopy,                // the selected text
  kBack,
  kForward,
  kReload,
  kPrint,
  // The engine's items for the field, spelling included; its Select All says what the
  // Edit menu says (kSelectAll's label).
  kEngineEditing,
  kSelectAll,
  kSeparator,
};

// The menu, top to bottom, separators between the groups; empty: no menu.
std::vector<ContextItem> context_menu_items(const ContextTarget& target);

// The label of an item the backend makes itself (none for kEngineEditing and
// kSeparator).
const char* context_item_label(ContextItem item);

// The address a mail link writes to ("mailto:a%40b.org?subject=x" gives "a@b.org"),
// or nullopt when `link` is no mail link.
std::optional<std::string> email_address(std::string_view link);

// The name "Save Image As…" suggests for an image: the last part of its path,
// decoded, as a safe file name ("image" when the path names none).
std::string image_file_name(std::string_view image);

}  // namespace shell
