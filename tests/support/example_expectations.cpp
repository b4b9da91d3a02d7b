/*
 * Builds what the three bundled fill programs are expected to write, and runs and checks them.
 * Each ExpectedText pairs a description of a place in the filled document, a reader that returns
 * nullopt when that place is absent, and the text expected there. House and Flat list bookmark
 * texts by hand and take their table expectations from sections of the example's Windows-1251 data
 * file. Object lists every cell and row count directly. FillExample runs a program, ExpectFilled
 * opens its output and applies each expectation, and ExpectConformant compares the output with its
 * template using the conformance checker.
 */
#include "tests/support/example_expectations.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <utility>

#include "app/short_date.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

// The name is captured by value, so the lambda stays valid after the caller's string is gone; the
// description quotes the name for failure messages.
ExpectedText AtBookmark(const std::string& name, std::string text) {
  return {"bookmark \"" + name + "\"",
          [name](const FilledDocument& d) { return d.BookmarkParagraph(name); }, std::move(text)};
}

// Table, row and column are passed through unchanged; ExpectSection calls this with 1-based rows
// and columns, where row 1 is the header.
ExpectedText AtCell(size_t table, size_t row, size_t column, std::string text) {
  return {"table " + std::to_string(table) + " row " + std::to_string(row) + " column " +
              std::to_string(column),
          [=](const FilledDocument& d) -> std::optional<std::string> {
            // A missing cell yields nullopt, so ExpectFilled reports "no table … row … column …"
            // and CellText is only asked for cells that exist.
            if (!d.Cell(table, row, column)) return std::nullopt;
            return d.CellText(table, row, column);
          },
          std::move(text)};
}

// The expected text must include the prefix itself, because the whole paragraph that starts with
// it is compared.
ExpectedText StartingWith(const std::string& prefix, std::string text) {
  return {"the paragraph \"" + prefix + "...\"",
          [prefix](const FilledDocument& d) { return d.ParagraphStartingWith(prefix); },
          std::move(text)};
}

// The paragraphs under a heading, joined by '\n'.
ExpectedText UnderHeading(const std::string& heading, const std::vector<std::string>& paragraphs) {
  // Paragraphs are joined with '\n' between them and no trailing separator, e.g. {"a", "b"} gives
  // "a\nb". The reader below joins the found paragraphs the same way.
  std::string joined;
  for (const std::string& p : paragraphs) joined += (joined.empty() ? "" : "\n") + p;
  return {"the paragraphs under \"" + heading + "\"",
          [heading](const FilledDocument& d) -> std::optional<std::string> {
            const std::vector<std::string> found = d.ParagraphsAfter(heading);
            // The place counts as found only when at least one paragraph follows the heading.
            if (found.empty()) return std::nullopt;
            std::string text;
            for (const std::string& p : found) text += (text.empty() ? "" : "\n") + p;
            return text;
          },
          joined};
}

