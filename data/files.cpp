#include "data/files.h"

#include <stdexcept>

namespace data {

namespace {

constexpr FieldType kText = FieldType::Text;
constexpr FieldType kI16 = FieldType::Int16;
constexpr FieldType kI32 = FieldType::Int32;
constexpr FieldType kBool = FieldType::Bool;
constexpr FieldType kDate = FieldType::Date;

struct FileInfo {
  FileId id;
  const char* shortName;
  const char* workingName; // nullptr: no working copy
  const char* storeName;
  Layout layout;
};

const std::array<FileInfo, 12>& fileTable() {
  static const std::array<FileInfo, 12> kFiles = {{
      {FileId::qt1d,
       "qt1d",
       "qt1d.enc",
       "dqtemp1.dll",
       {"qt1d", {{kI32, "position"}, {kText, "type"}}}},
      {FileId::qpsd,
       "qpsd",
       "qpsd.enc",
       "dqpsmast.dll",
       {"qpsd",
        {{kText, "id"},
         {kText, "question"},
         {kText, "option A"},
         {kText, "option B"},
         {kText, "option C"},
         {kText, "option D"},
         {kText, "option E"},
         {kI16, "level"},
         {kI16, "answer"},
         {kI16, "figure"},
         {kBool, "used"},
         {kText, "explanation"},
         {kI32, "shuffle key"}}}},
      {FileId::qdsmd,
       "qdsmd",
       "qdsmd.enc",
       "dqdsmast.dll",
       {"qdsmd",
        {{kI32, "shuffle key"},
         {kText, "id"},
         {kText, "question"},
         {kI16, "level"},
         {kI16, "answer"},
         {kBool, "used"},
         {kText, "statement 1"},
         {kText, "statement 2"},
         {kText, "explanation"},
         {kI16, "figure"},
         {kBool, "tall"}}}},
      {FileId::t1, "t1", "t1.enc", "dtemp1.dll", {"t1", {{kI32, "position"}, {kText, "type"}}}},
      {FileId::vrmd,
       "vrmd",
       "vrmd.enc",
       "dvrmast.dll",
       {"vrmd",
        {{kText, "id"},
         {kText, "question"},
         {kText, "option A"},
         {kText, "option B"},
         {kText, "option C"},
         {kText, "option D"},
         {kText, "option E"},
         {kI16, "level"},
         {kI16, "answer"},
         {kText, "explanation"},
         {kBool, "used"},
         {kText, "statement I"},
         {kText, "statement II"},
         {kText, "statement III"},
         {kText, "spare text 1"},
         {kText, "spare text 2"},
         {kI32, "shuffle key"},
         {kBool, "tall"}}}},
      {FileId::vsmd,
       "vsmd",
       "vsmd.enc",
       "dvsmast.dll",
       {"vsmd",
        {{kText, "id"},
         {kText, "sentence"},
         {kText, "option A"},
         {kText, "spare text"},
         {kText, "option B"},
         {kText, "option C"},
         {kText, "option D"},
         {kText, "option E"},
         {kI16, "level"},
         {kI16, "answer"},
         {kBool, "used"},
         {kText, "explanation"},
         {kI32, "shuffle key"}}}},
      {FileId::vcmd,
       "vcmd",
       "vcmd.enc",
       "dvcmast.dll",
       {"vcmd",
        {{kText, "id"},
         {kText, "question"},
         {kText, "option A"},
         {kText, "option B"},
         {kText, "option C"},
         {kText, "option D"},
         {kText, "option E"},
         {kI16, "spare number"},
         {kI16, "answer"},
         {kI16, "passage"},
         {kBool, "used"},
         {kText, "explanation"},
         {kText, "spare text 1"},
         {kText, "spare text 2"},
         {kText, "spare text 3"},
         {kText, "spare text 4"},
         {kText, "spare text 5"}}}},
      {FileId::cdd,
       "cdd",
       "cdd.enc",
       "dcomdet.dll",
       {"cdd",
        {{kI16, "passage"},
         {kText, "passage text"},
         {kI16, "question count"},
         {kBool, "used"},
         {kI16, "level"}}}},
      {FileId::uspd,
       "uspd",
       "uspd.enc",
       "duserprof.dll",
       {"uspd",
        {{kText, "question id"},
         {kI32, "test"},
         {kText, "section"},
         {kI16, "correct answer"},
         {kI16, "chosen answer"},
         {kI32, "seconds"},
         {kText, "type"},
         {kI32, "level"},
         {kI16, "position"}}}},
      {FileId::tdd,
       "tdd",
       "tdd.enc",
       "dtesdet.dll",
       {"tdd",
        {{kI32, "test"}, {kText, "section"}, {kI32, "seconds"}, {kI32, "marks"}, {kDate, "date"}}}},
      {FileId::tsgd,
       "tsgd",
       "tsgd.enc",
       "dtesgiv.dll",
       {"tsgd", {{kI32, "test"}, {kBool, "taken"}, {kBool, "spare flag"}}}},
      {FileId::lin, "lin", nullptr, "dlin.dll", {"lin", {{kText, "login name"}, {kI16, "state"}}}},
  }};
  return kFiles;
}

const FileInfo& infoOf(FileId id) {
  const auto& files = fileTable();
  auto index = static_cast<std::size_t>(id);
  if (index >= files.size() || files[index].id != id) {
    throw std::invalid_argument("unknown data file id");
  }
  return files[index];
}

} // namespace

const Layout& layoutOf(FileId id) {
  return infoOf(id).layout;
}

const char* shortName(FileId id) {
  return infoOf(id).shortName;
}

std::string workingName(FileId id) {
  const FileInfo& info = infoOf(id);
  return info.workingName != nullptr ? info.workingName : info.storeName;
}

std::string storeName(FileId id) {
  return infoOf(id).storeName;
}

std::filesystem::path workingPath(const std::filesystem::path& appDir, FileId id) {
  return appDir / workingName(id);
}

std::filesystem::path storePath(const std::filesystem::path& appDir, FileId id) {
  return appDir / storeName(id);
}

} // namespace data
