// Loads of an address that holds a secret (a sign-in token) that the web engine
// starts by itself. The window's own load of such an address asks the disk cache not
// to keep it; a reload (the user's, or one after a failed load or a crash) or a step
// through the history loads the address again without that request, and the cache
// would then keep the response under the address.
#pragma once

#include <functional>
#include <string_view>

namespace shell {

// Whether an address holds a secret. Empty: none does.
using SecretAddress = std::function<bool(std::string_view address)>;

struct EngineLoad {
  enum class Kind { kReload, kHistoryStep, kOther };
  Kind kind = Kind::kOther;
  std::string_view target;
  // The address the window's main frame shows, or whose load failed.
  std::string_view shown;
  // Whether the main frame shows the application's error page for `shown`: its
  // button loads that address again as a page's own load.
  bool error_page = false;
  // Whether `target` is the address of an entry of the window's history.
  bool in_history = false;
  // Whether the request already asks the cache not to keep it.
  bool unkept = false;
};

// Whether the engine's load is to be dropped and the window's own unkept load of
// `target` made instead. Only a reload of the main frame's address, the error page's
// load of its own address and a step to an entry of the history are taken: a frame's
// load never becomes the main frame's.
bool load_again_unkept(const EngineLoad& load, const SecretAddress& holds_secret);

}  // namespace shell
