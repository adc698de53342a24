// What makes a bank a poor diagnosis even when every section runs soundly: answers a candidate
// can find without the skill (the key given away by its length), Data Sufficiency items without
// their two statements, figure items that speak of points the fixed figure does not draw, and
// items written twice. These are the bank author's concern only; the program does not run them.
#pragma once

#include "data/check.h"
#include "data/store.h"

#include <vector>

namespace bank {

/// Share of a type's items at one level above which the key being the longest (or the shortest)
/// option is a cue a candidate can score by.
inline constexpr double kLengthCueLimit = 0.25;
/// Fewer items than this at a level say too little about a length cue to warn.
inline constexpr int kLengthCueMinItems = 8;
/// Two items of a type sharing more than this share of their words are one item written twice.
inline constexpr double kNearDuplicateShare = 0.8;

/// Every such problem of the store's five question banks, with places in the form of
/// data::checkStore ("dqpsmast.dll, record 4, field 2 (question)").
std::vector<data::Problem> checkQuality(const data::StoreTables& store);

} // namespace bank
