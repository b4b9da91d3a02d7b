// Large parts deflated on a pool of threads: the blocks joined are one stream that zlib's own
// inflate reads back whole, with the CRC that zlib computes, at the edges of the blocks and of
// the pieces the part is given in; a changed part just below, at and above the threshold is
// written as standard deflate that libzip and zlib read back; and a long filled table saved so
// keeps every rule of its template.
#include "docx/package/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "docx/package/package.h"
#include "docx/wordml/document.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Text like a long table's XML: rows alike but for their numbers, so that deflate finds its
// matches across every block edge.
std::string TableLikeText(size_t size) {
  std::string text;
  text.reserve(size + 128);
  for (size_t row = 0; text.size() < size; ++row) {
    text += "<w:tr><w:tc><w:p><w:r><w:t>н" + std::to_string(row) + "</w:t></w:r></w:p></w:tc>" +
            "<w:tc><w:p><w:r><w:t>" + std::to_string(row * 7919 % 100003) +
            ",17</w:t></w:r></w:p></w:tc></w:tr>";
  }
  text.resize(size);
  return text;
}

uint32_t Crc(std::string_view data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// zlib's own inflate of a raw deflate stream; a stream that does not end exactly where its
// bytes end fails the test.
std::string Inflate(std::string_view stream) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string out;
  int status = Z_OK;
  while (status == Z_OK) {
    char buffer[1 << 16];
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  EXPECT_EQ(status, Z_STREAM_END) << z.msg;
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
  inflateEnd(&z);
  return out;
}

std::string Joined(const docx::DeflatedPart& part) {
  std::string stream;
  for (const std::string& piece : part.stream) stream += piece;
  return stream;
}

TEST(ParallelDeflate, BlocksInflateAsOneStreamWithTheirCombinedCrc) {
  constexpr size_t kBlock = 64 * 1024;
  struct Case {
    const char* what;
    size_t size;
    unsigned threads;
  };
  for (const Case& c : {
           Case{"nothing", 0, 4},
           Case{"one byte", 1, 4},
           Case{"a byte short of a block", kBlock - 1, 4},
           Case{"one block", kBlock, 4},
           Case{"a block and a byte", kBlock + 1, 4},
           Case{"two blocks and a byte on one thread", 2 * kBlock + 1, 1},
           Case{"more threads than blocks", 3 * kBlock, 16},
           Case{"many blocks", 11 * kBlock + 5, 3},
       }) {
    SCOPED_TRACE(c.what);
    const std::string data = TableLikeText(c.size);
    const docx::DeflatedPart part =
        docx::DeflateInBlocks(data, {.blockSize = kBlock, .threads = c.threads});
    EXPECT_EQ(part.stream.size(), std::max<size_t>((c.size + kBlock - 1) / kBlock, 1));
    const std::string stream = Joined(part);
    EXPECT_EQ(part.compressedSize, stream.size());
    EXPECT_EQ(part.size, data.size());
    EXPECT_EQ(part.crc, Crc(data));
    EXPECT_EQ(Inflate(stream), data);
    // Each block refers back into the one before it, as one deflate of the whole would.
    const docx::DeflatedPart whole = docx::DeflateInBlocks(data, {.blockSize = data.size() + 1});
    EXPECT_LE(static_cast<double>(part.compressedSize),
              1.02 * static_cast<double>(whole.compressedSize) + 16.0);
  }
}

TEST(ParallelDeflate, PiecesDeflateAsTheTextTheyMakeTogether) {
  constexpr size_t kBlock = 64 * 1024;
  const std::string data = TableLikeText(5 * kBlock + 77);
  const docx::DeflatedPart whole = docx::DeflateInBlocks(data, {.blockSize = kBlock, .threads = 3});
  // Where the text is cut into pieces: offsets in it, an empty piece where two are the same.
  struct Case {
    const char* what;
    std::vector<size_t> cuts;
  };
  for (const Case& c : {
           Case{"at the start and at the end", {0, 0, data.size(), data.size()}},
           Case{"at block edges", {kBlock, 2 * kBlock, 2 * kBlock}},
           Case{"a byte on either side of a block edge", {kBlock - 1, kBlock + 1}},
           Case{"one-byte pieces in the history", {2 * kBlock - 3, 2 * kBlock - 2, 2 * kBlock - 1}},
           Case{"a piece holding two block edges", {kBlock / 2, 3 * kBlock + 5}},
           Case{"many small pieces", {}},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<size_t> cuts = c.cuts;
    if (cuts.empty()) {
      for (size_t at = 1000; at < data.size(); at += 1000) cuts.push_back(at);
    }
    docx::PartPieces pieces;
    size_t from = 0;
    for (const size_t cut : cuts) {
      pieces.push_back(std::string_view(data).substr(from, cut - from));
      from = cut;
    }
    pieces.push_back(std::string_view(data).substr(from));
    const docx::DeflatedPart part =
        docx::DeflateInBlocks(pieces, {.blockSize = kBlock, .threads = 3});
    EXPECT_EQ(part.size, data.size());
    EXPECT_EQ(part.crc, Crc(data));
    EXPECT_TRUE(Joined(part) == Joined(whole));
    EXPECT_TRUE(Inflate(Joined(part)) == data);
  }
}

TEST(ParallelDeflate, ARefusalOnAnyThreadReachesTheCallerAsAnError) {
  // zlib refuses the level on every thread, the helpers' refusals included.
  const std::string data = TableLikeText(8 * 1024);
  EXPECT_THROW(docx::DeflateInBlocks(data, {.blockSize = 1024, .threads = 4, .level = 42}),
               std::runtime_error);
}

// The entry of a written package: its stat, its raw deflate bytes and its bytes as libzip
// reads them (checking the CRC).
struct Entry {
  zip_stat_t stat;
  std::string raw;
  std::string read;
};

Entry ReadEntry(const std::string& package, const char* name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
      zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error), &zip_discard);
  zip_error_fini(&error);
  Entry entry{};
  if (!archive) {
    zip_source_free(source);
    ADD_FAILURE() << "the package does not open";
    return entry;
  }
  const zip_int64_t index = zip_name_locate(archive.get(), name, 0);
  EXPECT_GE(index, 0);
  zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &entry.stat);
  for (const zip_flags_t flags : {zip_flags_t{ZIP_FL_COMPRESSED}, zip_flags_t{0}}) {
    zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), flags);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) continue;
    std::string& bytes = flags == 0 ? entry.read : entry.raw;
    char buffer[1 << 16];
    zip_int64_t got;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_EQ(got, 0) << zip_file_strerror(file);
    zip_fclose(file);
  }
  return entry;
}