// Decodes the data file from Windows-1251 through UTF-16 to UTF-8, so its values compare equal to
// the UTF-8 literals in the expectations.
std::vector<std::string> DataFileLines(const std::string& name) {
  const std::string utf8 =
      text::Utf16ToUtf8(Windows1251().ToUtf16(ReadFileBytes(ExamplesFolder() / name)));
  std::vector<std::string> lines;
  std::istringstream text(utf8);
  for (std::string line; std::getline(text, line);) {
    // Dropping a trailing '\r' makes CRLF and LF files yield the same lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The row lines of the data file's section "#marker", each split at ';'; `skip` lines after
// the marker are not row lines.
std::vector<std::vector<std::string>> SectionRows(const std::vector<std::string>& lines,
                                                  const std::string& marker, size_t skip = 0) {
  std::vector<std::vector<std::string>> rows;
  // When no "#marker" line exists, i ends at lines.size() and the loop below never runs, so the
  // section is empty.
  size_t i = 0;
  while (i < lines.size() && lines[i] != "#" + marker) ++i;
  // Rows start skip lines past the marker and stop at the next line starting with '#' or at the
  // end. For example, "#3", "a;b", "c;d", "#4" gives {{"a","b"},{"c","d"}}. getline drops a
  // trailing empty field, so "a;" gives {"a"}, and an empty line gives no values.
  for (i += 1 + skip; i < lines.size() && !lines[i].starts_with('#'); ++i) {
    std::vector<std::string> values;
    std::istringstream line(lines[i]);
    for (std::string value; std::getline(line, value, ';');) values.push_back(value);
    rows.push_back(values);
  }
  return rows;
}

// A table section lands in the table's rows below its one header row, in line order, one
// cell value to each of the first `columns` cells.
void ExpectSection(Example& example, const std::vector<std::string>& lines,
                   const std::string& marker, size_t table, size_t columns, size_t skip = 0) {
  // Each data row r is expected in table row r + 2 and each value c in column c + 1. Two rows with
  // columns = 6 give twelve cell expectations.
  const auto rows = SectionRows(lines, marker, skip);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      // A line with fewer values than columns expects the remaining cells to be empty; values
      // beyond columns are not checked.
      example.texts.push_back(AtCell(table, r + 2, c + 1, c < rows[r].size() ? rows[r][c] : ""));
    }
  }
  // The expected row count is the data rows plus the one header row, so two data rows expect 3
  // rows.
  example.rowCounts.push_back({table, rows.size() + 1});
}

