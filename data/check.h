// Soundness checks of a whole bank: what would make a section misbehave. Used by the program
// before it starts a test and by the bank authors' tool.
#pragma once

#include "data/store.h"

#include <string>
#include <vector>

namespace data {

struct Problem {
  enum class Severity { Error, Warning };
  Severity severity;
  std::string place;   ///< e.g. "dqpsmast.dll, record 4, field 8 (level)"
  std::string message; ///< what is wrong, in words a bank author can act on
};

/// Checks the eleven tables of a store (the question plans, banks, passages, history).
/// Returns every problem found, errors and warnings, in file order.
std::vector<Problem> checkStore(const StoreTables& store);

/// True when any problem is an error.
bool hasErrors(const std::vector<Problem>& problems);

} // namespace data
