// The two queries over tables of good and bad inputs.
#include "server/query.h"

#include <gtest/gtest.h>

namespace {

using server::Answer;
using server::QueryError;

std::string comparison(const std::string& override = "", const std::string& with = "") {
  std::string q = "vSC=3&vRC=4&vCR=5&vPS=6&vDS=7&vVerbal=20&vQuant=18&vTotal=460&vlogin=STUDENT"
                  "&vchkval=1";
  if (!override.empty()) {
    const auto at = q.find(override + "=");
    const auto end = q.find('&', at);
    q.replace(at, (end == std::string::npos ? q.size() : end) - at, with);
  }
  return q;
}

struct TestDataCase {
  const char* name;
  std::string raw;
  std::vector<Answer> answers;
};

class GoodTestData : public testing::TestWithParam<TestDataCase> {};

TEST_P(GoodTestData, Reads) {
  EXPECT_EQ(server::parseTestData(GetParam().raw), GetParam().answers);
}

INSTANTIATE_TEST_SUITE_P(
    Query, GoodTestData,
    testing::Values(
        TestDataCase{"Empty", "", {}}, TestDataCase{"One", "S12,45,3,2,2,", {{"S12", 45, 3, 2, 2}}},
        TestDataCase{"NoChoice", "P001,0,1,5,0,", {{"P001", 0, 1, 5, 0}}},
        TestDataCase{
            "Two", "S1,1,1,1,1,D9,4500,5,5,5,", {{"S1", 1, 1, 1, 1}, {"D9", 4500, 5, 5, 5}}},
        // The program encodes every byte of a code but the unreserved ones.
        TestDataCase{"EncodedComma", "S%2C1,2,3,4,5,", {{"S,1", 2, 3, 4, 5}}},
        TestDataCase{"EncodedBlankAndAmp", "%20S%26x,2,3,4,5,", {{" S&x", 2, 3, 4, 5}}},
        TestDataCase{"LowerCaseHex", "S%2c1,2,3,4,5,", {{"S,1", 2, 3, 4, 5}}},
        TestDataCase{"Windows1252", "S%E9%80,2,3,4,5,", {{"S\xC3\xA9\xE2\x82\xAC", 2, 3, 4, 5}}},
        TestDataCase{"LeadingZeros", "S1,007,3,4,5,", {{"S1", 7, 3, 4, 5}}}),
    [](const auto& info) { return info.param.name; });

struct BadCase {
  const char* name;
  std::string query;
  std::string key;    ///< the key the error names
  std::string reason; ///< part of the reason
};

class BadUpload : public testing::TestWithParam<BadCase> {};

TEST_P(BadUpload, IsRefusedNamingKeyAndReason) {
  try {
    server::parseUpload(GetParam().query);
    FAIL() << "accepted";
  } catch (const QueryError& e) {
    EXPECT_EQ(e.key(), GetParam().key);
    EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
  }
}

std::string answers(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += "S1,2,3,4,5,";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Query, BadUpload,
    testing::Values(
        BadCase{"NoTrailingComma", "tempval=1&testdata=S1,2,3,4,5", "testdata", "comma"},
        BadCase{"FourValues", "tempval=1&testdata=S1,2,3,4,", "testdata", "whole answers"},
        BadCase{"SixValues", "tempval=1&testdata=S1,2,3,4,5,6,", "testdata", "whole answers"},
        BadCase{"EmptyCode", "tempval=1&testdata=,2,3,4,5,", "testdata", "question code"},
        BadCase{"LevelZero", "tempval=1&testdata=S1,2,0,4,5,", "testdata", "level"},
        BadCase{"LevelSix", "tempval=1&testdata=S1,2,6,4,5,", "testdata", "level"},
        BadCase{"CorrectZero", "tempval=1&testdata=S1,2,3,0,5,", "testdata", "correct option"},
        BadCase{"ChosenSix", "tempval=1&testdata=S1,2,3,4,6,", "testdata", "chosen option"},
        BadCase{"NegativeSeconds", "tempval=1&testdata=S1,-2,3,4,5,", "testdata", "seconds"},
        BadCase{"HugeSeconds", "tempval=1&testdata=S1,99999999999999999999,3,4,5,", "testdata",
                "out of range"},
        BadCase{"FractionSeconds", "tempval=1&testdata=S1,2.5,3,4,5,", "testdata", "seconds"},
        BadCase{"BlankInNumber", "tempval=1&testdata=S1,%202,3,4,5,", "testdata", "seconds"},
        BadCase{"TooManyAnswers", "tempval=1&testdata=" + answers(501), "testdata",
                "more than 500"},
        BadCase{"BrokenEscape", "tempval=1&testdata=S%G1,2,3,4,5,", "testdata", "hexadecimal"},
        BadCase{"CutEscape", "tempval=1&testdata=S%4,2,3,4,5,", "testdata", "hexadecimal"},
        BadCase{"ControlCharacter", "tempval=1&testdata=S%0A1,2,3,4,5,", "testdata", "control"},
        BadCase{"NoCharacterByte", "tempval=1&testdata=S%81,2,3,4,5,", "testdata", "no character"},
        BadCase{"LongCode", "tempval=1&testdata=" + std::string(41, 'S') + ",2,3,4,5,", "testdata",
                "longer than 40"},
        BadCase{"TempvalTwo", "tempval=2&testdata=", "tempval", "from 0 to 1"},
        BadCase{"TempvalText", "tempval=one&testdata=", "tempval", "not a whole number"},
        BadCase{"MissingTestdata", "tempval=1", "testdata", "missing"},
        BadCase{"MissingTempval", "testdata=", "tempval", "missing"},
        BadCase{"Twice", "tempval=1&testdata=&testdata=", "testdata", "more than once"},
        BadCase{"UnknownKey", "tempval=1&testdata=&x=1", "x", "not one the page knows"},
        BadCase{"NoEquals", "tempval=1&testdata", "testdata", "no '='"},
        BadCase{"EmptyItem", "tempval=1&&testdata=", "", "no key"},
        BadCase{"TooLong", "tempval=1&testdata=" + std::string(70000, 'x'), "", "longer than"},
        BadCase{"Empty", "", "tempval", "missing"}),
    [](const auto& info) { return info.param.name; });

TEST(Query, UploadKeepsTheRawTestDataAndReadsEveryAnswer) {
  const auto upload = server::parseUpload("testdata=S%2C1,2,3,4,5,&tempval=1");
  EXPECT_EQ(upload.tempval, 1);
  EXPECT_EQ(upload.testdata, "S%2C1,2,3,4,5,");
  ASSERT_EQ(upload.answers.size(), 1u);
  EXPECT_EQ(server::parseUpload("tempval=1&testdata=" + answers(500)).answers.size(), 500u);
}

TEST(Query, ScoreLineReadsEveryKey) {
  const auto line = server::parseScoreLine(comparison());
  EXPECT_EQ(line, (server::ScoreLine{3, 4, 5, 6, 7, 20, 18, 460, "STUDENT", 1}));
  EXPECT_EQ(line.key(), "3,4,5,6,7,20,18,460,1,STUDENT");
  // The login as the program encodes it; an empty one is allowed.
  EXPECT_EQ(server::parseScoreLine(comparison("vlogin", "vlogin=A%20%3Cb%3E%26")).login, "A <b>&");
  EXPECT_EQ(server::parseScoreLine(comparison("vlogin", "vlogin=")).login, "");
  EXPECT_EQ(server::parseScoreLine(comparison("vTotal", "vTotal=200")).total, 200);
}

class BadScoreLine : public testing::TestWithParam<BadCase> {};

TEST_P(BadScoreLine, IsRefusedNamingKeyAndReason) {
  try {
    server::parseScoreLine(GetParam().query);
    FAIL() << "accepted";
  } catch (const QueryError& e) {
    EXPECT_EQ(e.key(), GetParam().key);
    EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Query, BadScoreLine,
    testing::Values(
        BadCase{"CountTooHigh", comparison("vSC", "vSC=501"), "vSC", "out of range"},
        BadCase{"CountNegative", comparison("vRC", "vRC=-1"), "vRC", "not a whole number"},
        BadCase{"CountEmpty", comparison("vCR", "vCR="), "vCR", "empty"},
        BadCase{"CountHex", comparison("vPS", "vPS=0x10"), "vPS", "not a whole number"},
        BadCase{"CountSql", comparison("vDS", "vDS=1;DROP%20TABLE%20scores"), "vDS",
                "not a whole number"},
        BadCase{"MarksTooHigh", comparison("vVerbal", "vVerbal=101"), "vVerbal", "out of range"},
        BadCase{"MarksHtml", comparison("vQuant", "vQuant=%3Cb%3E"), "vQuant",
                "not a whole number"},
        BadCase{"TotalBelow200", comparison("vTotal", "vTotal=199"), "vTotal", "out of range"},
        BadCase{"TotalBetween", comparison("vTotal", "vTotal=250"), "vTotal", "no scaled score"},
        BadCase{"TotalOffStep", comparison("vTotal", "vTotal=471"), "vTotal", "no scaled score"},
        BadCase{"TotalTooHigh", comparison("vTotal", "vTotal=1275"), "vTotal", "out of range"},
        BadCase{"ChkvalThree", comparison("vchkval", "vchkval=3"), "vchkval", "out of range"},
        BadCase{"LoginControl", comparison("vlogin", "vlogin=a%00b"), "vlogin", "control"},
        BadCase{"LoginLong", comparison("vlogin", "vlogin=" + std::string(101, 'a')), "vlogin",
                "longer than 100"},
        BadCase{"MissingKey", comparison("vDS", "vDs=1"), "vDs", "not one the page knows"},
        BadCase{"Duplicate", comparison() + "&vSC=1", "vSC", "more than once"},
        BadCase{"Lacking", "vSC=1", "vRC", "missing"}),
    [](const auto& info) { return info.param.name; });

TEST(Query, TextsAreWindows1252AndTheQueryFollowsTheFirstQuestionMark) {
  EXPECT_EQ(server::windows1252ToUtf8("Caf\xE9 \x93x\x94", "k"),
            "Caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D");
  EXPECT_EQ(server::queryOf("/php/DiagData.php?a=1?b"), "a=1?b");
  EXPECT_EQ(server::queryOf("/order.htm"), "");
}

} // namespace
