// The pages the server renders: the comparison (inline SVG charts, no scripts, nothing
// fetched from elsewhere), the note that answers were received, the order page and error
// pages. Every text that came with a request is HTML-escaped here.
#pragma once

#include "server/query.h"
#include "server/statistics.h"

#include <string>
#include <string_view>

namespace server {

/// Below this many real scores the comparison also shows the simulated population.
inline constexpr std::int64_t kRealScoresEnough = 30;

/// `text` with & < > " ' as character references.
std::string escapeHtml(std::string_view text);

/// A whole page: title, heading and the body's HTML (already escaped).
std::string page(std::string_view title, std::string_view bodyHtml);

/// The histogram of `d` in bins of `width` from `from`, the bin holding `yours` marked.
/// `label` names the chart for assistive technology.
std::string histogramSvg(const Distribution& d, std::int32_t from, std::int32_t width,
                         std::int32_t yours, std::string_view label, bool simulated);

/// The comparison of `line` with the other candidates' stored scores (`stored`, without the
/// candidate's own); with `simulated` (not null) also the
/// simulated population, in a section of its own.
std::string comparisonPage(const ScoreLine& line, const Distributions& stored,
                           const Distributions* simulated);

/// The note shown after an upload: `stored` is false when the same upload came before.
std::string receivedPage(std::size_t answers, bool stored);

/// The order page when the operator gave none.
std::string defaultOrderPage();

/// An error page: the status line's words and what went wrong.
std::string errorPage(int status, std::string_view detail);

} // namespace server
