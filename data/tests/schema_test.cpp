// The typed schemas: what the compiler refuses (another file's field, a value of another kind
// or one that would be narrowed, a write through a read-only view) and what is checked when a
// plain table is taken as a table of a schema.
#include "data/schema.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace data {
namespace {

template <class Row, class F>
concept Reads = requires(Row row, F field) {
  row.get(field);
};
template <class Row, class F, class V>
concept Writes = requires(Row row, F field, V value) {
  row.set(field, value);
};

// Another file's field of the same name and kind.
static_assert(Reads<Row<Uspd>, decltype(Uspd::test)>);
static_assert(!Reads<Row<Tdd>, decltype(Uspd::test)>);
static_assert(!Reads<ConstRow<Vrmd>, decltype(Vsmd::used)>);
static_assert(!Writes<Row<Vcmd>, decltype(Qpsd::used), bool>);
static_assert(!Reads<RecordOf<Cdd>, decltype(Vcmd::passage)>);

// Values of another kind, and values a field would have to narrow.
static_assert(Writes<Row<Uspd>, decltype(Uspd::chosenAnswer), std::int16_t>);
static_assert(!Writes<Row<Uspd>, decltype(Uspd::chosenAnswer), int>);
static_assert(!Writes<Row<Uspd>, decltype(Uspd::chosenAnswer), std::string>);
static_assert(Writes<Row<Uspd>, decltype(Uspd::level), std::int16_t>); // widened, not narrowed
static_assert(!Writes<Row<Uspd>, decltype(Uspd::level), std::int64_t>);
static_assert(Writes<Row<Uspd>, decltype(Uspd::section), const char*>);
static_assert(!Writes<Row<Uspd>, decltype(Uspd::section), int>);
static_assert(!Writes<Row<Tsgd>, decltype(Tsgd::taken), int>);
static_assert(!Writes<Row<Tdd>, decltype(Tdd::date), std::int32_t>);

// A read-only view reads and never writes.
static_assert(Reads<ConstRow<Lin>, decltype(Lin::state)>);
static_assert(!Writes<ConstRow<Lin>, decltype(Lin::state), std::int16_t>);

// A table of one schema is no table of another.
static_assert(std::is_convertible_v<const TableOf<Cdd>&, ConstRows<Cdd>>);
static_assert(!std::is_convertible_v<const TableOf<Vcmd>&, ConstRows<Cdd>>);

// The typed reads are the kinds of the fields.
static_assert(std::is_same_v<decltype(std::declval<ConstRow<Qpsd>>().get(Qpsd::used)), bool>);
static_assert(
    std::is_same_v<decltype(std::declval<ConstRow<Qpsd>>().get(Qpsd::level)), std::int16_t>);
static_assert(
    std::is_same_v<decltype(std::declval<ConstRow<Qpsd>>().get(Qpsd::id)), const std::string&>);

TEST(Schema, EveryLayoutIsItsSchemaFieldForField) {
  auto check = [](const auto& specs, FileId id) {
    const Layout& layout = layoutOf(id);
    ASSERT_EQ(layout.fields.size(), specs.size()) << shortName(id);
    for (std::size_t i = 0; i < specs.size(); ++i) {
      EXPECT_EQ(layout.fields[i].type, specs[i].type) << shortName(id) << " field " << i + 1;
      EXPECT_STREQ(layout.fields[i].name, specs[i].name) << shortName(id) << " field " << i + 1;
    }
  };
  check(Qt1d::kFields, Qt1d::kFile);
  check(Qpsd::kFields, Qpsd::kFile);
  check(Qdsmd::kFields, Qdsmd::kFile);
  check(T1::kFields, T1::kFile);
  check(Vrmd::kFields, Vrmd::kFile);
  check(Vsmd::kFields, Vsmd::kFile);
  check(Vcmd::kFields, Vcmd::kFile);
  check(Cdd::kFields, Cdd::kFile);
  check(Uspd::kFields, Uspd::kFile);
  check(Tdd::kFields, Tdd::kFile);
  check(Tsgd::kFields, Tsgd::kFile);
  check(Lin::kFields, Lin::kFile);
}

TEST(Schema, TheOptionsOfSentenceCorrectionSkipItsSpareText) {
  EXPECT_EQ(Vsmd::options[0].number, 3);
  EXPECT_EQ(Vsmd::spareText.number, 4);
  EXPECT_EQ(Vsmd::options[1].number, 5);
  EXPECT_EQ(Vsmd::options[4].number, 8);
}

TEST(Schema, ATableOfAnotherFileIsRefusedWhenItIsTaken) {
  Table passages(layoutOf(FileId::cdd));
  EXPECT_NO_THROW(TableOf<Cdd>{passages});
  EXPECT_NO_THROW(ConstRows<Cdd>{passages});

  const Table questions(layoutOf(FileId::vcmd));
  EXPECT_THROW(TableOf<Cdd>{questions}, std::logic_error);
  EXPECT_THROW(ConstRows<Cdd>{questions}, std::logic_error);
  TableOf<Cdd> held;
  EXPECT_THROW(held = questions, std::logic_error);
  // Both plans have the same shape, but each is its own file.
  EXPECT_THROW(ConstRows<T1>{Table(layoutOf(FileId::qt1d))}, std::logic_error);
}

TEST(Schema, TypedWritesReachTheRecordAsTheFileHoldsThem) {
  TableOf<Uspd> responses;
  RecordOf<Uspd> r;
  r.set(Uspd::questionId, "S12");
  r.set(Uspd::test, 3);
  r.set(Uspd::section, std::string("Verbal"));
  r.set(Uspd::correctAnswer, std::int16_t{2});
  r.set(Uspd::chosenAnswer, std::int16_t{4});
  r.set(Uspd::seconds, 45);
  r.set(Uspd::type, "S");
  r.set(Uspd::level, std::int16_t{3});
  responses.add(r);
  responses[1].set(Uspd::position, std::int16_t{7});
  EXPECT_EQ(formatRecords(responses.layout(), responses.records()),
            "\"S12\",3,\"Verbal\",2,4,45,\"S\",3,7\r\n");
  const ConstRow<Uspd> back = responses[1];
  EXPECT_EQ(back.get(Uspd::chosenAnswer), 4);
  EXPECT_EQ(back.get(Uspd::questionId), "S12");
}

} // namespace
} // namespace data
