// The twelve file layouts as typed schemas: every field of every file by name.
//
// Each file has a schema type (`Qpsd`, `Uspd`, ...) whose members are its fields: a field knows
// its file, its kind and its place in the layout, so `row.get(Qpsd::used)` reads a truth value
// and `row.set(Uspd::chosenAnswer, sel_ans)` writes a 16-bit number. Reading a field of another
// file, or setting a value of another kind (or one that would be narrowed, an int into a 16-bit
// field), does not compile. The layouts that read and write the files (files.h) are built from
// these schemas, so a field's name, kind and number are written once, here.
//
// Typed access goes through `TableOf<S>` (a table a screen owns), `Rows<S>`/`ConstRows<S>` (a
// table handed over as a plain Table; its layout is checked once) and `RecordOf<S>` (a new
// record). Code that walks fields by number (the record format, the bank sources) takes the
// numbers from here as `Field::number`.
#pragma once

#include "data/files.h"
#include "data/record.h"
#include "data/table.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace data {

/// What a field of each kind holds and what reading it gives.
template <FieldType K> struct KindTraits;
template <> struct KindTraits<FieldType::Text> {
  using Value = std::string;
  using Read = const std::string&;
};
template <> struct KindTraits<FieldType::Int16> {
  using Value = std::int16_t;
  using Read = std::int16_t;
};
template <> struct KindTraits<FieldType::Int32> {
  using Value = std::int32_t;
  using Read = std::int32_t;
};
template <> struct KindTraits<FieldType::Bool> {
  using Value = bool;
  using Read = bool;
};
template <> struct KindTraits<FieldType::Date> {
  using Value = Date;
  using Read = Date;
};

template <FieldType K> using ValueOf = typename KindTraits<K>::Value;

/// A value of type V fits a field of kind K: text from what converts to a string, numbers
/// from whole numbers that need no narrowing (an int is no 16-bit number), a truth value only
/// from a bool and a date only from a Date.
template <class V, FieldType K>
concept FitsKind = (K == FieldType::Text && std::convertible_to<V, std::string>) ||
                   (K == FieldType::Bool && std::same_as<std::remove_cvref_t<V>, bool>) ||
                   (K == FieldType::Date && std::same_as<std::remove_cvref_t<V>, Date>) ||
                   ((K == FieldType::Int16 || K == FieldType::Int32) &&
                    std::integral<std::remove_cvref_t<V>> &&
                    !std::same_as<std::remove_cvref_t<V>, bool> &&
                    std::is_constructible_v<ValueOf<K>, V> &&
                    sizeof(ValueOf<K>) >= sizeof(std::remove_cvref_t<V>) &&
                    std::is_signed_v<std::remove_cvref_t<V>>);

/// A value V written through a view of R: a Record, never a const Record.
template <class V, class R, FieldType K>
concept WritableThrough = !std::is_const_v<R> && FitsKind<V, K>;

template <class A, class B>
concept OtherThan = !std::same_as<A, B>;

/// A view of a From may stand for a view of a To: the same, or a read-only view of it.
template <class From, class To>
concept ViewableAs = std::is_convertible_v<From*, To*>;

/// One field of the records of schema S: its 1-based place in the layout and its name in
/// messages. The kind is part of the type, so accessors check it when they are compiled.
template <class S, FieldType K> struct Field {
  using Schema = S;
  using Value = ValueOf<K>;
  static constexpr FieldType kind = K;
  int number;
  const char* name;
};

template <class S> using TextField = Field<S, FieldType::Text>;
template <class S> using Int16Field = Field<S, FieldType::Int16>;
template <class S> using Int32Field = Field<S, FieldType::Int32>;
template <class S> using BoolField = Field<S, FieldType::Bool>;
template <class S> using DateField = Field<S, FieldType::Date>;

