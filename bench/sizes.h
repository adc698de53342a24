// The bank sizes the benchmarks run at, and how often each is repeated.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

/// Bank sizes from KORVAT_BENCH_SIZES ("0,1000,10000,100000" by default; 0 is the sample).
inline std::vector<int> benchSizes() {
  const char* env = std::getenv("KORVAT_BENCH_SIZES");
  std::istringstream in(env && *env ? env : "0,1000,10000,100000");
  std::vector<int> sizes;
  for (std::string item; std::getline(in, item, ',');)
    sizes.push_back(std::stoi(item));
  return sizes;
}

/// Repetitions of a benchmark at a bank size: fewer where one repetition takes long.
/// KORVAT_BENCH_REPS overrides it.
inline int repetitionsFor(int questions) {
  if (const char* env = std::getenv("KORVAT_BENCH_REPS"); env && *env)
    return std::stoi(env);
  return questions >= 100000 ? 3 : 7;
}

} // namespace bench
