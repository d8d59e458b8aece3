/*
 * Turns reviews into CSV text: a header row, then one row per review in the order given. Write
 * puts the free-text columns through Cell, while the id, the time and the two amounts go in as
 * formatted.
 */
#include "server/ReviewCsv.h"

#include "server/ConsolePages.h"

#include <spdlog/fmt/fmt.h>

namespace pm::rewardd {

std::string ReviewCsv::Cell(const std::string& text) {
    std::string cell = text;
    // The apostrophe goes on before the quoting test, so it ends up inside the quotes: =A1,2
    // becomes "'=A1,2".
    if (!cell.empty() && std::string("=+-@\t\r").find(cell[0]) != std::string::npos) cell = "'" + cell;
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string ReviewCsv::Write(const std::vector<Review>& reviews) {
    std::string out = "id,received_utc,state,currency,item,item_value,reported_balance,account,email,device_id,game_id\r\n";
    for (const auto& r : reviews) {
        out += fmt::format("{},{},{},{},{},{},{},{},{},{},{}\r\n", r.id, ConsolePages::Time(r.time), Cell(r.state),
                           Cell(r.currency), Cell(r.item), r.itemValue, r.amount, Cell(r.account), Cell(r.email),
                           Cell(r.deviceId), Cell(r.gameId));
    }
    return out;
}

}  // namespace pm::rewardd