namespace detail {

template <FieldType K> typename KindTraits<K>::Read read(const Record& record, int number) {
  if constexpr (K == FieldType::Text) {
    return record.text(number);
  } else if constexpr (K == FieldType::Int16) {
    return record.i16(number);
  } else if constexpr (K == FieldType::Int32) {
    return record.i32(number);
  } else if constexpr (K == FieldType::Bool) {
    return record.truth(number);
  } else {
    return record.date(number);
  }
}

template <FieldType K> void write(Record& record, int number, ValueOf<K> value) {
  if constexpr (K == FieldType::Text) {
    record.setText(number, std::move(value));
  } else if constexpr (K == FieldType::Int16) {
    record.setI16(number, value);
  } else if constexpr (K == FieldType::Int32) {
    record.setI32(number, value);
  } else if constexpr (K == FieldType::Bool) {
    record.setTruth(number, value);
  } else {
    record.setDate(number, value);
  }
}

/// The layout entries of `fields`, which must be every field of the schema in order.
template <class S, FieldType... K>
consteval std::array<FieldSpec, sizeof...(K)> specsOf(Field<S, K>... fields) {
  const std::array<int, sizeof...(K)> numbers = {fields.number...};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] != static_cast<int>(i) + 1)
      throw "a schema lists its fields in their order, numbered from 1";
  }
  return {FieldSpec{K, fields.name}...};
}

[[noreturn]] void wrongTable(const Layout& held, FileId wanted);

} // namespace detail

/// Throws std::logic_error unless `table` holds the records of schema S.
template <class S> void requireLayout(const Table& table) {
  if (&table.layout() != &layoutOf(S::kFile))
    detail::wrongTable(table.layout(), S::kFile);
}

/// One record of schema S, seen through its fields (R is Record, or const Record to read only).
template <class S, class R> class BasicRow {
public:
  explicit BasicRow(R& record) noexcept : record_(&record) {}
  /// A read-only row of the record `row` sees.
  template <ViewableAs<R> Other>
  BasicRow(const BasicRow<S, Other>& row) noexcept : record_(&row.record()) {}

  template <FieldType K> typename KindTraits<K>::Read get(Field<S, K> field) const {
    return detail::read<K>(*record_, field.number);
  }
  template <FieldType K, WritableThrough<R, K> V> void set(Field<S, K> field, V&& value) const {
    detail::write<K>(*record_, field.number, ValueOf<K>(std::forward<V>(value)));
  }

  R& record() const noexcept { return *record_; }

private:
  R* record_;
};

template <class S> using Row = BasicRow<S, Record>;
template <class S> using ConstRow = BasicRow<S, const Record>;

/// A record of schema S made by the program (a response, a section result), every field empty,
/// 0 or False until set. It is a Record, so it goes into a table as one.
template <class S> class RecordOf : public Record {
public:
  RecordOf() : Record(layoutOf(S::kFile)) {}

  template <FieldType K> typename KindTraits<K>::Read get(Field<S, K> field) const {
    return ConstRow<S>(record()).get(field);
  }
  template <FieldType K, FitsKind<K> V> void set(Field<S, K> field, V&& value) {
    Row<S>(static_cast<Record&>(*this)).set(field, std::forward<V>(value));
  }
  operator ConstRow<S>() const noexcept { return ConstRow<S>(record()); }

private:
  const Record& record() const noexcept { return *this; }
};

template <class S> class TableOf;

/// The slots of a table of schema S that the code was handed as a plain Table (T is Table, or
/// const Table to read only). Made from a Table, it checks the layout; from a TableOf of another
/// schema, it does not compile.
template <class S, class T> class BasicRows {
  using Rec = std::conditional_t<std::is_const_v<T>, const Record, Record>;

public:
  BasicRows(T& table) : table_(&table) { requireLayout<S>(table); } // NOLINT: a checked view
  /// Read-only slots of the table `rows` sees.
  template <ViewableAs<T> Other>
  BasicRows(const BasicRows<S, Other>& rows) noexcept : table_(&rows.table()) {}
  template <OtherThan<S> Other> BasicRows(const TableOf<Other>&) = delete;

  BasicRow<S, Rec> operator[](int slot) const { return BasicRow<S, Rec>((*table_)[slot]); }
  int next() const { return table_->next(); }
  int size() const { return table_->size(); }
  bool empty() const { return table_->empty(); }
  T& table() const noexcept { return *table_; }

private:
  T* table_;
};

template <class S> using Rows = BasicRows<S, Table>;
template <class S> using ConstRows = BasicRows<S, const Table>;

