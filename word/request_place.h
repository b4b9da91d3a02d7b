// The places that requests go to, named as a failure's message and the fill report name them,
// so that a fill and a check name the same place with the same words.
#pragma once

#include <string>
#include <string_view>

namespace word {

// "table 2"
std::string TablePlace(int table);
// "table 2, row 1, column 3"; the table alone for row 0 (a request of the table itself).
std::string CellPlace(int table, int row, int column);
// "bookmark "Name": cause", for a request at a bookmark that failed.
std::string FailureAtBookmark(std::string_view bookmark, std::string_view cause);
// "table 2, row 1, column 3: cause", for a request at a table's cell that failed.
std::string FailureAtCell(int table, int row, int column, std::string_view cause);

}  // namespace word
