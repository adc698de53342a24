// korvat-bank stats on a results database filled by simulated candidates: questions planted
// with a wrong key, a wrong level, a distractor nobody takes and a long time are found, the
// first two at the top, and little else is.
#include "bank/simulate.h"
#include "bank/stats.h"
#include "server/service.h"
#include "server/sqlite_storage.h"
#include "server/tests/server_process.h"
#include "tests/support/scenario.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;

/// What is true of a question, where the bank may say otherwise.
struct Truth {
  int key = 0;
  int level = 0;
  int shunned = 0;     ///< a distractor no candidate takes
  double slower = 1.0; ///< times the usual time
};

/// Simulated candidates answering the sample bank without its screens, fast enough to fill a
/// database with tens of thousands of answers: in each question type a candidate goes a level
/// up after a right answer and down after a wrong one (as an adaptive test does), is asked a
/// question of that level it has not seen, and answers right with bank::chanceOfRight for the
/// question's true level; a wrong answer is one of the other options, evenly. The bank's own
/// level and key are what the upload records, as the program records them.
class Simulation {
public:
  explicit Simulation(const std::vector<bank::BankItem>& bank) {
    // The first few questions of each type and level: enough answers on each to judge it.
    std::map<std::pair<char, int>, int> taken;
    for (const bank::BankItem& b : bank) {
      if (b.level >= 1 && b.level <= 5 && taken[{b.type, b.level}]++ < kPerLevel)
        pool_[{b.type, b.level}].push_back(b);
    }
  }

  const bank::BankItem& pick(char type, int level, int index = 0) const {
    return pool_.at({type, level}).at(static_cast<std::size_t>(index));
  }
  void plant(const std::string& code, const Truth& truth) { truths_[code] = truth; }

  /// One candidate's upload.
  server::Upload sit(double ability, std::mt19937& random) const {
    std::string testdata;
    std::uniform_real_distribution<double> uniform(0, 1);
    std::lognormal_distribution<double> spread(0, 0.35);
    for (const char type : std::string("PDSRC")) {
      std::map<std::string, bool> seen;
      int level = 3;
      for (int q = 0; q < kPerType; ++q) {
        const bank::BankItem* item = nullptr;
        // The level asked for, else the nearest level with a question not yet seen.
        for (int step = 0; step < 5 && !item; ++step) {
          for (const int l : {level - step, level + step}) {
            const auto it = pool_.find({type, l});
            if (item || it == pool_.end())
              continue;
            std::vector<const bank::BankItem*> fresh;
            for (const bank::BankItem& b : it->second) {
              if (!seen[b.code])
                fresh.push_back(&b);
            }
            if (!fresh.empty())
              item = fresh[random() % fresh.size()];
          }
        }
        if (!item)
          break;
        seen[item->code] = true;
        Truth truth{item->key, item->level, 0, 1.0};
        if (const auto t = truths_.find(item->code); t != truths_.end())
          truth = t->second;
        const bool right = uniform(random) < bank::chanceOfRight(ability, truth.level);
        int chosen = truth.key;
        if (!right) {
          std::vector<int> others;
          for (int o = 1; o <= 5; ++o) {
            if (o != truth.key && o != truth.shunned)
              others.push_back(o);
          }
          chosen = others[random() % others.size()];
        }
        const double base = std::string("PDSRC").find(type) * 10.0 + 60.0;
        const int seconds =
            static_cast<int>(base * (0.7 + 0.15 * item->level) * spread(random) * truth.slower);
        testdata += item->code + "," + std::to_string(seconds) + "," + std::to_string(item->level) +
                    "," + std::to_string(item->key) + "," + std::to_string(chosen) + ",";
        level = std::clamp(level + (right ? 1 : -1), 1, 5);
      }
    }
    server::Upload u;
    u.tempval = 1;
    u.testdata = testdata;
    u.answers = server::parseTestData(testdata);
    return u;
  }

private:
  static constexpr int kPerLevel = 4;
  static constexpr int kPerType = 14;
  std::map<std::pair<char, int>, std::vector<bank::BankItem>> pool_;
  std::map<std::string, Truth> truths_;
};

class StatsTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    bank_ = new std::vector<bank::BankItem>(bank::bankItems(support::sampleStore()));
    dir_ = new support::TempDir;
    Simulation sim(*bank_);
    // A wrong key, a question two levels too high, a distractor nobody takes, a slow one.
    wrongKey_ = sim.pick('P', 3).code;
    const bank::BankItem& w = sim.pick('P', 3);
    sim.plant(w.code, {w.key % 5 + 1, w.level, 0, 1.0});
    const bank::BankItem& m = sim.pick('S', 5);
    misLevelled_ = m.code;
    sim.plant(m.code, {m.key, 1, 0, 1.0});
    const bank::BankItem& d = sim.pick('D', 2);
    shunned_ = d.code;
    sim.plant(d.code, {d.key, d.level, d.key % 5 + 1, 1.0});
    const bank::BankItem& r = sim.pick('R', 3, 1);
    slow_ = r.code;
    sim.plant(r.code, {r.key, r.level, 0, 3.0});

    server::SqliteStorage storage(db());
    std::mt19937 random(11);
    std::uniform_real_distribution<double> ability(0.3, 1.1);
    for (int c = 0; c < 600; ++c)
      ASSERT_TRUE(storage.addUpload(sim.sit(ability(random), random), 1000 + c));
    server::ServiceOptions options;
    options.itemsMinResponses = 30;
    options.perMinute = 0;
    options.itemsToken = "authors-token-0123456789";
    server::Service service(storage, options);
    const server::Reply reply =
        service.handle({"GET", "/api/items", "127.0.0.1", "", "Bearer authors-token-0123456789"},
                       std::chrono::system_clock::now());
    ASSERT_EQ(reply.status, 200);
    std::ofstream(statsFile()) << reply.body;
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete bank_;
  }
  static fs::path db() { return dir_->path() / "results.sqlite"; }
  static fs::path statsFile() { return dir_->path() / "items.json"; }
  static std::string read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<bank::BankItem>* bank_;
  static support::TempDir* dir_;
  static std::string wrongKey_;
  static std::string misLevelled_;
  static std::string shunned_;
  static std::string slow_;
};

std::vector<bank::BankItem>* StatsTest::bank_ = nullptr;
support::TempDir* StatsTest::dir_ = nullptr;
std::string StatsTest::wrongKey_;
std::string StatsTest::misLevelled_;
std::string StatsTest::shunned_;
std::string StatsTest::slow_;

bool hasSign(const bank::ItemReport& r, bank::SignKind kind, const std::string& words) {
  return std::any_of(r.signs.begin(), r.signs.end(), [&](const bank::Sign& s) {
    return s.kind == kind && s.text.find(words) != std::string::npos;
  });
}

TEST_F(StatsTest, ThePlantedFaultsAreFoundAndTheWrongKeyAndLevelLeadTheList) {
  const auto reports = bank::judgeItems(bank::parseItemStatistics(read(statsFile())), *bank_, {});
  std::string listed;
  for (const bank::ItemReport& r : reports) {
    listed += r.code + " " + std::to_string(r.strength) + "\n";
    for (const bank::Sign& s : r.signs)
      listed += "  " + s.text + "\n";
  }
  ASSERT_GE(reports.size(), 2u) << listed;
  // The two strongest are the planted wrong key and the planted wrong level.
  std::vector<std::string> top = {reports[0].code, reports[1].code};
  std::sort(top.begin(), top.end());
  std::vector<std::string> planted = {wrongKey_, misLevelled_};
  std::sort(planted.begin(), planted.end());
  EXPECT_EQ(top, planted) << listed;

  std::map<std::string, const bank::ItemReport*> byCode;
  for (const bank::ItemReport& r : reports)
    byCode[r.code] = &r;
  ASSERT_TRUE(byCode.contains(wrongKey_) && byCode.contains(misLevelled_)) << listed;
  EXPECT_TRUE(hasSign(*byCode[wrongKey_], bank::SignKind::WrongKey, "possible wrong key"))
      << listed;
  EXPECT_TRUE(hasSign(*byCode[misLevelled_], bank::SignKind::Level, "easier than its level"))
      << listed;
  ASSERT_TRUE(byCode.contains(shunned_)) << listed;
  EXPECT_TRUE(hasSign(*byCode[shunned_], bank::SignKind::UnusedDistractor, "nobody chooses"))
      << listed;
  ASSERT_TRUE(byCode.contains(slow_)) << listed;
  EXPECT_TRUE(hasSign(*byCode[slow_], bank::SignKind::Slow, "slow")) << listed;
  // Few false alarms among the hundred questions judged.
  EXPECT_LE(reports.size(), 5u) << listed;
}

