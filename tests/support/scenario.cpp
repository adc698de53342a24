#include "tests/support/scenario.h"

#include <atomic>
#include <gtest/gtest.h>
#include <random>

namespace support {

namespace fs = std::filesystem;
using data::FileId;
using data::layoutOf;
using data::Record;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // Apart from the folders of other test programs running at the same time.
  static const unsigned process = std::random_device{}();
  path_ = fs::temp_directory_path() /
          ("korvat-test-" + std::to_string(process) + "-" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path sampleStore() {
  return fs::path(KORVAT_SOURCE_DIR) / "bank" / "store";
}

namespace {
std::string option(const std::string& id, int n) {
  return id + " option " + std::string(1, static_cast<char>('A' + n - 1));
}
} // namespace

Record planEntry(int position, const std::string& type) {
  Record r(layoutOf(FileId::qt1d));
  r.setI32(1, position);
  r.setText(2, type);
  return r;
}

Record psItem(const std::string& id, int level, int correct, int figure) {
  Record r(layoutOf(FileId::qpsd));
  r.setText(1, id);
  r.setText(2, id + " question");
  for (int n = 1; n <= 5; ++n)
    r.setText(2 + n, option(id, n));
  r.setI16(8, static_cast<std::int16_t>(level));
  r.setI16(9, static_cast<std::int16_t>(correct));
  r.setI16(10, static_cast<std::int16_t>(figure));
  r.setText(12, id + " explanation");
  return r;
}

Record dsItem(const std::string& id, int level, int correct, const std::string& s1,
              const std::string& s2, int figure, bool tall) {
  Record r(layoutOf(FileId::qdsmd));
  r.setText(2, id);
  r.setText(3, id + " question");
  r.setI16(4, static_cast<std::int16_t>(level));
  r.setI16(5, static_cast<std::int16_t>(correct));
  r.setText(7, s1);
  r.setText(8, s2);
  r.setText(9, id + " explanation");
  r.setI16(10, static_cast<std::int16_t>(figure));
  r.setTruth(11, tall);
  return r;
}

Record scItem(const std::string& id, int level, int correct) {
  Record r(layoutOf(FileId::vsmd));
  r.setText(1, id);
  r.setText(2, id + " sentence");
  r.setText(3, option(id, 1));
  for (int n = 2; n <= 5; ++n)
    r.setText(3 + n, option(id, n));
  r.setI16(9, static_cast<std::int16_t>(level));
  r.setI16(10, static_cast<std::int16_t>(correct));
  r.setText(12, id + " explanation");
  return r;
}

Record crItem(const std::string& id, int level, int correct, const std::string& st1,
              const std::string& st2, const std::string& st3) {
  Record r(layoutOf(FileId::vrmd));
  r.setText(1, id);
  r.setText(2, id + " question");
  for (int n = 1; n <= 5; ++n)
    r.setText(2 + n, option(id, n));
  r.setI16(8, static_cast<std::int16_t>(level));
  r.setI16(9, static_cast<std::int16_t>(correct));
  r.setText(10, id + " explanation");
  r.setText(12, st1);
  r.setText(13, st2);
  r.setText(14, st3);
  return r;
}

Record rcQuestion(const std::string& id, int passageNumber, int correct) {
  Record r(layoutOf(FileId::vcmd));
  r.setText(1, id);
  r.setText(2, id + " question");
  for (int n = 1; n <= 5; ++n)
    r.setText(2 + n, option(id, n));
  r.setI16(9, static_cast<std::int16_t>(correct));
  r.setI16(10, static_cast<std::int16_t>(passageNumber));
  r.setText(12, id + " explanation");
  return r;
}

Record passage(int number, int questions, int level) {
  Record r(layoutOf(FileId::cdd));
  r.setI16(1, static_cast<std::int16_t>(number));
  r.setText(2, "Passage " + std::to_string(number) + " text.");
  r.setI16(3, static_cast<std::int16_t>(questions));
  r.setI16(5, static_cast<std::int16_t>(level));
  return r;
}

Record testStatus(int test, bool taken) {
  Record r(layoutOf(FileId::tsgd));
  r.setI32(1, test);
  r.setTruth(2, taken);
  return r;
}

Scenario::Scenario() {
  for (FileId id : data::kCopyOrder)
    store_.emplace(id, data::Table(layoutOf(id)));
  store_.emplace(FileId::lin, data::Table(layoutOf(FileId::lin)));
  for (int t = 1; t <= 5; ++t)
    store_.at(FileId::tsgd).add(testStatus(t, false));
}

data::Table& Scenario::store(FileId id) {
  return store_.at(id);
}

void Scenario::writeStore() {
  for (auto& [id, table] : store_)
    data::saveTable(data::storePath(dir(), id), table);
}

void Scenario::useSampleStore() {
  for (const auto& entry : fs::directory_iterator(sampleStore())) {
    fs::copy_file(entry.path(), dir() / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
}

drive::Driver& Scenario::driver() {
  if (!driver_)
    driver_ = std::make_unique<drive::Driver>(dir(), out_);
  return *driver_;
}

void Scenario::restart() {
  driver_.reset();
  out_.str("");
}

void Scenario::run(const std::string& lines) {
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    if (!driver().run(line)) {
      ADD_FAILURE() << "script stopped at: " << line << "\n" << out_.str();
      return;
    }
  }
}

std::vector<nlohmann::json> Scenario::output() const {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out_.str());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty())
      lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

std::vector<std::string> Scenario::messages() const {
  std::vector<std::string> texts;
  for (const auto& line : output()) {
    if (line.contains("event") && line["event"] == "msgbox")
      texts.push_back(line["text"]);
  }
  return texts;
}

data::Table Scenario::working(FileId id) const {
  return data::loadTable(data::workingPath(dir(), id), layoutOf(id));
}

data::Table Scenario::stored(FileId id) const {
  return data::loadTable(data::storePath(dir(), id), layoutOf(id));
}

} // namespace support
