/*
 * Turns a description of what was clicked into an ordered list of menu items, and supplies the
 * texts that go with them. The list is built group by group, link, then image, then selection, and
 * the page's own items are used only when those leave it empty. Labels are looked up separately,
 * item by item. The address and file name helpers parse a URL first and decode its percent escapes
 * last, so an escaped delimiter cannot change where the URL is split. Nothing is kept between
 * calls.
 */
#include "shell/core/context_menu.hpp"

#include <array>
#include <utility>

#include "shell/core/download_name.hpp"
#include "shell/core/origin.hpp"
#include "shell/core/translate.hpp"
#include "url/url.hpp"

namespace shell {
namespace {

// The texts are only marked here and translated on lookup. An item without an entry gets an empty
// label, so a new item needs a row and a larger array size.
constexpr std::array<std::pair<ContextItem, const char*>, 15> kLabels{{
    {ContextItem::kOpenLink, SHELL_TEXT("_Open Link")},
    {ContextItem::kOpenLinkInBrowser, SHELL_TEXT("Open Link in _Browser")},
    {ContextItem::kCopyLinkAddress, SHELL_TEXT("Copy Link A_ddress")},
    {ContextItem::kDownloadLinkedFile, SHELL_TEXT("_Download Linked File")},
    {ContextItem::kSendEmail, SHELL_TEXT("_Send Email")},
    {ContextItem::kCopyEmailAddress, SHELL_TEXT("Copy _Email Address")},
    {ContextItem::kCopyImage, SHELL_TEXT("Cop_y Image")},
    {ContextItem::kCopyImageAddress, SHELL_TEXT("Copy Image Add_ress")},
    {ContextItem::kSaveImageAs, SHELL_TEXT("Sa_ve Image As…")},
    {ContextItem::kCopy, SHELL_TEXT("_Copy")},
    {ContextItem::kBack, SHELL_TEXT("_Back")},
    {ContextItem::kForward, SHELL_TEXT("_Forward")},
    {ContextItem::kReload, SHELL_TEXT("_Reload")},
    {ContextItem::kPrint, SHELL_TEXT("_Print…")},
    {ContextItem::kSelectAll, SHELL_TEXT("Select _All")},
}};

// An address that does not parse matches no scheme, so such a link is treated as an ordinary one,
// without the browser item.
bool is_scheme(std::string_view link, std::string_view scheme) {
  auto parsed = url::parse(link);
  return parsed && parsed->scheme() == scheme;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it is copied as it stands. In "a%40b" the digits give 4 * 16
// + 0 = 64, which is '@', and the index skips both.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Adding the separator only before a non-empty group on a non-empty menu keeps separators from
// coming first, last or twice in a row.
void add_group(std::vector<ContextItem>& menu, const std::vector<ContextItem>& group) {
  if (group.empty()) return;
  if (!menu.empty()) menu.push_back(ContextItem::kSeparator);
  menu.insert(menu.end(), group.begin(), group.end());
}

}  // namespace

std::vector<ContextItem> context_menu_items(const ContextTarget& target) {
  // A field's own menu: the engine knows its editing and spelling.
  if (target.editable) return {ContextItem::kEngineEditing};
  std::vector<ContextItem> menu;
  if (target.link) {
    const std::string& link = *target.link;
    if (is_scheme(link, "mailto")) {
      add_group(menu, {ContextItem::kSendEmail, ContextItem::kCopyEmailAddress});
    } else {
      std::vector<ContextItem> group{ContextItem::kOpenLink};
      if (is_scheme(link, "http") || is_scheme(link, "https")) {
        group.push_back(ContextItem::kOpenLinkInBrowser);
      }
      group.push_back(ContextItem::kCopyLinkAddress);
      if (!target.own_origin.empty() && download_allowed(target.page, link, target.own_origin)) {
        group.push_back(ContextItem::kDownloadLinkedFile);
      }
      add_group(menu, group);
    }
  }
  if (target.image) {
    std::vector<ContextItem> group{ContextItem::kCopyImage, ContextItem::kCopyImageAddress};
    if (!target.own_origin.empty() &&
        download_allowed(target.page, *target.image, target.own_origin)) {
      group.push_back(ContextItem::kSaveImageAs);
    }
    add_group(menu, group);
  }
  if (target.selection) add_group(menu, {ContextItem::kCopy});
  // The page's own items where the click hit nothing else.
  if (menu.empty()) {
    if (target.can_go_back) menu.push_back(ContextItem::kBack);
    if (target.can_go_forward) menu.push_back(ContextItem::kForward);
    // Added unconditionally, so a click that hit nothing else still gets a menu.
    menu.push_back(ContextItem::kReload);
    menu.push_back(ContextItem::kPrint);
  }
  return menu;
}

const char* context_item_label(ContextItem item) {
  for (const auto& [known, label] : kLabels) {
    if (known == item) return tr(label);
  }
  return "";
}

std::optional<std::string> email_address(std::string_view link) {
  auto parsed = url::parse(link);
  if (!parsed || parsed->scheme() != "mailto") return std::nullopt;
  return percent_decoded(parsed->pathname());
}

std::string image_file_name(std::string_view image) {
  auto parsed = url::parse(image);
  std::string_view path = parsed && !parsed->has_opaque_path() ? parsed->pathname() : "";
  // "/img/cat.png" gives "cat.png"; "/img/" gives an empty name and so "image", as does an opaque
  // path.
  path = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  if (path.empty()) return "image";
  return safe_file_name(percent_decoded(path));
}

}  // namespace shell
