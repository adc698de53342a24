// Checking a bank in either form. The soundness rules are the program's own (data::checkStore);
// this adds what only a source can get wrong and maps every problem back to its place.
#pragma once

#include "bank/source_io.h"
#include "data/check.h"

#include <filesystem>
#include <vector>

namespace bank {

/// Checks a source folder: its own problems, then the checks of the store it builds, each
/// placed at the source file and line of the item or field concerned. Sorted by file and line.
std::vector<Finding> checkSource(const std::filesystem::path& dir);

/// Checks a store folder: every file that cannot be read, then (when all can) the checks of
/// the store, placed by store file, record and field.
std::vector<Finding> checkStoreFolder(const std::filesystem::path& dir);

/// Maps the problems of a built store back to its source; problems of fields already reported
/// by the source are left out.
std::vector<Finding> placeInSource(const std::vector<data::Problem>& problems,
                                   const BuiltSource& source);

/// True when `dir` holds a store (its quantitative plan file).
bool isStoreFolder(const std::filesystem::path& dir);
/// True when `dir` holds a source (its plans file).
bool isSourceFolder(const std::filesystem::path& dir);

} // namespace bank
