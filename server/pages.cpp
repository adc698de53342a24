/*
 * Builds the server's HTML pages as strings, each wrapped by page() in the title, a shared inline
 * style and the document frame. comparisonPage writes the candidate's score line and a section
 * against the stored scores. When it is given a simulated population with candidates, it adds a
 * second section marked as simulated. comparisonBody fills each section with a percentile
 * sentence, an SVG histogram from histogramSvg and a table of the measures. Text from outside,
 * such as a login, a title or an error detail, passes through escapeHtml before it goes into the
 * markup.
 */
#include "server/pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace server {
namespace {

// Inlined in every page, so a page needs no second request; section.simulated gives the simulated
// comparison its dashed amber frame and .tag its label.
constexpr std::string_view kStyle = R"css(
body{font-family:"Liberation Sans",Arial,sans-serif;margin:0;background:#f4f5f7;color:#1d2430}
main{max-width:46rem;margin:0 auto;padding:1.5rem}
h1{font-size:1.6rem;margin:.2rem 0 1rem}
h2{font-size:1.2rem;margin:0 0 .6rem}
section{background:#fff;border:1px solid #d5d9e0;border-radius:6px;padding:1rem 1.2rem;margin:0 0 1.2rem}
section.simulated{background:#fffaf0;border:2px dashed #b7791f}
.tag{display:inline-block;background:#7a4100;color:#fff;font-size:.8rem;font-weight:bold;padding:.1rem .5rem;border-radius:3px;letter-spacing:.05em}
.big{font-size:1.25rem}
table{border-collapse:collapse;width:100%;margin:.8rem 0}
th,td{text-align:right;padding:.3rem .5rem;border-bottom:1px solid #e2e5ea}
th:first-child,td:first-child{text-align:left}
svg{display:block;max-width:100%;height:auto}
.note{color:#4a5568;font-size:.9rem}
)css";

// A fixed number of decimals, e.g. fixed(12.345, 1) gives "12.3".
std::string fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// Rounds half away from zero, e.g. 49.5 gives "50" and 49.4 gives "49".
std::string whole(double value) {
  return std::to_string(static_cast<long long>(std::lround(value)));
}

struct Row {
  Measure measure;
  const char* label;
};

// The rows of the measures table, in this order, scaled score first.
constexpr Row kRows[] = {
    {Measure::Total, "Scaled score"},
    {Measure::Verbal, "Verbal marks"},
    {Measure::Quant, "Quantitative marks"},
    {Measure::SC, "Sentence Correction, correct answers"},
    {Measure::RC, "Reading Comprehension, correct answers"},
    {Measure::CR, "Critical Reasoning, correct answers"},
    {Measure::PS, "Problem Solving, correct answers"},
    {Measure::DS, "Data Sufficiency, correct answers"},
};

/// Score, percentile, histogram and the table of measures against one population.
std::string comparisonBody(const ScoreLine& line, const Distributions& d, bool simulated,
                           std::string_view id) {
  const Distribution& total = d[Measure::Total];
  // The population's candidate count, used in the sentence and to choose singular or plural.
  const std::int64_t n = d.candidates();
  const std::string who = simulated ? "simulated candidates"
                          : n == 1  ? "other candidate's score stored on this server"
                                    : "other candidates' scores stored on this server";
  std::string h;
  const std::string idText(id);
  // The id prefix, real or simulated, keeps element ids distinct when both sections are on one
  // page.
  h += "<p class=\"big\" id=\"" + idText + "-percentile\">Percentile rank <b>" +
       whole(total.percentileRank(line.total)) + "</b>: your scaled score of " +
       std::to_string(line.total) + " is above " + whole(total.percentileRank(line.total)) +
       "% of the " + std::to_string(n) + " " + who + " (ties counted half).</p>\n";
  // Scaled scores run from 200 in steps of 5; bins of 20 points keep about 25 bars.
  const std::int32_t from = 200;
  const std::int32_t width = 20;
  // The bar holding line.total is the one drawn in the darker colour.
  h += histogramSvg(total, from, width, line.total,
                    simulated ? "Scaled scores of the simulated candidates"
                              : "Scaled scores stored on this server",
                    simulated);
  h += "<table id=\"" + idText +
       "-measures\">\n<thead><tr><th>Measure</th><th>Yours</th>"
       "<th>Mean</th><th>Your percentile rank</th></tr></thead>\n<tbody>\n";
  for (const Row& row : kRows) {
    const Distribution& m = d[row.measure];
    const std::int32_t yours = valueOf(line, row.measure);
    // Each row shows the candidate's value, the population's mean to one decimal and the
    // percentile rank rounded to a whole number.
    h += "<tr><td>" + std::string(row.label) + "</td><td>" + std::to_string(yours) + "</td><td>" +
         fixed(m.mean(), 1) + "</td><td>" + whole(m.percentileRank(yours)) + "</td></tr>\n";
  }
  h += "</tbody></table>\n";
  return h;
}

} // namespace

// Escapes the five characters that can end text or a quoted attribute value in HTML; every other
// byte, UTF-8 included, is copied as it is, so the output is never shorter than the input, hence
// the reserve.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// The title is escaped into both the tab title and the heading; the body goes in as given, so a
// caller must already have escaped any outside text in it.
std::string page(std::string_view title, std::string_view bodyHtml) {
  std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                  "<title>";
  h += escapeHtml(title);
  h += " - KORVAT Diagnostic</title>\n<style>";
  h += kStyle;
  h += "</style>\n</head>\n<body>\n<main>\n<h1>";
  h += escapeHtml(title);
  h += "</h1>\n";
  h += bodyHtml;
  h += "</main>\n</body>\n</html>\n";
  return h;
}

std::string histogramSvg(const Distribution& d, std::int32_t from, std::int32_t width,
                         std::int32_t yours, std::string_view label, bool simulated) {
  // The axis reaches at least from + 20 × width − 1, 599 for 200 and 20, and further when the
  // highest score or the candidate's own lies above that.
  const std::int32_t to = std::max({d.highest(), yours, from + 20 * width - 1});
  const std::vector<Bin> bins = d.bins(from, to, width);
  // Starts at 1, so an empty distribution still gives a nonzero divisor below and bars of height
  // 0.
  std::int64_t peak = 1;
  for (const Bin& b : bins)
    peak = std::max(peak, b.count);
  constexpr int kWidth = 640;
  constexpr int kHeight = 240;
  constexpr int kLeft = 44;
  constexpr int kBottom = 40;
  constexpr int kTop = 22;
  const int plotHeight = kHeight - kBottom - kTop;
  // The plot runs from kLeft to 8 pixels short of the right edge, 588 pixels: 29.4 per bar with 20
  // bins.
  const double barWidth =
      static_cast<double>(kWidth - kLeft - 8) / static_cast<double>(bins.size());
  const char* fill = simulated ? "#d6a75a" : "#7f9cc7";
  const char* yourFill = simulated ? "#8a4b00" : "#1a4d8f";

  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                  std::to_string(kWidth) + " " + std::to_string(kHeight) + "\" width=\"" +
                  std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
                  "\" role=\"img\" class=\"histogram\" aria-label=\"" + escapeHtml(label) +
                  "\">\n<title>" + escapeHtml(label) + "</title>\n";
  // Axes and the highest count.
  s += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kTop) + "\" x2=\"" +
       std::to_string(kLeft) + "\" y2=\"" + std::to_string(kHeight - kBottom) +
       "\" stroke=\"#555\"/>\n";
  s += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(kHeight - kBottom) +
       "\" x2=\"" + std::to_string(kWidth - 8) + "\" y2=\"" + std::to_string(kHeight - kBottom) +
       "\" stroke=\"#555\"/>\n";
  s += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + std::to_string(kTop + 4) +
       "\" font-size=\"11\" text-anchor=\"end\">" + std::to_string(peak) + "</text>\n";
  s += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + std::to_string(kHeight - kBottom) +
       "\" font-size=\"11\" text-anchor=\"end\">0</text>\n";
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const Bin& b = bins[i];
    // A bin holds scores from `from` up to but not including `to`, which is why its tooltip ends
    // at to − 1.
    const bool mine = yours >= b.from && yours < b.to;
    // Heights are scaled to the fullest bin: of 178 plot pixels, a bin with half the peak count
    // gets 89.
    const double h =
        static_cast<double>(plotHeight) * static_cast<double>(b.count) / static_cast<double>(peak);
    const double x = kLeft + 1 + barWidth * static_cast<double>(i);
    const double y = kHeight - kBottom - h;
    // Each bar is 2 pixels narrower than its slot, leaving a gap, but never under 1 pixel wide.
    s += "<rect x=\"" + fixed(x, 1) + "\" y=\"" + fixed(y, 1) + "\" width=\"" +
         fixed(std::max(barWidth - 2, 1.0), 1) + "\" height=\"" + fixed(h, 1) + "\" fill=\"" +
         (mine ? yourFill : fill) + "\"" + (mine ? " class=\"yours\"" : "") + "><title>" +
         std::to_string(b.from) + " to " + std::to_string(b.to - 1) + ": " +
         std::to_string(b.count) + "</title></rect>\n";
    if (mine) {
      const double mid = x + barWidth / 2 - 1;
      // The label sits 6 pixels above its bar and at least 12 pixels from the top of the picture.
      s += "<text x=\"" + fixed(mid, 1) + "\" y=\"" + fixed(std::max(y - 6, 12.0), 1) +
           "\" font-size=\"12\" font-weight=\"bold\" text-anchor=\"middle\" fill=\"" + yourFill +
           "\">you</text>\n";
    }
    // Every fourth bin gets its lower bound under the axis, one every 80 points with bins of 20.
    if (i % 4 == 0) {
      s += "<text x=\"" + fixed(x, 1) + "\" y=\"" + std::to_string(kHeight - kBottom + 14) +
           "\" font-size=\"11\">" + std::to_string(b.from) + "</text>\n";
    }
  }
  s += "<text x=\"" + std::to_string(kWidth / 2) + "\" y=\"" + std::to_string(kHeight - 6) +
       "\" font-size=\"12\" text-anchor=\"middle\">scaled score</text>\n</svg>\n";
  return s;
}

std::string comparisonPage(const ScoreLine& line, const Distributions& stored,
                           const Distributions* simulated) {
  std::string body;
  // An empty login shows a placeholder; a login is escaped like any outside text.
  body += "<p>Scores of <b id=\"login\">" +
          escapeHtml(line.login.empty() ? "(no login name)" : line.login) +
          "</b>: scaled score <b id=\"yours\">" + std::to_string(line.total) + "</b>, Verbal " +
          std::to_string(line.verbal) + " marks, Quantitative " + std::to_string(line.quant) +
          " marks.</p>\n";

  const std::int64_t n = stored.candidates();
  body += "<section id=\"real\">\n<h2>Against the other candidates on this server</h2>\n";
  // With no stored scores there is nothing to rank against, so the percentile, histogram and table
  // are left out.
  if (n == 0) {
    body += "<p id=\"rests\">No other candidate's score is stored on this server yet (<b "
            "id=\"count\">0</b>), so there is nothing real to compare yours with. Yours is "
            "stored now and will count for those who compare after you.</p>\n";
  } else {
    body += "<p id=\"rests\">This comparison rests on <b id=\"count\">" + std::to_string(n) +
            "</b> other " + (n == 1 ? "candidate's score" : "candidates' scores") +
            " stored on this server; yours is not among them.</p>\n";
    body += comparisonBody(line, stored, false, "real");
  }
  body += "</section>\n";

  // The simulated section needs a population and at least one candidate in it; a null pointer
  // leaves it out.
  if (simulated && simulated->candidates() > 0) {
    body += "<section id=\"simulated\" class=\"simulated\">\n<p><span class=\"tag\">SIMULATED"
            "</span></p>\n<h2>Against a simulated reference population (not real "
            "candidates)</h2>\n";
    body += "<p>Fewer than " + std::to_string(kRealScoresEnough) +
            " real scores are stored on this server so far, so your score is also set against <b "
            "id=\"simulated-count\">" +
            std::to_string(simulated->candidates()) +
            "</b> simulated candidates: a program sat the sample question bank that comes with "
            "KORVAT Diagnostic, answering at abilities from weak to strong. These are not "
            "people, and their scores are kept apart from the real ones above.</p>\n";
    body += comparisonBody(line, *simulated, true, "simulated");
    body += "</section>\n";
  }
  body += "<p class=\"note\">Percentile rank: the percentage of the scores that are below yours, "
          "with scores equal to yours counted half.</p>\n";
  return page("Your score compared", body);
}

std::string receivedPage(std::size_t answers, bool stored) {
  // Only a count of 1 is singular, e.g. "1 answer"; 0 and every other count are plural.
  const std::string count = std::to_string(answers) + (answers == 1 ? " answer" : " answers");
  // stored false means the answers had been received before and were not stored a second time.
  std::string body =
      stored ? "<p id=\"received\">Your answers were received: " + count + " stored.</p>\n"
             : "<p id=\"received\">Your answers were received already (" + count +
                   "); they are stored once.</p>\n";
  body += "<p>The comparison of your score follows in a moment.</p>\n";
  return page("Answers received", body);
}

// A fixed page: nothing in it comes from a request, so nothing needs escaping.
std::string defaultOrderPage() {
  return page(
      "More tests and question banks",
      "<p>KORVAT Diagnostic comes with a sample question bank for a series of five tests.</p>\n"
      "<p>More tests and other question banks are written with <b>korvat-bank</b>, the bank "
      "authors' tool that is installed with the program: <code>korvat-bank --help</code> lists "
      "what it does, and its documentation describes the format of a bank. A school or teacher "
      "who keeps banks of their own can hand them out as a folder to start korvat on "
      "(<code>korvat --data-dir FOLDER</code>).</p>\n"
      "<p class=\"note\">The operator of this results server can put their own page here "
      "(<code>korvat-server --order-page FILE</code>).</p>\n");
}

std::string errorPage(int status, std::string_view detail) {
  std::string title;
  // A status without a title of its own, such as 500, is titled Server error.
  switch (status) {
  case 400:
    title = "Bad request";
    break;
  case 404:
    title = "Not found";
    break;
  case 405:
    title = "Method not allowed";
    break;
  case 414:
    title = "Address too long";
    break;
  case 429:
    title = "Too many requests";
    break;
  default:
    title = "Server error";
  }
  // The detail is escaped like any outside text before it goes into the page.
  return page(title, "<p id=\"error\">" + escapeHtml(detail) + "</p>\n");
}

} // namespace server
