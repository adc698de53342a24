// The Quantitative bank rules apart from the screen: the shuffle of the level asked for, the
// choice of the first unused question and the three records the section writes. Both banks go
// through the same cases.
#include "sections/quant/bank.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quant {
namespace {

using data::Qdsmd;
using data::Qpsd;

// A bank is read only through its own fields: the used flag of the other Quantitative bank is
// no field of qpsd (nor the other way round), so a shuffle or a choice of question that reached
// for it would not compile.
template <class Row, class Field>
concept Reads = requires(Row row, Field field) {
  row.get(field);
};
static_assert(Reads<data::Row<Qpsd>, decltype(Qpsd::used)>);
static_assert(Reads<data::Row<Qdsmd>, decltype(Qdsmd::used)>);
static_assert(!Reads<data::Row<Qpsd>, decltype(Qdsmd::used)>);
static_assert(!Reads<data::Row<Qdsmd>, decltype(Qpsd::used)>);

struct Item {
  int level;
  bool used;
  int key = 77; // no shuffle gives 77, so a key that stays is told from a new one
};

template <class S> data::TableOf<S> bankOf(const std::vector<Item>& items) {
  data::TableOf<S> bank;
  for (const Item& item : items) {
    data::RecordOf<S> r;
    r.set(S::level, static_cast<std::int16_t>(item.level));
    r.set(S::used, item.used);
    r.set(S::shuffleKey, item.key);
    bank.add(r);
  }
  return bank;
}

struct ShuffleCase {
  const char* name;
  std::vector<Item> items;
  int level;              // asked for
  std::vector<int> drawn; // per item: 0 keeps its key, k takes the k-th value drawn
};

std::ostream& operator<<(std::ostream& os, const ShuffleCase& c) {
  return os << c.name;
}

class Shuffle : public testing::TestWithParam<ShuffleCase> {
protected:
  /// The keys after the shuffle, and whether the next value of the generator is the one after
  /// the values the shuffle drew.
  template <class S> std::vector<int> keysAfterShuffle(bool& drewOnlyItsOwn) const {
    const ShuffleCase& c = GetParam();
    data::TableOf<S> bank = bankOf<S>(c.items);
    ui::FixedRandom random;
    shuffleLevel(bank, c.level, random);
    std::vector<int> keys;
    for (int slot = 1; slot < bank.next(); ++slot)
      keys.push_back(bank[slot].get(S::shuffleKey));
    drewOnlyItsOwn = random.next() == valuesDrawn().back();
    return keys;
  }

  /// The values the generator gives, one more than the shuffle should draw.
  std::vector<double> valuesDrawn() const {
    const ShuffleCase& c = GetParam();
    int draws = 0;
    for (int k : c.drawn)
      draws += k != 0 ? 1 : 0;
    ui::FixedRandom random;
    std::vector<double> values;
    for (int i = 0; i <= draws; ++i)
      values.push_back(random.next());
    return values;
  }

  std::vector<int> expectedKeys() const {
    const ShuffleCase& c = GetParam();
    const std::vector<double> values = valuesDrawn();
    std::vector<int> keys;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const int k = c.drawn[i];
      keys.push_back(k == 0 ? c.items[i].key
                            : static_cast<int>(10 * values[static_cast<std::size_t>(k - 1)]));
    }
    return keys;
  }
};

TEST_P(Shuffle, NewKeysForTheUnusedQuestionsOfTheLevelInFileOrder) {
  bool drewOnlyItsOwn = false;
  EXPECT_EQ(keysAfterShuffle<Qpsd>(drewOnlyItsOwn), expectedKeys()) << "qpsd";
  EXPECT_TRUE(drewOnlyItsOwn) << "qpsd: one value per question shuffled";
  EXPECT_EQ(keysAfterShuffle<Qdsmd>(drewOnlyItsOwn), expectedKeys()) << "qdsmd";
  EXPECT_TRUE(drewOnlyItsOwn) << "qdsmd: one value per question shuffled";
}

INSTANTIATE_TEST_SUITE_P(
    BothBanks, Shuffle,
    testing::Values(
        ShuffleCase{"EveryUnusedOfTheLevel", {{3, false}, {3, false}, {3, false}}, 3, {1, 2, 3}},
        ShuffleCase{"UsedQuestionsKeepTheirKeys",
                    {{3, true}, {3, false}, {3, true}, {3, false}},
                    3,
                    {0, 1, 0, 2}},
        ShuffleCase{"OtherLevelsKeepTheirKeys",
                    {{2, false}, {3, false}, {4, false}, {3, false}},
                    3,
                    {0, 1, 0, 2}},
        ShuffleCase{"UsedOfTheLevelBesideUnusedOfAnother",
                    {{1, true}, {2, false}, {1, false}},
                    1,
                    {0, 0, 1}},
        ShuffleCase{"AZeroKeyDrawsLikeAnyOther", {{5, false, 0}}, 5, {1}},
        ShuffleCase{"EverythingUsed", {{4, true}, {4, true}}, 4, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

template <class S> void checkFirstUnused() {
  const data::TableOf<S> bank = bankOf<S>({{3, true}, {2, false}, {3, false}, {3, false}});
  EXPECT_EQ(firstUnused(bank, 3), 3) << "the used one before it is passed over";
  EXPECT_EQ(firstUnused(bank, 2), 2);
  EXPECT_EQ(firstUnused(bank, 4), 0);
}

TEST(FirstUnused, BothBanksTakeTheFirstUnusedOfTheLevelInFileOrder) {
  checkFirstUnused<Qpsd>();
  checkFirstUnused<Qdsmd>();
}

TEST(Records, ResponseSectionResultAndTheTestTakenByteForByte) {
  EXPECT_EQ(data::formatRecord(data::layoutOf(data::FileId::uspd),
                               sections::responseRecord("Quantitative", "D017", 2, 4, 1, 86400, "D", 5)),
            "\"D017\",2,\"Quantitative\",4,1,86400,\"D\",5,0");
  EXPECT_EQ(data::formatRecord(data::layoutOf(data::FileId::tdd),
                               sections::sectionResult("Quantitative", 1, 4500, 12, {2003, 3, 3})),
            "1,\"Quantitative\",4500,12,#2003-03-03#");

  data::TableOf<data::Tsgd> tsgd;
  for (int test : {1, 2, 3, 2}) {
    data::RecordOf<data::Tsgd> r;
    r.set(data::Tsgd::test, test);
    tsgd.add(r);
  }
  markTaken(tsgd, 2);
  EXPECT_EQ(data::formatRecords(tsgd.layout(), tsgd.records()),
            "1,#FALSE#,#FALSE#\r\n2,#TRUE#,#FALSE#\r\n3,#FALSE#,#FALSE#\r\n2,#TRUE#,#FALSE#\r\n");
}

} // namespace
} // namespace quant