/// A table of schema S owned by its user (a screen's bank, its responses). It is a Table, so it
/// loads and saves as one; its slots are typed rows and only records of S go into it.
template <class S> class TableOf : public Table {
public:
  TableOf() : Table(layoutOf(S::kFile)) {}
  /// Takes over the records of `table`, which must hold the layout of S (std::logic_error).
  explicit TableOf(Table table) : Table(std::move(table)) { requireLayout<S>(*this); }
  TableOf& operator=(Table table) {
    requireLayout<S>(table);
    Table::operator=(std::move(table));
    return *this;
  }

  Row<S> operator[](int slot) { return Row<S>(Table::operator[](slot)); }
  ConstRow<S> operator[](int slot) const { return ConstRow<S>(Table::operator[](slot)); }
  void add(RecordOf<S> record) { Table::add(std::move(record)); }
};

// ---------------------------------------------------------------------------------------------
// The twelve schemas, in the order of FileId.

/// Quantitative plan (qt1d): the type of each question position, "P" or "D".
struct Qt1d {
  static constexpr FileId kFile = FileId::qt1d;
  static constexpr Int32Field<Qt1d> position{1, "position"};
  static constexpr TextField<Qt1d> type{2, "type"};
  static constexpr auto kFields = detail::specsOf(position, type);
};

/// Problem Solving bank (qpsd).
struct Qpsd {
  static constexpr FileId kFile = FileId::qpsd;
  static constexpr TextField<Qpsd> id{1, "id"};
  static constexpr TextField<Qpsd> question{2, "question"};
  static constexpr TextField<Qpsd> optionA{3, "option A"};
  static constexpr TextField<Qpsd> optionB{4, "option B"};
  static constexpr TextField<Qpsd> optionC{5, "option C"};
  static constexpr TextField<Qpsd> optionD{6, "option D"};
  static constexpr TextField<Qpsd> optionE{7, "option E"};
  static constexpr Int16Field<Qpsd> level{8, "level"};
  static constexpr Int16Field<Qpsd> answer{9, "answer"};
  static constexpr Int16Field<Qpsd> figure{10, "figure"};
  static constexpr BoolField<Qpsd> used{11, "used"};
  static constexpr TextField<Qpsd> explanation{12, "explanation"};
  static constexpr Int32Field<Qpsd> shuffleKey{13, "shuffle key"};
  static constexpr std::array<TextField<Qpsd>, 5> options = {optionA, optionB, optionC, optionD,
                                                             optionE};
  static constexpr auto kFields =
      detail::specsOf(id, question, optionA, optionB, optionC, optionD, optionE, level, answer,
                      figure, used, explanation, shuffleKey);
};

/// Data Sufficiency bank (qdsmd); its five answers are the program's own.
struct Qdsmd {
  static constexpr FileId kFile = FileId::qdsmd;
  static constexpr Int32Field<Qdsmd> shuffleKey{1, "shuffle key"};
  static constexpr TextField<Qdsmd> id{2, "id"};
  static constexpr TextField<Qdsmd> question{3, "question"};
  static constexpr Int16Field<Qdsmd> level{4, "level"};
  static constexpr Int16Field<Qdsmd> answer{5, "answer"};
  static constexpr BoolField<Qdsmd> used{6, "used"};
  static constexpr TextField<Qdsmd> statement1{7, "statement 1"};
  static constexpr TextField<Qdsmd> statement2{8, "statement 2"};
  static constexpr TextField<Qdsmd> explanation{9, "explanation"};
  static constexpr Int16Field<Qdsmd> figure{10, "figure"};
  static constexpr BoolField<Qdsmd> tall{11, "tall"};
  static constexpr auto kFields =
      detail::specsOf(shuffleKey, id, question, level, answer, used, statement1, statement2,
                      explanation, figure, tall);
};

/// Verbal plan (t1): the type of each question position, "C", "S" or "R".
struct T1 {
  static constexpr FileId kFile = FileId::t1;
  static constexpr Int32Field<T1> position{1, "position"};
  static constexpr TextField<T1> type{2, "type"};
  static constexpr auto kFields = detail::specsOf(position, type);
};

