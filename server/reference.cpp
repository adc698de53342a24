/*
 * Reads a simulated population from CSV into Distributions by turning each data line into a
 * comparison query for parseScoreLine, so the same bounds apply as for real score lines. Comment
 * lines and blank lines are skipped anywhere. The first other line must be the exact header.
 * Problems become a ReferenceError with the line number, and loadReference adds the file name in
 * front.
 */
#include "server/reference.h"

#include "server/query.h"

#include <array>
#include <fstream>
#include <sstream>

namespace server {

Distributions parseReference(std::string_view text) {
  Distributions out;
  bool header = false;
  int lineNo = 0;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    std::string_view line = text.substr(from, end - from);
    from = end + 1;
    // Every physical line is counted, comments and blanks included, so the numbers in messages
    // match the file.
    ++lineNo;
    // Dropping a trailing '\r' lets CRLF files read the same as LF files.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.empty() || line.front() == '#')
      continue;
    if (!header) {
      if (line != kReferenceHeader) {
        throw ReferenceError("line " + std::to_string(lineNo) + ": expected the header '" +
                             std::string(kReferenceHeader) + "'");
      }
      header = true;
      continue;
    }
    // Read as the comparison reads its address, with the same checks.
    static constexpr std::array<const char*, 8> kKeys = {"vSC", "vRC",     "vCR",    "vPS",
                                                         "vDS", "vVerbal", "vQuant", "vTotal"};
    std::string query;
    std::size_t at = 0;
    for (const char* key : kKeys) {
      const std::size_t comma = line.find(',', at);
      query += std::string(key) + "=" + std::string(line.substr(at, comma - at)) + "&";
      // After the last value, at is set past the end. It can stay within the line only if a comma
      // follows the eighth value: "1,2,3,4,5,6,7,285," is refused.
      at = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    }
    if (at <= line.size())
      throw ReferenceError("line " + std::to_string(lineNo) + ": more than 8 values");
    try {
      // An empty login and chkval 2 complete the ten keys that parseScoreLine requires.
      out.add(parseScoreLine(query + "vlogin=&vchkval=2"));
    } catch (const QueryError& e) {
      throw ReferenceError("line " + std::to_string(lineNo) + ": " + e.key() + ": " + e.what());
    }
  }
  if (!header)
    throw ReferenceError("no header line '" + std::string(kReferenceHeader) + "'");
  return out;
}

Distributions loadReference(const std::filesystem::path& file) {
  // Binary mode passes '\r' through unchanged, so the parser strips it the same way on every
  // platform.
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw ReferenceError("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return parseReference(text.str());
  } catch (const ReferenceError& e) {
    throw ReferenceError(file.string() + ": " + e.what());
  }
}

} // namespace server
