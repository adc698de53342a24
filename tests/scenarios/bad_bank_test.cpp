// Hand-broken stores at start-up: each broken one is refused with one message that says what is
// wrong and where, and the store is left as it was; each odd but valid one runs a question and
// keeps its bytes.
#include "data/code_page.h"
#include "tests/scenarios/series_bank.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using data::FileId;
using support::Scenario;

/// The lines of a file without their CR LF ends, and back.
std::vector<std::string> lines(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    out.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return out;
}
std::string join(const std::vector<std::string>& ls) {
  std::string out;
  for (const auto& l : ls)
    out += l + "\r\n";
  return out;
}

/// Replaces field `field` (1-based, no quoted commas in the bank's short texts) of a line.
std::string withField(const std::string& line, int field, const std::string& value) {
  std::size_t start = 0;
  for (int f = 1; f < field; ++f)
    start = line.find(',', start) + 1;
  std::size_t end = line.find(',', start);
  return line.substr(0, start) + value + (end == std::string::npos ? "" : line.substr(end));
}

std::string allHighBytes() {
  std::string s;
  for (int b = 0x80; b <= 0xFF; ++b)
    s += static_cast<char>(b);
  return s;
}

struct BadBank {
  const char* name;
  FileId file;
  std::function<std::string(const std::string&)> edit; ///< the store file's new bytes
  std::vector<std::string> expect; ///< parts of the one message; none: the bank is valid
  bool parses = false;             ///< every file reads, only a check of the bank refuses it
};

const BadBank kBanks[] = {
    {"BlankLineInTheMiddle",
     FileId::qpsd,
     [](const std::string& b) {
       auto ls = lines(b);
       ls.insert(ls.begin() + 3, "");
       return join(ls);
     },
     {"dqpsmast.dll, record 4, line 4", "blank line"}},
    {"ShortRecord",
     FileId::vsmd,
     [](const std::string& b) {
       auto ls = lines(b);
       ls[1] = ls[1].substr(0, ls[1].find(",\"S0002 option B\""));
       return join(ls);
     },
     {"dvsmast.dll, record 2, line 2", "cut short"}},
    {"LevelOfSeven",
     FileId::qdsmd,
     [](const std::string& b) {
       auto ls = lines(b);
       ls[0] = withField(ls[0], 4, "7");
       return join(ls);
     },
     {"dqdsmast.dll, record 1, field 4 (level)", "the level is 7"},
     true},
    {"SeventyThousandInASixteenBitField",
     FileId::qpsd,
     [](const std::string& b) {
       auto ls = lines(b);
       ls[4] = withField(ls[4], 9, "70000");
       return join(ls);
     },
     {"dqpsmast.dll, record 5, line 5, field 9 (answer)", "70000", "does not fit"}},
    {"PassageWithAMissingQuestion",
     FileId::vcmd,
     [](const std::string& b) {
       auto ls = lines(b);
       ls.erase(ls.begin() + 1);
       return join(ls);
     },
     {"dcomdet.dll, record 1", "passage 1 declares 3 questions but dvcmast.dll holds 2"},
     true},
    {"PlanWithARunOfOneC",
     FileId::t1,
     [](const std::string& b) {
       auto ls = lines(b);
       ls[3] = withField(ls[3], 2, "\"S\"");
       ls[4] = withField(ls[4], 2, "\"R\"");
       return join(ls);
     },
     {"dtemp1.dll, record 3, field 2 (type)", "group of 1 reading comprehension"},
     true},
    {"TextWithAnEmbeddedDoubleQuote",
     FileId::vrmd,
     [](const std::string& b) {
       auto ls = lines(b);
       ls[0] = withField(ls[0], 2, "\"R0001 says \"no\" twice\"");
       return join(ls);
     },
     {"dvrmast.dll, record 1, line 1, field 2 (question)", "after the closing quote"}},
    {"CarriageReturnWithoutLineFeed",
     FileId::qt1d,
     [](const std::string& b) {
       auto ls = lines(b);
       return join({ls.begin(), ls.begin() + 2}) + ls[2] + "\r" + join({ls.begin() + 3, ls.end()});
     },
     {"dqtemp1.dll, record 3, line 3", "carriage return without a line feed"}},
    {"BytesFrom0x80To0xFF",
     FileId::qpsd,
     [](const std::string& b) {
       auto ls = lines(b);
       for (auto& l : ls) {
         const std::string id = l.substr(1, 5);
         l = withField(l, 2, "\"" + id + " costs " + allHighBytes() + "\"");
       }
       return join(ls);
     },
     {}},
    {"FiftyThousandRecords",
     FileId::qpsd,
     [](const std::string&) {
       std::vector<data::Record> items;
       items.reserve(50000);
       for (int n = 0; n < 50000; ++n) {
         items.push_back(support::psItem("P" + std::to_string(n + 1), n % 5 + 1, n % 5 + 1));
       }
       return data::formatRecords(data::layoutOf(FileId::qpsd), items);
     },
     {}},
};

