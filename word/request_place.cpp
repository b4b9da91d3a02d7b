#include "word/request_place.h"

#include "i18n/translation.h"

namespace word {

std::string TablePlace(int table) {
  return i18n::Tr("table %1", {std::to_string(table)});
}

std::string CellPlace(int table, int row, int column) {
  if (row <= 0) return TablePlace(table);
  return i18n::Tr("table %1, row %2, column %3",
                  {std::to_string(table), std::to_string(row), std::to_string(column)});
}

std::string FailureAtBookmark(std::string_view bookmark, std::string_view cause) {
  return i18n::Tr("bookmark \"%1\": %2", {bookmark, cause});
}

std::string FailureAtCell(int table, int row, int column, std::string_view cause) {
  return CellPlace(table, row, column) + ": " + std::string(cause);
}

}  // namespace word