// The option flag "1" is appended after the data file when the program runs; today is the date
// text the program is expected to stamp.
Example House(const std::string& today) {
  Example e{"housefill", "house/house.txt", {"1"}, {}, {}};
  e.texts = {
      AtBookmark("Name", "ТЕХНИЧЕСКИЙ ПЛАН ЗДАНИЯ"),
      AtBookmark("Date1", "Дата подготовки: " + today),
      AtBookmark("ViewWork",
                 "созданием здания, расположенного по адресу: г. Москва, "
                 "ул. Садовая-Черногрязская, д. 8, стр. 2"),
      AtBookmark("Type1", ""),
      AtBookmark("Type2", "V"),
      AtBookmark("KadNumHouse", "77:01:0001001:1234"),
      AtBookmark("KadUses", "Смирнова Ольга Викторовна"),
      AtBookmark("SNILS", "-"),
      AtBookmark("UsesDoc",
                 "паспорт гражданина Российской Федерации 45 12 345678, выдан ОУФМС "
                 "России по г. Москве 12.03.2012"),
      AtBookmark("UsesAdr", "129090, г. Москва, ул. Щепкина, д. 28, кв. 14"),
      AtBookmark("Uses", "-"),
      AtBookmark("UsesINN", "-"),
      AtBookmark("UsesOGRN", "-"),
      AtBookmark("UsesPod", "Смирнова О. В."),
      AtBookmark("KadInFIO", "Петров Сергей Николаевич"),
      AtBookmark("KadInNReg", "34567"),
      AtBookmark("KadInSNILS", "123-456-789 64"),
      AtBookmark("KadInSRO", "Ассоциация СРО «Кадастровые инженеры»"),
      AtBookmark("KadInTel", "+7 (495) 123-45-67"),
      AtBookmark("KadInAdres",
                 "105064, г. Москва, ул. Земляной Вал, д. 9, офис 412, "
                 "geoplan@example.ru"),
      AtBookmark("KadInName", "Общество с ограниченной ответственностью «Геоплан»"),
      AtBookmark("KadInNameS", "ООО «Геоплан»"),
      AtBookmark("CK", "договор подряда № 17/24 от 15.02.2024"),
      AtBookmark("Char1", "здание"),
      AtBookmark("Char2", "77:01:0001001:56"),
      AtBookmark("Char3", "нежилое"),
      AtBookmark("Char3_2", "Административное здание"),
      AtBookmark("Char4", "3"),
      AtBookmark("Char5", "1"),
      AtBookmark("Char5_1", "кирпичные"),
      AtBookmark("Char6", "2023"),
      AtBookmark("Char6_1", "2023"),
      AtBookmark("Char6_2", "г. Москва, ул. Садовая-Черногрязская, д. 8, стр. 2"),
      AtBookmark("Char6_3", "г. Москва"),
      AtBookmark("Char6_4", "муниципальный округ Красносельский"),
      AtBookmark("Char7", "ул. Садовая-Черногрязская, д. 8, стр. 2"),
      AtBookmark("Char8", "1254,6"),
      AtBookmark("Char8_2", "общая площадь 1254,6 кв. м"),
      AtBookmark("Char9", "100"),
      AtBookmark("Char10", "-"),
      AtBookmark("Char10_2", "-"),
      AtBookmark("Char11", "77:01:0001001"),
      AtBookmark("Char12", "0001001"),
      AtBookmark("Char13", "для размещения административных зданий"),
      AtBookmark("Char13_2", "-"),
      AtBookmark("Char14", "77:01:0001001:1234/1"),
      AtBookmark("Char15", "-"),
      AtBookmark("Char16", "-"),
      AtBookmark("Char17", "проектная документация ООО «Архстрой», шифр 12-2022-АР"),
      AtBookmark("Char18", "разрешение на ввод объекта в эксплуатацию № 77-123000-010203-2023"),
      AtBookmark("Char19_1", "Комитет государственного строительного надзора города Москвы"),
      AtBookmark("Char19_2", "20.12.2023"),
      AtBookmark("Char19_3", "77-123000-010203-2023"),
      AtBookmark("Char20", "Объект расположен в границах земельного участка 77:01:0001001:56"),
      AtBookmark("Conclusion1", "Площадь объекта недвижимости составляет 1254,6 кв. м."),
      AtBookmark("Conclusion2", "Количество этажей объекта: 3."),
      AtBookmark("Conclusion3",
                 "Площадь определена с учётом требований к точности, итоговое "
                 "значение: 1254,6 кв. м."),
      AtBookmark("Conclusion4", "Кадастровый инженер Петров Сергей Николаевич"),
      AtBookmark("Conclusion5", "Член Ассоциация СРО «Кадастровые инженеры»"),
      AtBookmark("Conclusion6", "СНИЛС 123-456-789 64"),
      AtBookmark("Date2", "Технический план подготовлен: " + today),
      AtCell(19, 1, 2, "77:01:0001001:1234/1"),
  };
  // The section expectations read the same data file the program fills from, so editing the file
  // changes both sides together.
  const std::vector<std::string> lines = DataFileLines(e.dataFile);
  ExpectSection(e, lines, "3", 2, 6);
  ExpectSection(e, lines, "4", 3, 9);
  ExpectSection(e, lines, "5", 4, 4);
  ExpectSection(e, lines, "8", 6, 9);
  // Section "11" skips one line after its marker before its rows begin.
  ExpectSection(e, lines, "11", 20, 5, 1);
  ExpectSection(e, lines, "12", 22, 4);
  return e;
}

