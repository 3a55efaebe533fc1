/*
 * Checks when a load begun by the engine has to be made again as an unkept one, because its
 * address holds a secret. Each row describes one load to load_again_unkept(), together with the
 * test for secret addresses, and gives the expected decision. The last test covers a window that
 * has no such test.
 */
#include "shell/core/unkept_load.hpp"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

using Kind = EngineLoad::Kind;

constexpr const char* kSecret = "https://app.brivane.com/?desktopToken=t";
constexpr const char* kPlain = "https://app.brivane.com/home";

bool holds_secret(std::string_view address) {
  return address.find("desktopToken=") != std::string_view::npos;
}

// Gives the error page flag a name in the rows where it is set.
constexpr bool kErrorPage = true;

struct LoadCase {
  const char* what;
  EngineLoad load;
  bool again;
};

TEST(LoadAgainUnkept, OnlyTheEnginesOwnLoadsOfTheMainFramesSecretAddressGoAgainUnkept) {
  // After the kind come the address to load, the address the main frame shows, and three flags: an
  // error page is showing, the address is an entry of the history, the load is the window's own
  // unkept one. That last flag decides first, or the window would repeat its own load for ever. A
  // reload counts only if both addresses agree, a history step only if it leads to an entry, and
  // another load only from the error page.
  const LoadCase cases[] = {
      {"a reload of the secret address shown",
       {Kind::kReload, kSecret, kSecret, false, false, false}, true},
      {"a reload of it after its load failed (the error page stands at that address)",
       {Kind::kReload, kSecret, kSecret, kErrorPage, false, false}, true},
      {"the window's own unkept load, reloaded or not, goes ahead",
       {Kind::kReload, kSecret, kSecret, false, false, true}, false},
      {"a reload of a page without a secret", {Kind::kReload, kPlain, kPlain, false, false, false},
       false},
      {"a frame's reload of a secret address the main frame does not show",
       {Kind::kReload, kSecret, kPlain, false, false, false}, false},
      {"a step back to a secret address of the history",
       {Kind::kHistoryStep, kSecret, kPlain, false, true, false}, true},
      {"a step to a secret address that is no entry of the history (a frame's)",
       {Kind::kHistoryStep, kSecret, kPlain, false, false, false}, false},
      {"a step to a plain entry", {Kind::kHistoryStep, kPlain, kSecret, false, true, false}, false},
      {"the error page's button loads its own secret address",
       {Kind::kOther, kSecret, kSecret, kErrorPage, false, false}, true},
      {"the error page's own load of another address",
       {Kind::kOther, kPlain, kSecret, kErrorPage, false, false}, false},
      {"the window's own unkept load from the error page goes ahead",
       {Kind::kOther, kSecret, kSecret, kErrorPage, false, true}, false},
      {"a link or a script's load of a secret address is the page's own",
       {Kind::kOther, kSecret, kSecret, false, true, false}, false},
      {"no address", {Kind::kReload, "", "", false, false, false}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load_again_unkept(c.load, holds_secret), c.again) << c.what;
  }
}

TEST(LoadAgainUnkept, AWindowWithoutSecretsLoadsEverythingAsTheEngineDoes) {
  const EngineLoad reload{Kind::kReload, kSecret, kSecret, false, true, false};
  // An empty SecretAddress means that no address is secret, so the answer is false even for this
  // address with its token.
  EXPECT_FALSE(load_again_unkept(reload, SecretAddress{}));
}

}  // namespace
}  // namespace shell