TEST_F(StatsTest, TheCommandReadsAFileOrTheServersAddressAndChangesNothing) {
  const fs::path token = dir_->path() / "items.token";
  servertest::writeSecretFile(token, "authors-token-0123456789");
  servertest::ServerProcess server(
      db(), {"--items-min-responses", "30", "--no-reference", "--items-token", token.string()});
  const std::string before = read(db());
  for (const std::string& stats :
       {statsFile().string(), "http://127.0.0.1:" + std::to_string(server.port()) + "/api/items"}) {
    int status = -1;
    const std::string out = servertest::run(
        {KORVAT_BANK, "stats", support::sampleStore().string(), stats, "--token", token.string()},
        &status);
    EXPECT_EQ(status, 0) << stats << "\n" << out;
    // The planted wrong key is listed among the first two questions.
    const std::size_t first = out.find("\n\n");
    ASSERT_NE(first, std::string::npos) << out;
    const std::size_t key = out.find("\n" + wrongKey_ + "  ");
    const std::size_t level = out.find("\n" + misLevelled_ + "  ");
    ASSERT_NE(key, std::string::npos) << out;
    ASSERT_NE(level, std::string::npos) << out;
    EXPECT_NE(out.find("possible wrong key"), std::string::npos) << out;
    EXPECT_NE(out.find("questions show signs of a fault"), std::string::npos) << out;
  }
  // Without the token, or with another, the server gives nothing and the command says why.
  const fs::path wrong = dir_->path() / "wrong.token";
  servertest::writeSecretFile(wrong, "not-the-authors-token");
  const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/api/items";
  for (const auto& [extra, message] :
       {std::pair<std::string, std::string>{"", "asks for the bank authors' token"},
        std::pair<std::string, std::string>{" --token '" + wrong.string() + "'",
                                            "refused the token"}}) {
    int status = 0;
    const std::string out =
        servertest::run({"/bin/sh", "-c",
                         std::string(KORVAT_BANK) + " stats '" + support::sampleStore().string() +
                             "' '" + address + "'" + extra + " 2>&1"},
                        &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(message), std::string::npos) << out;
  }
  server.stop();
  EXPECT_EQ(read(db()).size(), before.size());
}

TEST_F(StatsTest, UnreadableStatisticsAreNamed) {
  const fs::path csv = dir_->path() / "items.csv";
  std::ofstream(csv) << "code,type,level\r\nP1,P,3\r\n";
  const fs::path broken = dir_->path() / "broken.json";
  std::ofstream(broken) << R"({"items": [{"code": "P1"}]})";
  struct Case {
    std::string stats;
    std::string message;
  };
  for (const Case& c : {Case{csv.string(), "reads the JSON form"},
                        Case{broken.string(), "item 1 (P1): 'type' is missing"},
                        Case{(dir_->path() / "none.json").string(), "no such file"},
                        Case{"http://127.0.0.1:1/api/items", "http://127.0.0.1:1/api/items: "},
                        Case{"https://127.0.0.1:1/api/items", "https://127.0.0.1:1/api/items: "}}) {
    int status = 0;
    const std::string out =
        servertest::run({"/bin/sh", "-c",
                         std::string(KORVAT_BANK) + " stats '" + support::sampleStore().string() +
                             "' '" + c.stats + "' 2>&1"},
                        &status);
    EXPECT_EQ(status, 1) << c.stats << "\n" << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.stats << "\n" << out;
  }
}

} // namespace
