/*
 * Checks two decisions about the processes that show web content: whether they run in a sandbox,
 * and how much memory they may use. plan_confinement() takes the value of the opt-out variable and
 * a probe, which returns nothing on success or the reason for its failure. The opt-out is looked
 * at first, and the probe's result then chooses between sandboxed and refused.
 */
#include "shell/core/web_content_confinement.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shell {
namespace {

TEST(WebContentConfinement, ReadsTheOptOutVariableAsWebKitDoes) {
  struct Case {
    const char* value;
    bool opted_out;
  };
  // Only an unset variable and exactly "0" keep the sandbox. The value is compared as text and not
  // as a number, so "00" and the empty string both opt out.
  for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"1", true}, Case{"", true},
                        Case{"yes", true}, Case{"00", true}}) {
    EXPECT_EQ(sandbox_opted_out(c.value), c.opted_out) << (c.value ? c.value : "(unset)");
  }
}

TEST(WebContentConfinement, SandboxedWhenTheProbeSucceeds) {
  const ConfinementPlan plan = plan_confinement(nullptr, [] { return std::nullopt; });
  EXPECT_EQ(plan.confinement, Confinement::kSandboxed);
  EXPECT_TRUE(plan.message.empty());
  // "0" is not an opt-out: the sandbox stays on.
  EXPECT_EQ(plan_confinement("0", [] { return std::nullopt; }).confinement,
            Confinement::kSandboxed);
}

TEST(WebContentConfinement, RefusesWithTheReasonAndTheWayOutWhenTheProbeFails) {
  const ConfinementPlan plan = plan_confinement(
      nullptr, [] { return std::optional<std::string>("Creating new namespace failed: ENOSPC"); });
  EXPECT_EQ(plan.confinement, Confinement::kRefused);
  EXPECT_NE(plan.message.find("Creating new namespace failed: ENOSPC"), std::string::npos);
  // The refusal tells the user the very setting that would get past it.
  EXPECT_NE(plan.message.find(std::string(kSandboxOptOutVariable) + "=1"), std::string::npos);
  // A failure without words still refuses, and says something.
  const ConfinementPlan silent =
      plan_confinement(nullptr, [] { return std::optional<std::string>(""); });
  EXPECT_EQ(silent.confinement, Confinement::kRefused);
  // An empty reason must not leave an empty pair of brackets in the message.
  EXPECT_EQ(silent.message.find("()"), std::string::npos);
}

TEST(WebContentConfinement, OptingOutSkipsTheProbeAndWarns) {
  bool probed = false;
  const ConfinementPlan plan = plan_confinement("1", [&probed] {
    probed = true;
    return std::optional<std::string>("no namespaces");
  });
  // The probe would have failed here, so running it could have turned the user's choice into a
  // refusal.
  EXPECT_FALSE(probed);
  EXPECT_EQ(plan.confinement, Confinement::kUnconfinedOnRequest);
  EXPECT_NE(plan.message.find(std::string(kSandboxOptOutVariable)), std::string::npos);
}

}  // namespace
TEST(WebProcessMemory, HalfOfTheUsableMemoryWithinItsBoundsAndAnEndAtTheLimit) {
  constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
  // Half of 16 GiB is 8192 MiB and is cut to 3072; half of 2 GiB is 1024 and stands; half of 512
  // MiB is 256 and is raised to 512. Zero means the amount is not known and gives 2048.
  const struct {
    std::uint64_t usable;
    unsigned limit_mib;
  } cases[] = {
      {16 * kGiB, 3072},  // the engine's own cap
      {4 * kGiB, 2048},
      {2 * kGiB, 1024},
      {kGiB / 2, 512},  // no less than a page needs
      {0, 2048},        // unknown: as for 4 GiB
  };
  for (const auto& c : cases) {
    const WebProcessMemory bound = web_process_memory(c.usable);
    EXPECT_EQ(bound.limit_mib, c.limit_mib) << c.usable;
    // The engine's rules: 0 < conservative < strict < kill, and a kill of 0 is none.
    EXPECT_GT(bound.conservative_threshold, 0);
    EXPECT_LT(bound.conservative_threshold, bound.strict_threshold);
    EXPECT_LT(bound.strict_threshold, bound.kill_threshold);
    EXPECT_GT(bound.poll_seconds, 0);
    // The use is looked at no less often than every two seconds, which limits how long a process
    // can stay past its limit unnoticed.
    EXPECT_LE(bound.poll_seconds, 2);
  }
}

}  // namespace shell