// Same layout as House, with this program's bookmarks and three table sections.
Example Flat(const std::string& today) {
  Example e{"flatfill", "flat/flat.txt", {"1"}, {}, {}};
  e.texts = {
      AtBookmark("Date1", "Дата подготовки: " + today),
      AtBookmark("ViewWork", "изменением сведений о местоположении и площади помещения"),
      AtBookmark("Type1", ""),
      AtBookmark("Type2", ""),
      AtBookmark("Type3", "V"),
      AtBookmark("KadNumFlat", "77:02:0014005:3871"),
      AtBookmark("KadNumFlat2", "-"),
      // The organisation branch leaves the person's bookmarks as the template has them.
      AtBookmark("KadUses", ""),
      AtBookmark("SNILS", ""),
      AtBookmark("UsesDoc", ""),
      AtBookmark("UsesAdr", ""),
      AtBookmark("Uses",
                 "Общество с ограниченной ответственностью «Управляющая компания "
                 "„Северный квартал“»"),
      AtBookmark("UsesINN", "7701234560"),
      AtBookmark("UsesOGRN", "1027700123450"),
      AtBookmark("UsesPod", "Генеральный директор Кузнецов А. П."),
      AtBookmark("KadInFIO", "Иванова Марина Александровна"),
      AtBookmark("KadInNReg", "41230"),
      AtBookmark("KadInSNILS", "987-654-321 83"),
      AtBookmark("KadInSRO", "Ассоциация «Союз кадастровых инженеров»"),
      AtBookmark("KadInTel", "+7 (495) 123-45-68"),
      AtBookmark("KadInAdres",
                 "105064, г. Москва, ул. Земляной Вал, д. 9, офис 412, "
                 "geoplan@example.ru"),
      AtBookmark("KadInName", "Общество с ограниченной ответственностью «Геоплан»"),
      AtBookmark("KadInNameS", "ООО «Геоплан»"),
      AtBookmark("CK", "договор подряда № 31/24 от 04.03.2024"),
      AtBookmark("Char1", "помещение"),
      AtBookmark("Char2", "77:02:0014005:1021"),
      AtBookmark("Char3_2", "пом. IV, комн. 1-6"),
      AtBookmark("Char6_2", "г. Москва, ул. Широкая, д. 12, корп. 2, пом. IV"),
      AtBookmark("Char6_4", "этаж № 1"),
      // Line 12 is inserted at the same bookmark after line 11, and Word puts it before.
      AtBookmark("Char7", "нежилое помещение (офис)"),
      AtBookmark("Char7_3", "86,4"),
      AtBookmark("Char5_1", "-"),
      AtBookmark("Char8", "77:02:0014005"),
      AtBookmark("Char9", "IV"),
      AtBookmark("Char13", "77:02:0014005:3871/1"),
      AtBookmark("Char14", "перепланировка согласована распоряжением Мосжилинспекции № 1234-р"),
      AtBookmark("Char6", "1975"),
      AtBookmark("Conclusion1", "Сведения о помещении уточнены по результатам обмера."),
      AtBookmark("Conclusion2", "Кадастровый инженер Иванова Марина Александровна"),
      AtBookmark("Conclusion3", "Член Ассоциация «Союз кадастровых инженеров»"),
      AtBookmark("Conclusion4", "СНИЛС 987-654-321 83"),
      AtBookmark("Date2", "Технический план подготовлен: " + today),
  };
  // These expectations are appended after the hand-written bookmark texts, so a missing bookmark
  // stops the check before any table is looked at.
  const std::vector<std::string> lines = DataFileLines(e.dataFile);
  ExpectSection(e, lines, "3", 2, 5);
  ExpectSection(e, lines, "5", 3, 4);
  ExpectSection(e, lines, "11", 7, 4);
  return e;
}

