#include "bench/package_floor.h"

#include <zip.h>

#include <memory>
#include <pugixml.hpp>
#include <stdexcept>

#include "tests/support/docx_fixture.h"

namespace bench {
namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

Archive Open(const std::filesystem::path& path, int flags) {
  int error = 0;
  Archive archive(zip_open(path.c_str(), flags, &error), &zip_discard);
  if (!archive) throw std::runtime_error("cannot open " + path.string());
  return archive;
}

struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

void Add(zip_t* archive, const std::string& name, const std::string& bytes) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
    zip_source_free(source);
    throw std::runtime_error("cannot add " + name);
  }
}

void Close(Archive archive, const std::filesystem::path& output) {
  if (zip_close(archive.get()) != 0) throw std::runtime_error("cannot write " + output.string());
  archive.release();
}

}  // namespace

std::map<std::string, std::string> OtherParts(const std::filesystem::path& package) {
  std::map<std::string, std::string> parts =
      testing_support::ReadParts(testing_support::ReadFileBytes(package));
  parts.erase("word/document.xml");
  return parts;
}

void ParseSerializeAndZip(const std::string& documentXml,
                          const std::map<std::string, std::string>& otherParts,
                          const std::filesystem::path& output) {
  pugi::xml_document dom;
  if (!dom.load_buffer(documentXml.data(), documentXml.size())) {
    throw std::runtime_error("the filled word/document.xml does not parse");
  }
  StringWriter serialized;
  dom.save(serialized, "", pugi::format_raw);

  Archive target = Open(output, ZIP_CREATE | ZIP_TRUNCATE);
  for (const auto& [name, bytes] : otherParts) Add(target.get(), name, bytes);
  Add(target.get(), "word/document.xml", serialized.text);
  Close(std::move(target), output);
}

void DeflateAndWrite(const std::map<std::string, std::string>& parts,
                     const std::filesystem::path& output) {
  Archive target = Open(output, ZIP_CREATE | ZIP_TRUNCATE);
  for (const auto& [name, bytes] : parts) Add(target.get(), name, bytes);
  Close(std::move(target), output);
}

}  // namespace bench
