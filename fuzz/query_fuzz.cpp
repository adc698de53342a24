// korvat-server's query readers over arbitrary bytes: every input is read or refused with a
// QueryError, and a comparison page drawn from an accepted line never carries markup from it.
#include "server/pages.h"
#include "server/query.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  try {
    const server::Upload upload = server::parseUpload(query);
    if (upload.answers.size() > static_cast<std::size_t>(server::kMaxAnswers))
      std::abort();
  } catch (const server::QueryError&) {
  }
  try {
    const server::ScoreLine line = server::parseScoreLine(query);
    server::Distributions d;
    d.add(line);
    const std::string page = server::comparisonPage(line, d, &d);
    if (page.find("<script") != std::string::npos || line.login.find('\n') != std::string::npos)
      std::abort();
  } catch (const server::QueryError&) {
  }
  return 0;
}
