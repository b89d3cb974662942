// A Confirmer that answers as the test says and notes what it was asked.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/confirmer.h"

namespace ccu::test {

class FakeConfirmer : public Confirmer {
 public:
  bool answer = false;
  std::vector<std::pair<std::string, std::string>> asked;  // title, text
  bool Confirm(const std::string& title, const std::string& text) override {
    asked.emplace_back(title, text);
    return answer;
  }
};

}  // namespace ccu::test
