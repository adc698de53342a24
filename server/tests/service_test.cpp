// A request in, a reply out: routing, refusals with their key, the rate limit, storing once.
#include "server/pages.h"
#include "server/service.h"
#include "server/sqlite_storage.h"
#include "tests/support/scenario.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using server::Reply;

const std::string kCompare = "/php/Vantrelcompare.php?vSC=3&vRC=4&vCR=5&vPS=6&vDS=7&vVerbal=20"
                             "&vQuant=18&vTotal=460&vlogin=STUDENT&vchkval=1";
const std::string kUpload = "/php/DiagData.php?tempval=1&testdata=S001,45,3,2,2,P001,60,2,1,1,";

class ServiceTest : public testing::Test {
protected:
  ServiceTest() : storage_(std::make_unique<server::SqliteStorage>(dir_.path() / "r.sqlite")) {}
  ~ServiceTest() override { storage_.reset(); }
  server::Service make(server::ServiceOptions options = {}) {
    return server::Service(*storage_, std::move(options));
  }
  Reply get(server::Service& s, const std::string& target, const char* method = "GET",
            const char* address = "127.0.0.1") {
    return s.handle({method, target, address}, now_, steady_);
  }

  support::TempDir dir_;
  std::unique_ptr<server::SqliteStorage> storage_;
  std::chrono::system_clock::time_point now_ =
      std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
  server::RateLimiter::Clock::time_point steady_{};
};

TEST_F(ServiceTest, RoutesTheThreePagesAndRefusesTheRest) {
  auto s = make();
  struct Case {
    const char* method;
    std::string target;
    int status;
  };
  for (const Case& c :
       {Case{"GET", "/order.htm", 200}, Case{"GET", kUpload, 200}, Case{"GET", kCompare, 200},
        Case{"GET", "/", 404}, Case{"GET", "/php/DiagData.php/x?tempval=1&testdata=", 404},
        Case{"GET", "/ORDER.HTM", 404}, Case{"POST", kUpload, 405}, Case{"HEAD", kCompare, 405},
        Case{"GET", "/php/DiagData.php", 400}, Case{"GET", "/php/Vantrelcompare.php?vSC=1", 400},
        Case{"GET", "/order.htm?" + std::string(70000, 'a'), 414}}) {
    EXPECT_EQ(get(s, c.target, c.method).status, c.status) << c.method << " " << c.target;
  }
  // Nothing was stored but by the two good requests.
  EXPECT_EQ(storage_->totals(), (server::Totals{1, 2, 1, 2}));
}

TEST_F(ServiceTest, ARefusalNamesTheKeyAndWhy) {
  auto s = make();
  std::string target = kCompare;
  target.replace(target.find("vSC=3"), 5, "vSC=x%3Cb%3E");
  const Reply r = get(s, target);
  EXPECT_EQ(r.status, 400);
  EXPECT_NE(r.body.find("Key vSC: &#39;x&lt;b&gt;&#39; is not a whole number from 0 to 500."),
            std::string::npos)
      << r.body;
}

TEST_F(ServiceTest, UploadAndScoreSentTwiceAreStoredOnce) {
  auto s = make();
  EXPECT_NE(get(s, kUpload).body.find("2 answers stored"), std::string::npos);
  EXPECT_NE(get(s, kUpload).body.find("stored once"), std::string::npos);
  get(s, kCompare);
  EXPECT_NE(get(s, kCompare).body.find("<b id=\"count\">1</b>"), std::string::npos);
  EXPECT_EQ(storage_->totals(), (server::Totals{1, 2, 1, 2}));
}

TEST_F(ServiceTest, TheSimulatedPopulationShowsOnlyWhileRealScoresAreFew) {
  server::ServiceOptions options;
  options.simulated.emplace();
  options.simulated->add(server::ScoreLine{1, 1, 1, 1, 1, 10, 10, 420, "", 2});
  options.perMinute = 0;
  auto s = make(std::move(options));
  EXPECT_NE(get(s, kCompare).body.find("id=\"simulated\""), std::string::npos);
  std::vector<server::ScoreLine> many(server::kRealScoresEnough,
                                      server::ScoreLine{1, 1, 1, 1, 1, 10, 10, 420, "x", 2});
  storage_->importScores(many, 1);
  const Reply r = get(s, kCompare);
  EXPECT_EQ(r.body.find("id=\"simulated\""), std::string::npos);
  EXPECT_NE(r.body.find("<b id=\"count\">31</b>"), std::string::npos);
}

TEST_F(ServiceTest, OneAddressIsLimitedAndOthersAreNot) {
  server::ServiceOptions options;
  options.perMinute = 30;
  options.burst = 5;
  auto s = make(std::move(options));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(get(s, kCompare, "GET", "10.0.0.1").status, 200);
  const Reply limited = get(s, kCompare, "GET", "10.0.0.1");
  EXPECT_EQ(limited.status, 429);
  ASSERT_EQ(limited.headers.size(), 1u);
  EXPECT_EQ(limited.headers[0], (std::pair<std::string, std::string>{"Retry-After", "2"}));
  EXPECT_EQ(get(s, kCompare, "GET", "10.0.0.2").status, 200);
  EXPECT_EQ(get(s, "/order.htm", "GET", "10.0.0.1").status, 200);
  steady_ += std::chrono::seconds(2);
  EXPECT_EQ(get(s, kCompare, "GET", "10.0.0.1").status, 200);
}

TEST_F(ServiceTest, TheOperatorsOrderPageIsServed) {
  server::ServiceOptions options;
  options.orderPage = "<p>Ask the office</p>";
  auto s = make(std::move(options));
  EXPECT_EQ(get(s, "/order.htm").body, "<p>Ask the office</p>");
}

TEST_F(ServiceTest, ItemStatisticsComeAsJsonOrCsvForCodesAnsweredOftenEnough) {
  server::ServiceOptions options;
  options.itemsMinResponses = 2;
  options.perMinute = 0;
  auto s = make(std::move(options));
  get(s, kUpload);
  get(s, "/php/DiagData.php?tempval=1&testdata=S001,30,3,2,4,");
  struct Case {
    std::string target;
    int status;
    std::string contentType;
    std::string needle;
  };
  for (const Case& c :
       {Case{"/api/items", 200, "application/json", "\"code\": \"S001\""},
        Case{"/api/items?format=json", 200, "application/json", "\"min_responses\": 2"},
        Case{"/api/items?format=csv", 200, "text/csv; charset=utf-8", "\r\nS001,S,3,B,2,0.5,"},
        Case{"/api/items?format=xml", 400, "text/html; charset=utf-8", "Key format:"},
        Case{"/api/items?sort=code", 400, "text/html; charset=utf-8", "Key sort:"}}) {
    const Reply r = get(s, c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.contentType, c.contentType) << c.target;
    EXPECT_NE(r.body.find(c.needle), std::string::npos) << c.target << "\n" << r.body;
    // P001 was answered once: below the minimum.
    EXPECT_EQ(r.body.find("P001"), std::string::npos) << c.target;
  }
  EXPECT_EQ(get(s, "/api/items", "POST").status, 405);
}

TEST(ServiceHeaders, NoScriptIsAllowed) {
  bool csp = false;
  for (const auto& [name, value] : server::securityHeaders()) {
    if (name == "Content-Security-Policy") {
      csp = true;
      EXPECT_NE(value.find("default-src 'none'"), std::string::npos);
      EXPECT_EQ(value.find("script-src"), std::string::npos);
    }
  }
  EXPECT_TRUE(csp);
}

} // namespace
