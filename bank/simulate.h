// Simulated candidates sitting a whole test series through the real screens (the headless
// driver), to see how a bank holds up: levels asked and found, exhausted banks, scores and
// how often each question comes up.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace bank {

/// A simulated candidate. The chance of a right answer to a question of level L is
/// ability - 0.15 x (L - 3), kept within 0 and 1.
struct Candidate {
  std::string name;
  double ability;
};

struct SimulationOptions {
  int tests = 0;        ///< tests to sit; 0 sits the store's series
  unsigned seed = 1;    ///< seed of the candidates' choices (the program's own generator is fixed)
  bool verbose = false; ///< list every question asked
  std::vector<Candidate> candidates = {
      {"weak", 0.35}, {"average", 0.6}, {"strong", 0.85}, {"perfect", 1.3}};
};

/// The chance that a simulated candidate of `ability` answers a question of `level` right.
double chanceOfRight(double ability, int level);

/// Reads "NAME=ABILITY,..." (or plain abilities, named by their value) into `candidates`.
bool parseAbilities(const std::string& text, std::vector<Candidate>& candidates,
                    std::string* error);

/// Sits the series of the store or source in `dir` (on temporary copies; `dir` is not
/// changed) for every candidate and prints the report to `out`. Returns the exit status: 0, or
/// 1 when the bank cannot be read or the program could not be driven.
int simulate(const std::filesystem::path& dir, const SimulationOptions& options, std::ostream& out,
             std::ostream& err);

} // namespace bank
