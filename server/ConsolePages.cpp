/*
 * Builds the console's pages as strings, without any I/O or shared state, so worker threads can
 * render at the same time. Each page function turns its records into HTML fragments, escaping text
 * as it goes, and hands the finished body to Layout, which adds the head, the header and the
 * navigation. Escaping happens exactly once, at the point where a value enters the markup: a body
 * is inserted as it stands, while a title is escaped by Layout. Forms that post from signed-in
 * pages carry the frame's token in a hidden field.
 */
#include "server/ConsolePages.h"

#include "server/RequestLog.h"

#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

#include <cctype>
#include <ctime>

namespace pm::rewardd {
namespace {

// The order here is the order of the filter's options. The same words serve as CSS class names in
// the stylesheet and are compared in Review, so a renamed state has to change in all three places.
const char* const kStates[] = {"waiting", "approved", "paid", "rejected"};

// The title arrives raw and is escaped here; the body must already be finished HTML. A null frame
// means nobody is signed in and leaves out the navigation with its sign-out form.
std::string Layout(const std::string& title, const PageFrame* frame, const std::string& body) {
    std::string nav;
    if (frame) {
        nav = fmt::format(
            "<nav><a href=\"/reviews\">Queue</a><a href=\"/totals\">Totals</a>"
            "<form method=\"post\" action=\"/logout\"><input type=\"hidden\" name=\"csrf\" value=\"{}\">"
            "<button class=\"link\">Sign out {}</button></form></nav>",
            ConsolePages::Escape(frame->csrfToken), ConsolePages::Escape(frame->operatorName));
    }
    return fmt::format(
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>{} · Pathmerge rewards</title><link rel=\"stylesheet\" href=\"/style.css\"></head>"
        "<body><header><strong>Pathmerge rewards</strong>{}</header><main>{}</main></body></html>",
        ConsolePages::Escape(title), nav, body);
}

// Two decimals always, so 12.5 is shown as 12.50 and the columns line up.
std::string Money(double value) { return fmt::format("{:.2f}", value); }

// The state is both class and text: "paid" gives class "state paid". A word without its own rule
// in the stylesheet, such as "submitted", keeps the plain grey badge.
std::string StateBadge(const std::string& state) {
    return fmt::format("<span class=\"state {0}\">{0}</span>", ConsolePages::Escape(state));
}

// The comparison uses the raw values, before escaping, so a value containing "&" can still match
// the selected one.
std::string Option(const std::string& value, const std::string& label, const std::string& selected) {
    return fmt::format("<option value=\"{}\"{}>{}</option>", ConsolePages::Escape(value),
                       value == selected ? " selected" : "", ConsolePages::Escape(label));
}

// A query-string value, percent-encoded; the result still goes through Escape inside an attribute.
std::string UrlValue(const std::string& text) {
    std::string out;
    // The unsigned type matters: a negative char is not a valid argument for isalnum, and bytes
    // above 127 have to print as two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Works byte by byte, so a space becomes %20 and a two-byte UTF-8 letter becomes two
            // groups, as in %C3%A9.
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

// Encodes each value first and escapes the joined string afterwards, so an "&" inside a value
// cannot start a new parameter. State "waiting" with currency "EUR" gives
// state=waiting&amp;currency=EUR, ready for an href.
std::string FilterText(const ReviewQuery& query) {
    return ConsolePages::Escape("state=" + UrlValue(query.state) + "&currency=" + UrlValue(query.currency));
}

// FilterText is already escaped, so the separator is written as an entity here and the result must
// not go through Escape again.
std::string QueryText(const ReviewQuery& query, int64_t offset) {
    return FilterText(query) + "&amp;offset=" + std::to_string(offset);
}

// The token field for a form inside a page body; the sign-out form in Layout writes its own.
std::string Hidden(const PageFrame& frame) {
    return fmt::format("<input type=\"hidden\" name=\"csrf\" value=\"{}\">", ConsolePages::Escape(frame.csrfToken));
}

}  // namespace

// Returns a pointer to a literal, valid for the whole run. The text does not pass through fmt, so
// its braces stay single. Class names here have to match those written by the page functions
// below.
const char* ConsolePages::Stylesheet() {
    return R"(:root{--ink:#1d2430;--muted:#5d6b7e;--line:#dde3ea;--bg:#f5f7fa;--accent:#2454d6}
*{box-sizing:border-box}body{margin:0;font:15px/1.45 system-ui,sans-serif;color:var(--ink);background:var(--bg)}
header{display:flex;flex-wrap:wrap;gap:.5rem 1.5rem;align-items:center;padding:.7rem 1rem;background:#17213a;color:#fff}
nav{display:flex;gap:1rem;align-items:center;flex-wrap:wrap}nav a,button.link{color:#cfe0ff;text-decoration:none;background:none;border:0;font:inherit;cursor:pointer;padding:0}
nav form{margin:0}main{max-width:1100px;margin:0 auto;padding:1rem}
h1{font-size:1.35rem;margin:.3rem 0 1rem}table{width:100%;border-collapse:collapse;background:#fff;border:1px solid var(--line)}
th,td{padding:.45rem .6rem;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}th{background:#eef2f7;font-weight:600}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}tr:hover td{background:#f8faff}
a{color:var(--accent)}.filters{display:flex;flex-wrap:wrap;gap:.6rem;align-items:end;margin-bottom:1rem}
label{display:flex;flex-direction:column;font-size:.85rem;color:var(--muted);gap:.2rem}
select,input[type=text],input[type=password]{font:inherit;padding:.4rem .5rem;border:1px solid #b9c3d0;border-radius:6px;background:#fff;min-width:10rem}
button{font:inherit;padding:.45rem .9rem;border-radius:6px;border:1px solid var(--accent);background:var(--accent);color:#fff;cursor:pointer}
button.secondary{background:#fff;color:var(--accent)}button.danger{background:#b4232c;border-color:#b4232c}
.state{display:inline-block;padding:.05rem .5rem;border-radius:99px;font-size:.8rem;font-weight:600;background:#e7ecf3}
.state.waiting{background:#fff2cc;color:#7a5a00}.state.approved{background:#dbe8ff;color:#1d3f99}
.state.paid{background:#d8f3df;color:#17652f}.state.rejected{background:#fde0e0;color:#8f1d24}
.pager{display:flex;gap:1rem;align-items:center;margin:.8rem 0}.muted{color:var(--muted)}
.note{padding:.6rem .8rem;border-radius:6px;margin-bottom:1rem;background:#d8f3df}.note.error{background:#fde0e0}
.actions{display:flex;flex-wrap:wrap;gap:1rem;margin:1rem 0}.actions form{display:flex;gap:.5rem;align-items:end;flex-wrap:wrap}
dl{display:grid;grid-template-columns:max-content 1fr;gap:.3rem 1rem;background:#fff;border:1px solid var(--line);padding:.8rem;margin:0 0 1rem}
dt{color:var(--muted)}dd{margin:0;word-break:break-all}pre{background:#fff;border:1px solid var(--line);padding:.6rem;overflow:auto}
.login{max-width:22rem;margin:12vh auto;background:#fff;border:1px solid var(--line);border-radius:10px;padding:1.5rem}
.login form{display:flex;flex-direction:column;gap:.8rem}.scroll{overflow-x:auto}
@media (max-width:640px){.hide-narrow{display:none}th,td{padding:.4rem}}
)";
}

// Covers element text and attribute values in either kind of quotes. Bytes of multi-byte UTF-8
// characters pass through unchanged. Applying it twice would show entities to the reader, since
// "&lt;" would become "&amp;lt;".
std::string ConsolePages::Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string ConsolePages::Time(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // The reentrant variant fills a local struct, where gmtime would share one static buffer
    // between the worker threads.
    gmtime_r(&t, &utc);
    // The usual result takes 23 characters and the terminator, so 32 leaves room. Totals relies on
    // the date being the first ten characters.
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

// An empty message leaves out the error note, as on a first visit. There is no frame, hence no
// navigation and no token field.
std::string ConsolePages::Login(const std::string& message) {
    auto note = message.empty() ? "" : "<p class=\"note error\">" + Escape(message) + "</p>";
    return Layout("Sign in", nullptr,
                  "<div class=\"login\"><h1>Sign in</h1>" + note +
                      "<form method=\"post\" action=\"/login\"><label>Operator token"
                      "<input type=\"password\" name=\"token\" autocomplete=\"current-password\" required autofocus>"
                      "</label><button>Sign in</button></form></div>");
}

// The query that selected the page also fills the filter controls and the links, so the operator's
// choice survives paging and export.
std::string ConsolePages::Queue(const PageFrame& frame, const QueueView& view) {
    const auto& query = view.query;
    // An empty value stands for no restriction and is selected when the query names no state.
    std::string states = Option("", "all states", query.state);
    for (const char* state : kStates) states += Option(state, state, query.state);
    std::string currencies = Option("", "all currencies", query.currency);
    for (const auto& c : view.currencies) currencies += Option(c, c, query.currency);

    std::string rows;
    for (const auto& r : view.page.reviews) {
        // Account and e-mail go through MaskAccount in the list, while the page of a single review
        // prints them in full. The id is a number and needs no escaping.
        rows += fmt::format(
            "<tr><td><a href=\"/reviews/{0}\">#{0}</a></td><td class=\"hide-narrow\">{1}</td><td>{2}</td>"
            "<td>{3}</td><td class=\"num\">{4}</td><td>{5}</td><td class=\"hide-narrow\">{6}</td><td>{7}</td></tr>",
            r.id, Escape(Time(r.time)), Escape(r.currency), Escape(r.item), Money(r.itemValue),
            Escape(RequestLog::MaskAccount(r.account)), Escape(RequestLog::MaskAccount(r.email)), StateBadge(r.state));
    }
    // The cell spans the eight columns of the header below; adding a column means changing this
    // number too.
    if (rows.empty()) rows = "<tr><td colspan=\"8\" class=\"muted\">No reviews match.</td></tr>";

    auto offset = query.offset;
    // The offset counts from zero, the text from one. With offset 50, 50 rows and a total of 120
    // the pager says "showing 51 to 100" and the older link starts at 100.
    auto shownTo = offset + static_cast<int64_t>(view.page.reviews.size());
    // The total counts all matches, not just the rows of this page. One match drops the plural
    // "s", and zero leaves out the range.
    std::string pager = fmt::format("<span class=\"muted\">{} review{}{}</span>", view.page.total,
                                    view.page.total == 1 ? "" : "s",
                                    view.page.total ? fmt::format(", showing {} to {}", offset + 1, shownTo) : "");
    if (offset > 0) {
        // Clamped at zero for an offset smaller than a page: offset 20 with limit 50 leads back to
        // 0, not to -30.
        pager += fmt::format("<a href=\"/reviews?{}\">Newer</a>", QueryText(query, std::max<int64_t>(0, offset - query.limit)));
    }
    // Continues after the rows really delivered, so a page shorter than the limit skips nothing.
    if (shownTo < view.page.total) pager += fmt::format("<a href=\"/reviews?{}\">Older</a>", QueryText(query, shownTo));

    // The filter is a GET form, so the choice ends up in the address and no token is needed. It
    // sends no offset, which makes a new filter start at the first page; the export link carries
    // the filter without an offset as well.
    auto body = fmt::format(
        "<h1>Review queue</h1><form class=\"filters\" method=\"get\" action=\"/reviews\">"
        "<label>State<select name=\"state\">{}</select></label>"
        "<label>Currency<select name=\"currency\">{}</select></label><button>Filter</button>"
        "<a href=\"/export.csv?{}\">Export CSV</a></form>"
        "<div class=\"pager\">{}</div><div class=\"scroll\"><table><thead><tr><th>Review</th>"
        "<th class=\"hide-narrow\">Received</th><th>Currency</th><th>Item</th><th class=\"num\">Value</th>"
        "<th>Account</th><th class=\"hide-narrow\">E-mail</th><th>State</th></tr></thead><tbody>{}</tbody></table></div>",
        states, currencies, FilterText(query), pager, rows);
    return Layout("Queue", &frame, body);
}

std::string ConsolePages::Review(const PageFrame& frame, const rewardd::Review& r,
                                 const std::vector<ReviewEvent>& history, const std::string& message, bool failed) {
    std::string note;
    if (!message.empty()) note = fmt::format("<p class=\"note{}\">{}</p>", failed ? " error" : "", Escape(message));

    std::string actions;
    // Builds one decision form for this review, with the token and the decision as hidden fields.
    // Label, style and extra are inserted unescaped, so pass only fixed markup, as the calls below
    // do.
    auto form = [&](const char* decision, const char* label, const char* style, const std::string& extra) {
        return fmt::format(
            "<form method=\"post\" action=\"/reviews/{}/decide\">{}<input type=\"hidden\" name=\"decision\" "
            "value=\"{}\">{}<button class=\"{}\">{}</button></form>",
            r.id, Hidden(frame), decision, extra, style, label);
    };
    // The state decides which buttons appear: waiting offers approve and reject, approved offers
    // paid, and any other state offers none.
    if (r.state == "waiting") {
        actions = form("approve", "Approve", "", "") +
                  form("reject", "Reject", "danger",
                       "<label>Reason<input type=\"text\" name=\"reason\" maxlength=\"500\" required></label>");
    } else if (r.state == "approved") {
        actions = form("paid", "Mark paid", "", "");
    }

    // With exceptions switched off, malformed JSON yields a discarded value, and the stored text
    // is then shown as it is. Valid JSON is indented by two; its keys come out sorted, because
    // nlohmann::json keeps objects in key order.
    auto achievement = nlohmann::json::parse(r.achievement, nullptr, false);
    auto request = achievement.is_discarded() ? r.achievement : achievement.dump(2);

    std::string events;
    for (const auto& e : history) {
        events += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>", Escape(Time(e.time)),
                              StateBadge(e.action == "submitted" ? "submitted" : e.action), Escape(e.operatorName),
                              Escape(e.reason));
    }
    // The cell spans the four history columns.
    if (events.empty()) events = "<tr><td colspan=\"4\" class=\"muted\">No history recorded.</td></tr>";

    // The arguments fill the placeholders in order, so both lists have to change together. The
    // badge, note, actions and events are finished HTML; the record's own text fields are escaped
    // here.
    auto body = fmt::format(
        "<h1>Review #{} {}</h1>{}<dl><dt>Received</dt><dd>{}</dd><dt>Account</dt><dd>{}</dd>"
        "<dt>E-mail</dt><dd>{}</dd><dt>Item</dt><dd>{} {} (value {})</dd><dt>Reported balance</dt><dd>{}</dd>"
        "<dt>Device</dt><dd>{}</dd><dt>Game</dt><dd>{}</dd></dl><div class=\"actions\">{}</div>"
        "<h2>History</h2><div class=\"scroll\"><table><thead><tr><th>Time</th><th>Action</th><th>Operator</th>"
        "<th>Reason</th></tr></thead><tbody>{}</tbody></table></div><h2>Counters sent with the request</h2><pre>{}</pre>"
        "<p><a href=\"/reviews\">Back to the queue</a></p>",
        r.id, StateBadge(r.state), note, Escape(Time(r.time)), Escape(r.account), Escape(r.email), Escape(r.currency),
        Escape(r.item), Money(r.itemValue), Money(r.amount), Escape(r.deviceId), Escape(r.gameId), actions, events,
        Escape(request));
    // The title is plain text without the badge, because Layout would escape the badge's tags.
    return Layout(fmt::format("Review #{}", r.id), &frame, body);
}

// Only formats the sums it is given, one row per entry and in the given order; nothing is added up
// here.
std::string ConsolePages::Totals(const PageFrame& frame, const std::vector<DayTotal>& totals) {
    std::string rows;
    for (const auto& t : totals) {
        // The day is a count of days since 1970, turned into seconds for Time and cut to the date:
        // 20000 becomes 1728000000 and then 2024-10-04.
        rows += fmt::format("<tr><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td>"
                            "<td class=\"num\">{}</td></tr>",
                            Escape(Time(t.day * 86400).substr(0, 10)), Escape(t.currency), t.count, Money(t.requested),
                            Money(t.paid));
    }
    if (rows.empty()) rows = "<tr><td colspan=\"5\" class=\"muted\">No reviews yet.</td></tr>";
    return Layout("Totals", &frame,
                  "<h1>Totals per day and currency</h1><p class=\"muted\">Days in UTC; rejected reviews are left "
                  "out.</p><div class=\"scroll\"><table><thead><tr><th>Day</th><th>Currency</th><th class=\"num\">"
                  "Reviews</th><th class=\"num\">Requested</th><th class=\"num\">Paid</th></tr></thead><tbody>" +
                      rows + "</tbody></table></div>");
}

// Takes plain text for both arguments. The title is escaped here for the heading and separately by
// Layout for the head, so it is passed on raw.
std::string ConsolePages::Message(const PageFrame& frame, const std::string& title, const std::string& text) {
    return Layout(title, &frame, "<h1>" + Escape(title) + "</h1><p>" + Escape(text) +
                                     "</p><p><a href=\"/reviews\">Back to the queue</a></p>");
}

}  // namespace pm::rewardd
