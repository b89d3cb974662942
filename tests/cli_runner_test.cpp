// The runner of ccu-cli's units on its own, with simulated units: no more units hold a session at
// once than --jobs lets run, every unit ends once, and its steps are told in order.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/unit_runner.h"

namespace ccu::cli {
namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "cli_runner_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

class Counting final : public UnitListener {
 public:
  void OnOpened(const UnitRun&) override { maxOpen = std::max(maxOpen, ++open); }
  void OnStep(const UnitRun& unit, const StepResult& result) override {
    steps.push_back({unit.Plan().tag, result.step, result.ok});
  }
  void OnUnitEnd(const UnitRun& unit) override {
    --open;
    ended.push_back(unit.Plan().tag);
  }
  struct Step {
    std::size_t tag;
    std::string name;
    bool ok;
  };
  int open = 0;
  int maxOpen = 0;
  std::vector<Step> steps;
  std::vector<std::size_t> ended;
};

TEST(RunUnits, NoMoreUnitsRunThanJobsAndEachEndsOnce) {
  App();
  Counting counting;
  std::size_t next = 0;
  constexpr std::size_t kUnits = 24;
  RunUnits(
      [&]() -> std::optional<UnitPlan> {
        if (next == kUnits) return std::nullopt;
        UnitPlan plan;
        plan.tag = next++;
        plan.sim = true;
        plan.steps = {{StepKind::Erase, {}, {}}, {StepKind::Options, {}, {}}};
        return plan;
      },
      4, counting, stderr);
  EXPECT_EQ(counting.maxOpen, 4);
  EXPECT_EQ(counting.open, 0);
  std::vector<std::size_t> ended = counting.ended;
  std::sort(ended.begin(), ended.end());
  ASSERT_EQ(ended.size(), kUnits);
  for (std::size_t i = 0; i < kUnits; ++i) EXPECT_EQ(ended[i], i);
  ASSERT_EQ(counting.steps.size(), 2 * kUnits);
  for (std::size_t i = 0; i < kUnits; ++i) {
    std::vector<std::string> names;
    for (const auto& s : counting.steps) {
      if (s.tag == i) {
        EXPECT_TRUE(s.ok);
        names.push_back(s.name);
      }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"erase", "options"})) << i;
  }
}

// A unit whose file cannot be read ends before its port is opened: its step is told, nothing else.
TEST(RunUnits, AUnitStoppedByItsFileNeverOpensItsPort) {
  App();
  Counting counting;
  bool given = false;
  RunUnits(
      [&]() -> std::optional<UnitPlan> {
        if (given) return std::nullopt;
        given = true;
        UnitPlan plan;
        plan.sim = true;
        plan.steps = {{StepKind::Erase, {}, {}}, {StepKind::Codes, "/no/such/codes.ini", {}}};
        return plan;
      },
      0, counting, stderr);
  EXPECT_EQ(counting.maxOpen, 0);
  ASSERT_EQ(counting.steps.size(), 1u);
  EXPECT_EQ(counting.steps[0].name, "codes");
  EXPECT_FALSE(counting.steps[0].ok);
  EXPECT_EQ(counting.ended.size(), 1u);
}

}  // namespace
}  // namespace ccu::cli
