/*
 * Builds small question banks and drives the program headlessly in tests. The record builders fill
 * every field of one schema's record from an id and a few numbers, deriving the texts from the id.
 * Scenario keeps a store of tables in memory and writes it, or copies the bundled sample, into its
 * temporary folder. It then starts a driver lazily, whose JSON-lines output and saved files the
 * test reads back.
 */
#include "tests/support/scenario.h"

#include "app/session.h"

#include <gtest/gtest.h>

namespace support {

namespace fs = std::filesystem;
using data::FileId;
using data::layoutOf;
using data::Record;

fs::path sampleStore() {
  return fs::path(KORVAT_SOURCE_DIR) / "bank" / "store";
}

namespace {
// Option n as a letter: for id "q1" and n 3, 'A' + 2 gives "q1 option C". The loops call it for n
// 1 to 5, giving A to E.
std::string option(const std::string& id, int n) {
  return id + " option " + std::string(1, static_cast<char>('A' + n - 1));
}
} // namespace

Record planEntry(int position, const std::string& type) {
  // Both plans share one shape.
  data::RecordOf<data::Qt1d> r;
  r.set(data::Qt1d::position, position);
  r.set(data::Qt1d::type, type);
  return r;
}

data::RecordOf<data::Qpsd> psItem(const std::string& id, int level, int correct, int figure) {
  using data::Qpsd;
  data::RecordOf<Qpsd> r;
  r.set(Qpsd::id, id);
  r.set(Qpsd::question, id + " question");
  for (int n = 1; n <= 5; ++n)
    r.set(Qpsd::options[static_cast<std::size_t>(n - 1)], option(id, n));
  // Level, answer and figure go through app::to16 before set, as they do in every builder here.
  r.set(Qpsd::level, app::to16(level));
  r.set(Qpsd::answer, app::to16(correct));
  r.set(Qpsd::figure, app::to16(figure));
  r.set(Qpsd::explanation, id + " explanation");
  return r;
}

data::RecordOf<data::Qdsmd> dsItem(const std::string& id, int level, int correct,
                                   const std::string& s1, const std::string& s2, int figure,
                                   bool tall) {
  using data::Qdsmd;
  data::RecordOf<Qdsmd> r;
  r.set(Qdsmd::id, id);
  r.set(Qdsmd::question, id + " question");
  r.set(Qdsmd::level, app::to16(level));
  r.set(Qdsmd::answer, app::to16(correct));
  r.set(Qdsmd::statement1, s1);
  r.set(Qdsmd::statement2, s2);
  r.set(Qdsmd::explanation, id + " explanation");
  r.set(Qdsmd::figure, app::to16(figure));
  r.set(Qdsmd::tall, tall);
  return r;
}

data::RecordOf<data::Vsmd> scItem(const std::string& id, int level, int correct) {
  using data::Vsmd;
  data::RecordOf<Vsmd> r;
  r.set(Vsmd::id, id);
  r.set(Vsmd::sentence, id + " sentence");
  for (int n = 1; n <= 5; ++n)
    r.set(Vsmd::options[static_cast<std::size_t>(n - 1)], option(id, n));
  r.set(Vsmd::level, app::to16(level));
  r.set(Vsmd::answer, app::to16(correct));
  r.set(Vsmd::explanation, id + " explanation");
  return r;
}

data::RecordOf<data::Vrmd> crItem(const std::string& id, int level, int correct,
                                  const std::string& st1, const std::string& st2,
                                  const std::string& st3) {
  using data::Vrmd;
  data::RecordOf<Vrmd> r;
  r.set(Vrmd::id, id);
  r.set(Vrmd::question, id + " question");
  for (int n = 1; n <= 5; ++n)
    r.set(Vrmd::options[static_cast<std::size_t>(n - 1)], option(id, n));
  r.set(Vrmd::level, app::to16(level));
  r.set(Vrmd::answer, app::to16(correct));
  r.set(Vrmd::explanation, id + " explanation");
  r.set(Vrmd::statementI, st1);
  r.set(Vrmd::statementII, st2);
  r.set(Vrmd::statementIII, st3);
  return r;
}

data::RecordOf<data::Vcmd> rcQuestion(const std::string& id, int passageNumber, int correct) {
  using data::Vcmd;
  data::RecordOf<Vcmd> r;
  r.set(Vcmd::id, id);
  r.set(Vcmd::question, id + " question");
  for (int n = 1; n <= 5; ++n)
    r.set(Vcmd::options[static_cast<std::size_t>(n - 1)], option(id, n));
  r.set(Vcmd::answer, app::to16(correct));
  r.set(Vcmd::passage, app::to16(passageNumber));
  r.set(Vcmd::explanation, id + " explanation");
  return r;
}

data::RecordOf<data::Cdd> passage(int number, int questions, int level) {
  using data::Cdd;
  data::RecordOf<Cdd> r;
  r.set(Cdd::number, app::to16(number));
  // The text carries the number, so passage 3 reads "Passage 3 text." and tests can tell passages
  // apart.
  r.set(Cdd::text, "Passage " + std::to_string(number) + " text.");
  r.set(Cdd::questionCount, app::to16(questions));
  r.set(Cdd::level, app::to16(level));
  return r;
}

data::RecordOf<data::Tsgd> testStatus(int test, bool taken) {
  data::RecordOf<data::Tsgd> r;
  r.set(data::Tsgd::test, test);
  r.set(data::Tsgd::taken, taken);
  return r;
}

Scenario::Scenario() {
  // Every file of the copy order gets an empty table of its layout. The login file is added beside
  // them, so writeStore writes it too.
  for (FileId id : data::kCopyOrder)
    store_.emplace(id, data::Table(layoutOf(id)));
  store_.emplace(FileId::lin, data::Table(layoutOf(FileId::lin)));
  // Five test-status rows, tests 1 to 5, none of them taken.
  for (int t = 1; t <= 5; ++t)
    store_.at(FileId::tsgd).add(testStatus(t, false));
}

data::Table& Scenario::store(FileId id) {
  return store_.at(id);
}

void Scenario::writeStore() {
  // Writes every table in the map, in FileId order, to its store path.
  for (auto& [id, table] : store_)
    data::saveTable(data::storePath(dir(), id), table);
}

void Scenario::useSampleStore() {
  // Copies each entry of the sample folder over any file of the same name. Files already in the
  // folder under other names stay.
  for (const auto& entry : fs::directory_iterator(sampleStore())) {
    fs::copy_file(entry.path(), dir() / entry.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
}

drive::Driver& Scenario::driver() {
  // Made on the first call with the scenario's own output stream and writer, so both outlive each
  // run of the driver.
  if (!driver_)
    driver_ = std::make_unique<drive::Driver>(dir(), out_, drive::Options{nullptr, &writer_});
  return *driver_;
}

void Scenario::restart() {
  // Destroying the driver ends the run. Clearing the output makes output() and messages() cover
  // the next run only.
  driver_.reset();
  out_.str("");
}

void Scenario::run(const std::string& lines) {
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    // The first line the driver rejects stops the script, and later lines are not run. The failure
    // is recorded without ending the test, together with everything printed so far.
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
    // Blank lines are skipped; every other line must be valid JSON, or nlohmann::json::parse
    // throws.
    if (!line.empty())
      lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

std::vector<std::string> Scenario::messages() const {
  std::vector<std::string> texts;
  for (const auto& line : output()) {
    // contains is checked first, since operator[] on a const JSON object needs the key to be
    // present.
    if (line.contains("event") && line["event"] == "msgbox")
      texts.push_back(line["text"]);
  }
  return texts;
}

data::Table Scenario::working(FileId id) const {
  // Both loaders read with the schema's layout from layoutOf: the working file from workingPath
  // and the store file from storePath.
  return data::loadTable(data::workingPath(dir(), id), layoutOf(id));
}

data::Table Scenario::stored(FileId id) const {
  return data::loadTable(data::storePath(dir(), id), layoutOf(id));
}

} // namespace support
