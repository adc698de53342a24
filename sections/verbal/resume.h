// Going on with an interrupted Verbal section (see sections/common/resume.h).
#pragma once

#include "data/schema.h"

#include <vector>

namespace verbal {

/// Marks the items of `responses`, the section's answers, unused again in their banks, and the
/// passages of its Reading Comprehension answers: the banks as they stood when the section
/// started. Throws app::JournalError when an answer names an item the banks do not hold, or is
/// of no Verbal type.
void reopenAnswered(data::TableOf<data::Vrmd>& vrmd, data::TableOf<data::Vsmd>& vsmd,
                    data::TableOf<data::Cdd>& cdd, data::TableOf<data::Vcmd>& vcmd,
                    const std::vector<data::Record>& responses);

} // namespace verbal
