// The Reading Comprehension passage a Verbal section is running, as one value.
//
// A run of "C" entries in the plan is one passage group. Which passage it took, which of its
// questions comes next, how many are still to come and the header above the passage change
// together, only through the transitions below, in the order display_Vcomp and cmdConfirm_Click
// take them:
//
//   begin(count) -> drop()                          a group too short for a passage
//   begin(count) -> open(passage, question, header) the first question of the group
//   step() -> moveTo(question)                      each later question of the group
//   ... then shown(vc_end, cdd_end) after every question put up (or dropped group)
//
// The members keep the names the section gives these values.
#pragma once

#include <cstdint>
#include <string>

namespace verbal {

struct PassageRun {
  bool comp_started = false;   ///< a passage group is running
  std::int16_t comp_count = 0; ///< questions of the running group
  std::int16_t comp_left = 0;  ///< questions of it still to come after the one on screen
  int cdd_cur = 1;             ///< the passage record; moved past it once its last question shows
  int vc_cur = 1;              ///< the question record after the one on screen
  std::string q_header;        ///< the header line above the passage

  /// A group of `count` "C" positions starts here: it runs, with count - 1 questions after the
  /// first one still to come.
  void begin(std::int16_t count);
  /// The group is too short for a passage (fewer than two questions): nothing runs.
  void drop();
  /// The group's passage is record `passage` of cdd, its first question record `question` of
  /// vcmd, shown under `header`.
  void open(int passage, int question, std::string header);
  /// The next question of the group is about to be chosen: one fewer is still to come.
  void step();
  /// The next question of the group is record `question` of vcmd.
  void moveTo(int question);
  /// The question at vc_cur was put up (or the group was dropped): the question cursor moves on
  /// while vcmd (`vc_end` = records + 1) has records left, and the passage cursor moves past the
  /// passage (`cdd_end` likewise) with its last question; the group ends there.
  void shown(int vc_end, int cdd_end);

  /// The vcmd record of the question on screen.
  int answered() const { return vc_cur - 1; }
  /// The cdd record of the passage whose last question is on screen, 0 while questions of it
  /// are still to come.
  int finished() const { return comp_left < 1 ? cdd_cur - 1 : 0; }

  bool operator==(const PassageRun&) const = default;
};

} // namespace verbal