void PrintTo(const BadBank& bank, std::ostream* out) {
  *out << bank.name;
}

class BadBankTest : public ::testing::TestWithParam<BadBank> {};

TEST_P(BadBankTest, StartsWithAClearMessageOrRunsAQuestion) {
  const BadBank& bank = GetParam();
  series::FoldersInMemory inMemory;
  Scenario s;
  series::buildBank(s, 1);
  const fs::path file = data::storePath(s.dir(), bank.file);
  const std::string bytes = bank.edit(data::readFile(file));
  data::writeFileAtomic(file, bytes);
  const auto before = support::snapshot(s.dir());

  s.run("start");
  if (!bank.expect.empty()) {
    EXPECT_TRUE(s.driver().ended()) << "the program went on with a broken bank";
    const auto messages = s.messages();
    ASSERT_EQ(messages.size(), 1u);
    for (const auto& part : bank.expect) {
      EXPECT_NE(messages[0].find(part), std::string::npos) << messages[0];
    }
    auto after = support::snapshot(s.dir());
    if (bank.parses) {
      // The start-up copy was made before the bank was checked; it is a copy and nothing more.
      for (FileId id : data::kCopyOrder) {
        EXPECT_EQ(after[data::workingName(id)], after[data::storeName(id)])
            << data::workingName(id);
        after.erase(data::workingName(id));
      }
    }
    EXPECT_EQ(after, before) << "the refused start left more than a copy of the store";
    return;
  }

  EXPECT_TRUE(data::readFile(data::workingPath(s.dir(), bank.file)) == bytes)
      << "the working copy differs from the store";
  s.run("click frm_Welcome Image1\nclick frmDirections Label5\nclick frm_quant CMD_PROCEED");
  const auto quant = s.driver().dump("frm_quant");
  const int slot = std::stoi(quant["fields"]["ps_cur"].get<std::string>());
  EXPECT_EQ(quant["controls"]["rtf_qdesc"]["caption"],
            data::cp1252ToUtf8(s.working<data::Qpsd>()[slot].get(data::Qpsd::question)));
  s.run("tick 5\nclick frm_quant Option1\nclick frm_quant cmdnext\nclick frm_quant cmdConfirm");
  EXPECT_EQ(s.messages(), std::vector<std::string>{});
  EXPECT_EQ(s.working(FileId::uspd).size(), 1);
  // Only the answered question's used flag and the shuffle keys changed; every text is kept.
  const data::TableOf<data::Qpsd> bankAfter(s.working(bank.file));
  const auto bankBefore = data::parseRecords(data::layoutOf(bank.file), bytes, "store");
  ASSERT_EQ(bankAfter.size(), static_cast<int>(bankBefore.size()));
  for (int r = 1; r < bankAfter.next(); ++r) {
    const data::ConstRow<data::Qpsd> before(bankBefore[static_cast<std::size_t>(r - 1)]);
    ASSERT_EQ(bankAfter[r].get(data::Qpsd::question), before.get(data::Qpsd::question));
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, BadBankTest, ::testing::ValuesIn(kBanks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
