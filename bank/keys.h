// What each key of a bank source means in the store: the one table that both the build and
// the export read, so the two directions cannot drift apart.
#pragma once

#include "data/files.h"

#include <vector>

namespace bank {

enum class Kind {
  Text,    ///< one text field
  Number,  ///< one 16-bit field
  Answer,  ///< a letter A to E, stored as 1 to 5
  Flag,    ///< true or false
  Options, ///< a list of exactly as many texts as fields
  TextList ///< a list of at most as many texts as fields
};

struct KeySpec {
  const char* key;
  Kind kind;
  bool required;
  std::vector<int> fields; ///< the field's number, or those of a list in order (data/schema.h)
  bool block = false;      ///< written as block text by the export
};

/// One question bank file of a source.
struct BankSpec {
  data::FileId id;
  const char* file;
  const char* what; ///< "a Problem Solving question", for messages
  std::vector<KeySpec> keys;
};

/// The four question banks with a file of their own, in the order they are read.
const std::vector<BankSpec>& bankSpecs();
/// A passage's own keys (cdd); its `questions` list is read apart.
const std::vector<KeySpec>& passageKeys();
/// A passage question's keys (vcmd). Its `level` (the spare number, which the program does not
/// interpret) defaults to the passage's level.
const std::vector<KeySpec>& passageQuestionKeys();

inline constexpr const char* kPassagesFile = "passages.yaml";
inline constexpr const char* kPlansFile = "plans.yaml";
inline constexpr const char* kSeriesFile = "series.yaml";
inline constexpr const char* kLoginName = "STUDENT";
/// Number of tests in a series whose source has no series.yaml.
inline constexpr int kDefaultTests = 5;

} // namespace bank
