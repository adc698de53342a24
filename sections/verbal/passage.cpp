/*
 * Implements the PassageRun transitions. Each one changes only the fields it sets, and shown alone
 * moves both cursors and decides when the group ends.
 */
#include "sections/verbal/passage.h"

#include "app/session.h"

#include <utility>

namespace verbal {

void PassageRun::begin(std::int16_t count) {
  comp_started = true;
  comp_count = count;
  comp_left = app::add16(count, -1);
}

void PassageRun::drop() {
  comp_started = false;
}

void PassageRun::open(int passage, int question, std::string header) {
  cdd_cur = passage;
  vc_cur = question;
  q_header = std::move(header);
}

void PassageRun::step() {
  comp_left = app::add16(comp_left, -1);
}

void PassageRun::moveTo(int question) {
  vc_cur = question;
}

void PassageRun::shown(int vc_end, int cdd_end) {
  if (vc_cur <= vc_end - 1) {
    ++vc_cur;
  } else {
    comp_started = false;
  }
  // A comp_left of zero or less means the group's last question is on screen, so the passage
  // cursor passes that passage; it stops at cdd_end.
  if (comp_left < 1 && cdd_cur < cdd_end)
    ++cdd_cur;
  if (comp_left == 0)
    comp_started = false;
}

} // namespace verbal
