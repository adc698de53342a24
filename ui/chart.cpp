/*
 * Writes a chart table as comma-separated text: csvText emits the header and then each row through
 * csvLine, which joins converted fields with commas and ends each line with CR LF.
 */
#include "ui/chart.h"

#include "data/code_page.h"

namespace ui {

namespace {

std::string csvField(const std::string& bytes) {
  const std::string text = data::cp1252ToUtf8(bytes);
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (const char ch : text) {
    // A quote inside a quoted field is doubled, so a"b is written as "a""b".
    if (ch == '"')
      quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

void csvLine(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0)
      out += ',';
    out += csvField(fields[i]);
  }
  out += "\r\n";
}

} // namespace

std::string csvText(const ChartTable& table) {
  std::string out;
  csvLine(out, table.columns);
  for (const auto& row : table.rows)
    csvLine(out, row);
  return out;
}

} // namespace ui
