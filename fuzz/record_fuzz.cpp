// Any bytes given to the record reader either load or are refused with a DataError that
// names the place; whatever loads saves and loads back to the same records. The quick check
// used to copy files unchanged agrees with the reader on every input.
#include "data/files.h"
#include "data/record.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0)
    return 0;
  constexpr data::FileId kFiles[] = {data::FileId::qt1d, data::FileId::qpsd, data::FileId::qdsmd,
                                     data::FileId::t1,   data::FileId::vrmd, data::FileId::vsmd,
                                     data::FileId::vcmd, data::FileId::cdd,  data::FileId::uspd,
                                     data::FileId::tdd,  data::FileId::tsgd, data::FileId::lin};
  const data::Layout& layout = data::layoutOf(kFiles[bytes[0] % 12]);
  const std::string_view text(reinterpret_cast<const char*>(bytes + 1), size - 1);
  std::vector<data::Record> records;
  bool canonical = false;
  try {
    records = data::parseRecords(layout, text, "fuzz.enc", canonical);
  } catch (const data::DataError& e) {
    if (std::string(e.what()).find("fuzz.enc") == std::string::npos)
      std::abort();
    // The check that lets a commit copy a file as it is must refuse it the same way.
    try {
      data::checkRecords(layout, text, "fuzz.enc");
    } catch (const data::DataError& again) {
      if (std::string(again.what()) != e.what())
        std::abort();
      return 0;
    }
    std::abort();
  }
  if (data::checkRecords(layout, text, "fuzz.enc") != canonical)
    std::abort();
  std::string saved;
  try {
    saved = data::formatRecords(layout, records);
  } catch (const data::DataError&) {
    return 0; // a text the format cannot carry is refused, never written differently
  }
  // Bytes taken as canonical are copied as they are, so they must be what would be written.
  if (canonical && saved != text)
    std::abort();
  if (data::parseRecords(layout, saved, "again.enc") != records)
    std::abort();
  if (data::formatRecords(layout, data::parseRecords(layout, saved, "again.enc")) != saved) {
    std::abort();
  }
  return 0;
}