size_t FlushMarks(std::string_view stream) {
  size_t marks = 0;
  for (size_t at = stream.find(std::string_view("\0\0\xFF\xFF", 4)); at != stream.npos;
       at = stream.find(std::string_view("\0\0\xFF\xFF", 4), at + 4)) {
    ++marks;
  }
  return marks;
}

TEST(ParallelDeflate, AChangedPartFromTheThresholdOnIsWrittenInBlocksAsStandardDeflate) {
  const docx::DeflateSettings defaults;
  const size_t threshold = defaults.threshold;
  const size_t block = defaults.blockSize;
  const docx::Package package = docx::Package::FromZip(
      testing_support::DocxBytes(testing_support::Paragraph(testing_support::TextRun("x"))),
      "template.docx");
  testing_support::TempFolder folder;
  const std::string output = (folder.Path() / "out.docx").string();
  struct Case {
    const char* what;
    size_t size;
    bool inBlocks;
  };
  for (const Case& c : {
           Case{"a byte below the threshold", threshold - 1, false},
           Case{"at the threshold", threshold, true},
           Case{"a byte above the threshold", threshold + 1, true},
           Case{"a block and a byte above the threshold", threshold + block + 1, true},
       }) {
    SCOPED_TRACE(c.what);
    const std::string xml = TableLikeText(c.size);
    // Given in pieces, an empty one among them, as a long table's rows are written.
    const std::string_view view = xml;
    package.Write(output, true,
                  {{package.MainPartName(), {view.substr(0, 1000), "", view.substr(1000)}}});
    const Entry entry = ReadEntry(testing_support::ReadFileBytes(output), "word/document.xml");
    EXPECT_EQ(entry.stat.comp_method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entry.stat.size, c.size);
    EXPECT_EQ(entry.stat.comp_size, entry.raw.size());
    EXPECT_EQ(entry.stat.crc, Crc(xml));
    EXPECT_TRUE(entry.read == xml);
    EXPECT_TRUE(Inflate(entry.raw) == xml);
    // Each block but the last ends with a full flush; libzip's own deflate has none.
    const size_t blocks = (c.size + block - 1) / block;
    EXPECT_EQ(FlushMarks(entry.raw) >= blocks - 1, c.inBlocks) << FlushMarks(entry.raw);
  }
}

TEST(ParallelDeflate, AFilledTablePastTheThresholdIsSavedInBlocksAndKeepsEveryRule) {
  const docx::DeflateSettings defaults;
  const std::string templ = testing_support::DocxBytes(
      "<w:tbl><w:tr><w:tc>" + testing_support::Paragraph(testing_support::TextRun("Точка")) +
      "</w:tc><w:tc>" + testing_support::Paragraph(testing_support::TextRun("X, Y")) +
      "</w:tc></w:tr></w:tbl>");
  docx::Package package = docx::Package::FromZip(templ, "template.docx");
  docx::Document document(package.TakeDocumentXml(), "template.docx");
  constexpr size_t kRows = 30'000;
  document.AppendCompactRows(0, kRows);
  for (size_t row = 1; row <= kRows; ++row) {
    document.SetCompactText(0, row, 0, "н" + std::to_string(row) + "  точка границы участка");
    document.SetCompactText(0, row, 1, std::to_string(row * 7919 % 100003) + ",17; 2204618,55");
  }
  const std::string xml = document.Serialize();
  ASSERT_GE(xml.size(), defaults.threshold + defaults.blockSize);
  testing_support::TempFolder folder;
  const std::string output = (folder.Path() / "out.docx").string();
  package.Write(output, false, {{package.MainPartName(), {xml}}});
  const std::string written = testing_support::ReadFileBytes(output);
  EXPECT_EQ(testing_support::ConformanceFaults(templ, written), std::vector<std::string>{});
  const Entry entry = ReadEntry(written, "word/document.xml");
  EXPECT_TRUE(entry.read == xml);
  EXPECT_GE(FlushMarks(entry.raw), xml.size() / defaults.blockSize);
}

}  // namespace
