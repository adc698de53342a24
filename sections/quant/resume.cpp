/*
 * Undoes the used marks of a Quantitative section's recorded answers by sending each response to
 * the bank its type names.
 */
#include "sections/quant/resume.h"

#include "sections/common/resume.h"

namespace quant {

void reopenAnswered(data::TableOf<data::Qpsd>& qpsd, data::TableOf<data::Qdsmd>& qdsmd,
                    const std::vector<data::Record>& responses) {
  // Type "P" goes to qpsd and "D" to qdsmd, each with the name passed on to reopen.
  sections::reopenEach(responses, "Quantitative",
                       {{"P", [&](const std::string& id,
                                  int q) { sections::reopen(qpsd, id, q, "Problem Solving"); }},
                        {"D", [&](const std::string& id, int q) {
                           sections::reopen(qdsmd, id, q, "Data Sufficiency");
                         }}});
}

} // namespace quant
