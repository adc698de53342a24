// The simulated reference population: score lines of simulated candidates, produced from the
// sample bank by `korvat-bank simulate` (server/reference/make_reference.sh), read from a
// CSV file. Never stored with the real scores.
#pragma once

#include "server/statistics.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace server {

class ReferenceError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The columns of a population file, in this order, on its first line that is no comment.
inline constexpr std::string_view kReferenceHeader = "sc,rc,cr,ps,ds,verbal,quant,total";

/// Reads a population: `#` comment lines, the header, then one candidate a line. Values are
/// checked as the comparison address's are. Throws ReferenceError naming the line.
Distributions parseReference(std::string_view text);
Distributions loadReference(const std::filesystem::path& file);

} // namespace server
