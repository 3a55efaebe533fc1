/*
 * Checks by the kind of load whether it may be taken over, then asks whether its target holds a
 * secret.
 */
#include "shell/core/unkept_load.hpp"

namespace shell {

bool load_again_unkept(const EngineLoad& load, const SecretAddress& holds_secret) {
  if (load.unkept || !holds_secret || load.target.empty()) return false;
  switch (load.kind) {
    case EngineLoad::Kind::kReload:
      if (load.target != load.shown) return false;
      break;
    case EngineLoad::Kind::kHistoryStep:
      if (!load.in_history) return false;
      break;
    case EngineLoad::Kind::kOther:
      // Other loads pass only as the error page's retry of its own address.
      if (!load.error_page || load.target != load.shown) return false;
      break;
  }
  return holds_secret(load.target);
}

}  // namespace shell
