// A request in, a reply out: routing, refusals with their key, the rate limit, storing once.
#include "server/pages.h"
#include "server/service.h"
#include "server/sqlite_storage.h"
#include "tests/support/scenario.h"

#include <algorithm>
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
            const char* address = "127.0.0.1", std::string_view host = "",
            std::string_view authorization = "") {
    return s.handle({method, target, address, host, authorization}, now_, steady_);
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
  // The one score stored is the candidate's own, which is never counted against itself.
  EXPECT_NE(get(s, kCompare).body.find("<b id=\"count\">0</b>"), std::string::npos);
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
  // Thirty others: the candidate's own stored score is not among them.
  EXPECT_NE(r.body.find("<b id=\"count\">30</b>"), std::string::npos);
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
  EXPECT_NE(std::find(limited.headers.begin(), limited.headers.end(),
                      std::pair<std::string, std::string>{"Retry-After", "2"}),
            limited.headers.end());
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
  options.itemsToken = "authors-token-0123456789";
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
    const Reply r = get(s, c.target, "GET", "127.0.0.1", "", "Bearer authors-token-0123456789");
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.contentType, c.contentType) << c.target;
    EXPECT_NE(r.body.find(c.needle), std::string::npos) << c.target << "\n" << r.body;
    // P001 was answered once: below the minimum.
    EXPECT_EQ(r.body.find("P001"), std::string::npos) << c.target;
  }
  EXPECT_EQ(get(s, "/api/items", "POST").status, 405);
}

TEST_F(ServiceTest, TheItemStatisticsAreForTheTokensHoldersOnly) {
  {
    auto uploads = make();
    get(uploads, kUpload);
  }
  struct Case {
    const char* name;
    std::string token; // the server's; empty: started without --items-token
    std::string authorization;
    int status;
  };
  for (const Case& c :
       {Case{"no token set: no such page", "", "Bearer x", 404},
        Case{"no token sent", "authors-token-0123456789", "", 401},
        Case{"a wrong token", "authors-token-0123456789", "Bearer authors", 401},
        Case{"a longer token", "authors-token-0123456789", "Bearer authors-token-01234567890", 401},
        Case{"another scheme", "authors-token-0123456789", "Basic authors-token-0123456789", 401},
        Case{"the token", "authors-token-0123456789", "Bearer authors-token-0123456789", 200}}) {
    server::ServiceOptions options;
    options.itemsToken = c.token;
    auto s = make(std::move(options));
    const Reply r = get(s, "/api/items", "GET", "127.0.0.1", "", c.authorization);
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status != 200) {
      EXPECT_EQ(r.body.find("\"key\""), std::string::npos) << c.name;
    }
  }
}

TEST_F(ServiceTest, TheCandidatesOwnServerAnswersItsOwnAddressAndTheOwnerCheck) {
  server::ServiceOptions options;
  options.ownerSecret = "0123456789abcdef0123456789abcdef";
  options.allowedHosts = {"127.0.0.1:8642", "localhost:8642"};
  auto s = make(std::move(options));
  const std::string nonce(64, 'a');
  struct Case {
    const char* host;
    std::string target;
    int status;
  };
  for (const Case& c :
       {Case{"127.0.0.1:8642", "/order.htm", 200}, Case{"LOCALHOST:8642", "/order.htm", 200},
        // A page of another site whose name was rebound to 127.0.0.1.
        Case{"evil.example:8642", "/order.htm", 421}, Case{"evil.example:8642", kUpload, 421},
        Case{"127.0.0.1:8643", kCompare, 421}, Case{"", kCompare, 421},
        Case{"127.0.0.1:8642", "/.korvat/owner?nonce=" + nonce, 200},
        Case{"127.0.0.1:8642", "/.korvat/owner?nonce=abc", 400},
        Case{"127.0.0.1:8642", "/.korvat/owner?nonce=" + std::string(64, 'G'), 400},
        Case{"127.0.0.1:8642", "/.korvat/owner", 400}}) {
    EXPECT_EQ(get(s, c.target, "GET", "127.0.0.1", c.host).status, c.status)
        << c.host << " " << c.target;
  }
  EXPECT_EQ(storage_->totals().uploads, 0);
  // The proof is the secret's HMAC of the nonce: another secret, or another nonce, gives
  // another proof, and the secret itself never appears.
  const Reply proof = get(s, "/.korvat/owner?nonce=" + nonce, "GET", "127.0.0.1", "127.0.0.1:8642");
  EXPECT_EQ(proof.body, server::ownerProof("0123456789abcdef0123456789abcdef", nonce));
  EXPECT_EQ(proof.body.size(), 64u);
  EXPECT_NE(proof.body, server::ownerProof("0123456789abcdef0123456789abcdeX", nonce));
  EXPECT_NE(proof.body,
            server::ownerProof("0123456789abcdef0123456789abcdef", std::string(64, 'b')));
  EXPECT_EQ(proof.body.find("0123456789abcdef"), std::string::npos);
  // A server without a secret has no such page.
  auto plain = make();
  EXPECT_EQ(get(plain, "/.korvat/owner?nonce=" + nonce).status, 404);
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

TEST(RateLimiter, AnIpv6ClientIsItsSlash64AndAMappedAddressItsIpv4) {
  server::RateLimiter limiter(1, 2);
  const auto now = server::RateLimiter::Clock::time_point{};
  struct Case {
    const char* address;
    bool allowed;
  };
  for (const Case& c :
       {Case{"2001:db8:1:2::1", true}, Case{"2001:db8:1:2:ffff:ffff:ffff:9", true},
        // The same /64 under a third address: its two tokens are spent.
        Case{"2001:db8:1:2:1234::77", false}, Case{"2001:db8:1:3::1", true}, Case{"10.0.0.1", true},
        Case{"::ffff:10.0.0.1", true}, Case{"10.0.0.1", false}}) {
    EXPECT_EQ(limiter.allow(c.address, now), c.allowed) << c.address;
  }
}

TEST(RateLimiter, AFullTableForgetsTheLongestUnheardNotEveryone) {
  // One token a minute, so nobody's bucket fills again during the test.
  server::RateLimiter limiter(1, 1, 10);
  auto now = server::RateLimiter::Clock::time_point{};
  for (int i = 0; i < 10; ++i) {
    now += std::chrono::seconds(1);
    ASSERT_TRUE(limiter.allow("10.0.0." + std::to_string(i), now));
  }
  now += std::chrono::seconds(1);
  EXPECT_TRUE(limiter.allow("10.0.1.1", now));
  // The most recent clients are still held to their empty buckets; only the oldest went.
  EXPECT_FALSE(limiter.allow("10.0.0.9", now));
  EXPECT_FALSE(limiter.allow("10.0.0.5", now));
  EXPECT_TRUE(limiter.allow("10.0.0.0", now));
}