/// Critical Reasoning bank (vrmd).
struct Vrmd {
  static constexpr FileId kFile = FileId::vrmd;
  static constexpr TextField<Vrmd> id{1, "id"};
  static constexpr TextField<Vrmd> question{2, "question"};
  static constexpr TextField<Vrmd> optionA{3, "option A"};
  static constexpr TextField<Vrmd> optionB{4, "option B"};
  static constexpr TextField<Vrmd> optionC{5, "option C"};
  static constexpr TextField<Vrmd> optionD{6, "option D"};
  static constexpr TextField<Vrmd> optionE{7, "option E"};
  static constexpr Int16Field<Vrmd> level{8, "level"};
  static constexpr Int16Field<Vrmd> answer{9, "answer"};
  static constexpr TextField<Vrmd> explanation{10, "explanation"};
  static constexpr BoolField<Vrmd> used{11, "used"};
  static constexpr TextField<Vrmd> statementI{12, "statement I"};
  static constexpr TextField<Vrmd> statementII{13, "statement II"};
  static constexpr TextField<Vrmd> statementIII{14, "statement III"};
  static constexpr TextField<Vrmd> spareText1{15, "spare text 1"};
  static constexpr TextField<Vrmd> spareText2{16, "spare text 2"};
  static constexpr Int32Field<Vrmd> shuffleKey{17, "shuffle key"};
  static constexpr BoolField<Vrmd> tall{18, "tall"};
  static constexpr std::array<TextField<Vrmd>, 5> options = {optionA, optionB, optionC, optionD,
                                                             optionE};
  static constexpr std::array<TextField<Vrmd>, 3> statements = {statementI, statementII,
                                                                statementIII};
  static constexpr std::array<TextField<Vrmd>, 2> spareTexts = {spareText1, spareText2};
  static constexpr auto kFields = detail::specsOf(
      id, question, optionA, optionB, optionC, optionD, optionE, level, answer, explanation, used,
      statementI, statementII, statementIII, spareText1, spareText2, shuffleKey, tall);
};

/// Sentence Correction bank (vsmd); field 4 sits between options A and B and is never shown.
struct Vsmd {
  static constexpr FileId kFile = FileId::vsmd;
  static constexpr TextField<Vsmd> id{1, "id"};
  static constexpr TextField<Vsmd> sentence{2, "sentence"};
  static constexpr TextField<Vsmd> optionA{3, "option A"};
  static constexpr TextField<Vsmd> spareText{4, "spare text"};
  static constexpr TextField<Vsmd> optionB{5, "option B"};
  static constexpr TextField<Vsmd> optionC{6, "option C"};
  static constexpr TextField<Vsmd> optionD{7, "option D"};
  static constexpr TextField<Vsmd> optionE{8, "option E"};
  static constexpr Int16Field<Vsmd> level{9, "level"};
  static constexpr Int16Field<Vsmd> answer{10, "answer"};
  static constexpr BoolField<Vsmd> used{11, "used"};
  static constexpr TextField<Vsmd> explanation{12, "explanation"};
  static constexpr Int32Field<Vsmd> shuffleKey{13, "shuffle key"};
  static constexpr std::array<TextField<Vsmd>, 5> options = {optionA, optionB, optionC, optionD,
                                                             optionE};
  static constexpr auto kFields =
      detail::specsOf(id, sentence, optionA, spareText, optionB, optionC, optionD, optionE, level,
                      answer, used, explanation, shuffleKey);
};

