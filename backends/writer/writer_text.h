// Text and rows in Writer as Word's requests make them: paragraph breaks as Word reads them,
// text inserted with the pending subscript setting, a cell's content selected as Word's
// Cell.Select does, and rows inserted with the formatting that Word gives them.
#pragma once

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <cstdint>
#include <optional>
#include <rtl/ustring.hxx>
#include <string_view>
#include <vector>

#include "backends/writer/writer_session.h"

namespace word::writer {

// The text's paragraphs: Word takes CR LF, a lone CR and a lone LF each as one paragraph
// break, where Writer would make CR LF a paragraph and a line break.
std::vector<std::u16string_view> Paragraphs(std::u16string_view text);

bool HasParagraphBreak(std::u16string_view text);

// The row of a cell name ("B3", or "B3.1.2" in a split cell), from 1.
int32_t RowOfCellName(const rtl::OUString& name);

// Selects the whole content of a text (a cell), as Word's Cell.Select does.
void SelectText(const Reference<css::text::XTextViewCursor>& cursor,
                const Reference<css::text::XText>& text);

// Inserts the text at a model cursor, one paragraph at a time; the first piece replaces what
// the cursor spans. Each piece gets the subscript setting, when there is one. The cursor ends
// collapsed after the text.
void InsertText(const Reference<css::text::XText>& text,
                const Reference<css::text::XTextCursor>& cursor, std::u16string_view value,
                const std::optional<bool>& subscript);

void ApplySubscript(const Reference<css::text::XTextCursor>& range, bool on);

// A row above or below the selection's row, with that row's formatting, as Word's
// InsertRows and InsertRowsBelow; the new row's first cell is selected.
void InsertRow(Session& session, bool below);

// The row's and its cells' properties, and each cell's paragraph and first run formatting,
// from one row to another of the same shape.
void CopyRowFormatting(const Reference<css::text::XTextTable>& table, int32_t from, int32_t to);

}  // namespace word::writer
