/*
 * Checks which context menu items a click produces and the texts derived from the clicked address.
 * Each menu case starts from a page on the application's own origin, changes a few fields of the
 * target and compares the complete ordered item list. The remaining tests cover item labels, the
 * address taken out of a mail link and the file name suggested for an image.
 */
#include "shell/core/context_menu.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Item = ContextItem;
constexpr Item kSep = Item::kSeparator;

// Baseline target with nothing under the pointer. The page address ends in a slash and the origin
// does not, so the two can't be matched by comparing whole strings.
ContextTarget on_own_page() {
  ContextTarget target;
  target.page = "http://127.0.0.1:47380/";
  target.own_origin = "http://127.0.0.1:47380";
  return target;
}

TEST(ContextMenu, OffersOnlyItemsThatWorkForWhatWasClicked) {
  struct Case {
    const char* name;
    ContextTarget target;
    std::vector<Item> items;
  };
  // Builds a fresh baseline for each case and lets the case alter it, so no change leaks from one
  // row into the next.
  auto with = [](auto change) {
    ContextTarget target = on_own_page();
    change(target);
    return target;
  };
  const Case cases[] = {
      {"own link: downloadable",
       with([](ContextTarget& t) { t.link = "http://127.0.0.1:47380/report.csv"; }),
       {Item::kOpenLink, Item::kOpenLinkInBrowser, Item::kCopyLinkAddress,
        Item::kDownloadLinkedFile}},
      {"link to another site: no download",
       with([](ContextTarget& t) { t.link = "https://example.org/file.zip"; }),
       {Item::kOpenLink, Item::kOpenLinkInBrowser, Item::kCopyLinkAddress}},
      {"link on another site's page: no download",
       with([](ContextTarget& t) {
         t.page = "http://localhost:47380/";
         t.link = "http://127.0.0.1:47380/report.csv";
       }),
       {Item::kOpenLink, Item::kOpenLinkInBrowser, Item::kCopyLinkAddress}},
      {"window without an own origin: no download",
       with([](ContextTarget& t) {
         // With no origin to compare against, even a link to the page's own host gets no download
         // item.
         t.own_origin.clear();
         t.link = "http://127.0.0.1:47380/report.csv";
       }),
       {Item::kOpenLink, Item::kOpenLinkInBrowser, Item::kCopyLinkAddress}},
      {"mail link", with([](ContextTarget& t) { t.link = "mailto:a@example.org"; }),
       {Item::kSendEmail, Item::kCopyEmailAddress}},
      {"other scheme: not for the browser",
       with([](ContextTarget& t) { t.link = "tel:+15550100"; }),
       {Item::kOpenLink, Item::kCopyLinkAddress}},
      {"own image", with([](ContextTarget& t) { t.image = "http://127.0.0.1:47380/logo.png"; }),
       {Item::kCopyImage, Item::kCopyImageAddress, Item::kSaveImageAs}},
      {"image of another site: not saved",
       with([](ContextTarget& t) { t.image = "http://localhost:47380/logo.png"; }),
       {Item::kCopyImage, Item::kCopyImageAddress}},
      {"image in a link",
       with([](ContextTarget& t) {
         // The link is foreign and the image is not, so each group is judged by its own address:
         // no download for the link, but saving for the image. The separator appears only between
         // two groups.
         t.link = "https://example.org/";
         t.image = "http://127.0.0.1:47380/logo.png";
       }),
       {Item::kOpenLink, Item::kOpenLinkInBrowser, Item::kCopyLinkAddress, kSep, Item::kCopyImage,
        Item::kCopyImageAddress, Item::kSaveImageAs}},
      {"editable field keeps the engine's items",
       with([](ContextTarget& t) {
         // Both flags are set to show that an editable field wins over a selection: the result is
         // the engine's item alone, without a separate copy item.
         t.editable = true;
         t.selection = true;
       }),
       {Item::kEngineEditing}},
      {"selected text", with([](ContextTarget& t) { t.selection = true; }), {Item::kCopy}},
      {"page, fresh", on_own_page(), {Item::kReload, Item::kPrint}},
      {"page with history",
       with([](ContextTarget& t) {
         t.can_go_back = true;
         t.can_go_forward = true;
       }),
       {Item::kBack, Item::kForward, Item::kReload, Item::kPrint}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(context_menu_items(c.target), c.items) << c.name;
  }
}

TEST(ContextMenu, EveryItemTheBackendMakesHasALabel) {
  // kSeparator and kEngineEditing are left out of this list because they aren't expected to carry
  // a label here. A new item with a label has to be added by hand to be covered.
  for (Item item : {Item::kOpenLink, Item::kOpenLinkInBrowser, Item::kCopyLinkAddress,
                    Item::kDownloadLinkedFile, Item::kSendEmail, Item::kCopyEmailAddress,
                    Item::kCopyImage, Item::kCopyImageAddress, Item::kSaveImageAs, Item::kCopy,
                    Item::kBack, Item::kForward, Item::kReload, Item::kPrint}) {
    EXPECT_STRNE(context_item_label(item), "") << static_cast<int>(item);
  }
}

// The scheme matches in either case, and the query and fragment are cut off. Percent escapes are
// decoded, so %40 becomes @, while the incomplete escape in bad%4 stays as written. An address
// that isn't a mail link gives no value, even if mailto: occurs later in it.
TEST(ContextMenu, TheEmailAddressIsTheMailLinksDecodedPath) {
  struct Case {
    const char* link;
    std::optional<std::string> address;
  } const cases[] = {
      {"mailto:someone@example.org", "someone@example.org"},
      {"mailto:someone%40example.org?subject=Hello&body=x", "someone@example.org"},
      {"MAILTO:a@b.org#frag", "a@b.org"},
      {"mailto:a@b.org,c@d.org", "a@b.org,c@d.org"},
      {"mailto:bad%4", "bad%4"},
      {"http://example.org/mailto:a@b.org", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(email_address(c.link), c.address) << c.link;
  }
}

// The name is reduced to its last component after decoding: ..%2F..%2Fetc%2Fpasswd becomes
// ../../etc/passwd and then passwd. Cutting at slashes before decoding would let the hidden ones
// through. Without a usable last component, as with a bare slash or a data address, the name is
// image.
TEST(ContextMenu, SaveImageAsSuggestsTheImagesOwnName) {
  struct Case {
    const char* image;
    const char* name;
  } const cases[] = {
      {"http://127.0.0.1:47380/img/logo.png", "logo.png"},
      {"http://127.0.0.1:47380/img/my%20photo.jpg?size=2#x", "my photo.jpg"},
      {"http://127.0.0.1:47380/img/..%2F..%2Fetc%2Fpasswd", "passwd"},
      {"http://127.0.0.1:47380/", "image"},
      {"data:image/png;base64,AAAA", "image"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(image_file_name(c.image), c.name) << c.image;
  }
}

}  // namespace
}  // namespace shell