/// Reading Comprehension questions (vcmd); a question takes its level from its passage.
struct Vcmd {
  static constexpr FileId kFile = FileId::vcmd;
  static constexpr TextField<Vcmd> id{1, "id"};
  static constexpr TextField<Vcmd> question{2, "question"};
  static constexpr TextField<Vcmd> optionA{3, "option A"};
  static constexpr TextField<Vcmd> optionB{4, "option B"};
  static constexpr TextField<Vcmd> optionC{5, "option C"};
  static constexpr TextField<Vcmd> optionD{6, "option D"};
  static constexpr TextField<Vcmd> optionE{7, "option E"};
  /// Carried through; the bank sources keep the passage's level here.
  static constexpr Int16Field<Vcmd> spareNumber{8, "spare number"};
  static constexpr Int16Field<Vcmd> answer{9, "answer"};
  static constexpr Int16Field<Vcmd> passage{10, "passage"};
  static constexpr BoolField<Vcmd> used{11, "used"};
  static constexpr TextField<Vcmd> explanation{12, "explanation"};
  static constexpr TextField<Vcmd> spareText1{13, "spare text 1"};
  static constexpr TextField<Vcmd> spareText2{14, "spare text 2"};
  static constexpr TextField<Vcmd> spareText3{15, "spare text 3"};
  static constexpr TextField<Vcmd> spareText4{16, "spare text 4"};
  static constexpr TextField<Vcmd> spareText5{17, "spare text 5"};
  static constexpr std::array<TextField<Vcmd>, 5> options = {optionA, optionB, optionC, optionD,
                                                             optionE};
  static constexpr std::array<TextField<Vcmd>, 5> spareTexts = {spareText1, spareText2, spareText3,
                                                                spareText4, spareText5};
  static constexpr auto kFields = detail::specsOf(
      id, question, optionA, optionB, optionC, optionD, optionE, spareNumber, answer, passage, used,
      explanation, spareText1, spareText2, spareText3, spareText4, spareText5);
};

/// Reading Comprehension passages (cdd).
struct Cdd {
  static constexpr FileId kFile = FileId::cdd;
  static constexpr Int16Field<Cdd> number{1, "passage"};
  static constexpr TextField<Cdd> text{2, "passage text"};
  static constexpr Int16Field<Cdd> questionCount{3, "question count"};
  static constexpr BoolField<Cdd> used{4, "used"};
  static constexpr Int16Field<Cdd> level{5, "level"};
  static constexpr auto kFields = detail::specsOf(number, text, questionCount, used, level);
};

/// Responses (uspd): one per confirmed answer of every test.
struct Uspd {
  static constexpr FileId kFile = FileId::uspd;
  static constexpr TextField<Uspd> questionId{1, "question id"};
  static constexpr Int32Field<Uspd> test{2, "test"};
  static constexpr TextField<Uspd> section{3, "section"};
  static constexpr Int16Field<Uspd> correctAnswer{4, "correct answer"};
  static constexpr Int16Field<Uspd> chosenAnswer{5, "chosen answer"};
  static constexpr Int32Field<Uspd> seconds{6, "seconds"};
  static constexpr TextField<Uspd> type{7, "type"};
  static constexpr Int32Field<Uspd> level{8, "level"};
  /// Written as 0; the review keeps a response's place in its list here, in memory only.
  static constexpr Int16Field<Uspd> position{9, "position"};
  static constexpr auto kFields = detail::specsOf(questionId, test, section, correctAnswer,
                                                  chosenAnswer, seconds, type, level, position);
};

/// Section results (tdd): one per finished section.
struct Tdd {
  static constexpr FileId kFile = FileId::tdd;
  static constexpr Int32Field<Tdd> test{1, "test"};
  static constexpr TextField<Tdd> section{2, "section"};
  static constexpr Int32Field<Tdd> seconds{3, "seconds"};
  static constexpr Int32Field<Tdd> marks{4, "marks"};
  static constexpr DateField<Tdd> date{5, "date"};
  static constexpr auto kFields = detail::specsOf(test, section, seconds, marks, date);
};

/// Test status (tsgd): one per test of the series.
struct Tsgd {
  static constexpr FileId kFile = FileId::tsgd;
  static constexpr Int32Field<Tsgd> test{1, "test"};
  static constexpr BoolField<Tsgd> taken{2, "taken"};
  static constexpr BoolField<Tsgd> spareFlag{3, "spare flag"};
  static constexpr auto kFields = detail::specsOf(test, taken, spareFlag);
};

/// Login state (lin).
struct Lin {
  static constexpr FileId kFile = FileId::lin;
  static constexpr TextField<Lin> loginName{1, "login name"};
  static constexpr Int16Field<Lin> state{2, "state"};
  static constexpr auto kFields = detail::specsOf(loginName, state);
};

} // namespace data