// No date and no option flag; nothing here is derived from the data file.
Example Object() {
  Example e{"objectfill", "object/object.txt", {}, {}, {}};
  e.texts = {
      StartingWith("Кадастровый номер объекта недвижимости: ",
                   "Кадастровый номер объекта недвижимости: 50:21:0110203:745"),
      StartingWith("Дата осмотра: ", "Дата осмотра: 18.03.2024"),
      UnderHeading("Сведения о заказчике", {"Комаров Дмитрий Игоревич"}),
      AtCell(1, 1, 2, "Соколова Анна Владимировна"),
      AtCell(1, 2, 2, "квалификационный аттестат № 50-11-245 от 14.06.2011"),
      AtCell(1, 3, 2, "28765"),
      AtCell(1, 4, 2, "111-222-333 72"),
      AtCell(1, 5, 2, "Ассоциация СРО «Объединение кадастровых инженеров»"),
      AtCell(1, 6, 2, "+7 (916) 555-12-34"),
      AtCell(1, 7, 2,
             "142100, Московская обл., г. Подольск, ул. Ленина, д. 3, кв. 7, "
             "sokolova.kad@example.ru"),
      AtCell(1, 8, 2, "ИП Соколова А. В."),
      // One paragraph per entry, each trimmed.
      UnderHeading(
          "Перечень документов, использованных при подготовке акта обследования",
          {"Выписка из ЕГРН от 05.03.2024 № КУВИ-001/2024-60123456",
           "Кадастровый план территории от 01.03.2024 № КУВИ-001/2024-58811223",
           "Решение о сносе объекта от 11.02.2024 № 17", "Фотоматериалы осмотра от 15.03.2024"}),
      UnderHeading("Заключение кадастрового инженера",
                   {"Объект недвижимости с кадастровым номером 50:21:0110203:745 прекратил "
                    "существование в связи со сносом."}),
      // The Mp row: a new row above the one holding the bookmark.
      AtCell(2, 2, 1, "50:21:0110203:745"),
      AtCell(2, 2, 2, "54,2"),
      AtCell(2, 2, 3, "Mt = 0,10"),
      AtCell(2, 3, 1, ""),
  };
  // Table 2 has the header, the inserted row 2 and the bookmark's row 3, whose first cell stays
  // empty.
  e.rowCounts = {{2, 3}};
  return e;
}

}  // namespace

// Examples are returned in a fixed order: house, flat, object.
std::vector<Example> BundledExamples(const std::string& today) {
  return {House(today), Flat(today), Object()};
}

// The folder is fixed at compile time by the FILL_EXAMPLES_DIR macro.
std::filesystem::path ExamplesFolder() {
  return FILL_EXAMPLES_DIR;
}

// The template is the data file's path with its extension replaced, e.g. house/house.txt becomes
// house/house.doc. The path is copied first because replace_extension changes it in place.
std::filesystem::path TemplateOf(const std::filesystem::path& dataFile) {
  return std::filesystem::path(dataFile).replace_extension(".doc");
}

// The argument order is the program path under FILL_PROGRAM_DIR, then the options, then the data
// file, then the option flag. For House with no options this is {dir/housefill, data, "1"}.
ProcessResult FillExample(const Example& example, const std::filesystem::path& dataFile,
                          const std::vector<std::string>& options) {
  std::vector<std::string> argv = {
      (std::filesystem::path(FILL_PROGRAM_DIR) / example.program).string()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(dataFile.string());
  argv.insert(argv.end(), example.optionFlag.begin(), example.optionFlag.end());
  return RunProcess(argv);
}

// ASSERT_TRUE returns from this function at the first place not found, which skips the remaining
// texts and every row count. A wrong text only records a failure and checking continues.
void ExpectFilled(const Example& example, const std::filesystem::path& output) {
  const FilledDocument document(output);
  for (const ExpectedText& expected : example.texts) {
    const std::optional<std::string> text = expected.read(document);
    ASSERT_TRUE(text.has_value()) << example.program << ": no " << expected.where;
    EXPECT_EQ(*text, expected.text) << example.program << ": " << expected.where;
  }
  for (const ExpectedRows& rows : example.rowCounts) {
    EXPECT_EQ(document.RowCount(rows.table), rows.rows)
        << example.program << ": rows of table " << rows.table;
  }
}

// Passes only when the output breaks no rule its template kept; the output path is printed with
// the difference.
void ExpectConformant(const std::filesystem::path& templateFile,
                      const std::filesystem::path& output) {
  EXPECT_EQ(ConformanceFaults(ReadFileBytes(templateFile), ReadFileBytes(output)),
            std::vector<std::string>{})
      << output;
}

std::string TodayUtf8() {
  // Switches the whole test process to the environment's locale before formatting, so the date
  // does not come from the default "C" locale.
  std::setlocale(LC_ALL, "");
  // The date comes back in Windows-1251 and is converted to UTF-8 so it can be joined with the
  // UTF-8 expected texts.
  return text::Utf16ToUtf8(Windows1251().ToUtf16(app::TodayShortDate(Windows1251())));
}

}  // namespace testing_support
