// Going on with an interrupted Quantitative section (see sections/common/resume.h).
#pragma once

#include "data/schema.h"

#include <vector>

namespace quant {

/// Marks the questions of `responses`, the section's answers, unused again in their banks: the
/// banks as they stood when the section started. Throws app::JournalError when an answer names
/// a question the banks do not hold, or is of no Quantitative type.
void reopenAnswered(data::TableOf<data::Qpsd>& qpsd, data::TableOf<data::Qdsmd>& qdsmd,
                    const std::vector<data::Record>& responses);

} // namespace quant
