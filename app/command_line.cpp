#include "app/command_line.h"

#include <algorithm>
#include <cctype>

#include "i18n/translation.h"
#include "text/file_name.h"
#include "text/utf16.h"

namespace app {
namespace {

// The path less the extension of its file name (from its last dot, when that dot is not the
// name's first character).
std::string_view WithoutExtension(std::string_view path) {
  const size_t folderEnd = path.find_last_of("/\\");
  const size_t nameStart = folderEnd == std::string_view::npos ? 0 : folderEnd + 1;
  const size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot > nameStart) return path.substr(0, dot);
  return path;
}

bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// The next argument from position i, as the split of the Windows command line gives it.
std::string NextArgument(std::string_view line, size_t& i) {
  for (;;) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i + 1 < line.size() && line[i] == '"' && line[i + 1] == '"') {
      i += 2;
    } else {
      break;
    }
  }
  std::string argument;
  while (i < line.size() && !IsSeparator(line[i])) {
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') argument += line[i++];
      if (i < line.size()) ++i;
    } else {
      argument += line[i++];
    }
  }
  return argument;
}

// The value of "--name=value" when the argument is that option.
std::optional<std::string> OptionValue(const std::string& argument, std::string_view name) {
  const std::string prefix = std::string(name) + "=";
  if (argument.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string value = argument.substr(prefix.size());
  if (value.empty()) throw UsageError(i18n::Tr("option %1 needs a value", {name}));
  return value;
}

// The PDF copy is made from the embedded engine's filled document, by LibreOffice.
void RefusePdfWhereNoneIsMade(const Options& options) {
#ifdef _WIN32
  (void)options;
  throw UsageError(
      i18n::Tr("--pdf is not available on Windows: in Word, save the filled document with "
               "File, Save As, PDF, and under Options tick \"ISO 19005-1 compliant (PDF/A)\""));
#else
  if (options.check) {
    throw UsageError(i18n::Tr("--pdf makes a copy of the filled document; --check writes none"));
  }
  if (options.engine == Engine::kTrace) {
    throw UsageError(i18n::Tr("--pdf makes a copy of the filled document; --trace writes none"));
  }
  if (options.engine == Engine::kWriter) {
    throw UsageError(
        i18n::Tr("--pdf is not available with --engine=writer: export the document from Writer "
                 "once you have checked it (File, Export as PDF, with PDF/A)"));
  }
#endif
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> args;
  size_t i = 0;
  for (;;) {
    std::string argument = NextArgument(commandLine, i);
    if (argument.empty()) break;
    args.push_back(std::move(argument));
  }
  return args;
}

std::string TemplatePath(std::string_view dataPath) {
  if (dataPath.size() <= 3) return "doc";
  return std::string(dataPath.substr(0, dataPath.size() - 3)) + "doc";
}

std::string TemplatePath(std::string_view dataPath, const text::CodePage& charset) {
  std::u16string wide;
  try {
    wide = charset.ToUtf16(dataPath);
  } catch (const text::CodePageError&) {
    return TemplatePath(dataPath);
  }
  // The code units of the last three characters; a surrogate pair is one character.
  size_t units = 0;
  for (int characters = 0; characters < 3; ++characters) {
    if (units == wide.size()) return "doc";
    ++units;
    const char16_t last = wide[wide.size() - units];
    if (text::IsLowSurrogate(last) && units < wide.size() &&
        text::IsHighSurrogate(wide[wide.size() - units - 1])) {
      ++units;
    }
  }
  if (units == wide.size()) return "doc";
  try {
    const std::string tail =
        charset.FromUtf16(std::u16string_view(wide).substr(wide.size() - units));
    if (dataPath.ends_with(tail)) {
      return std::string(dataPath.substr(0, dataPath.size() - tail.size())) + "doc";
    }
  } catch (const text::CodePageError&) {
  }
  return TemplatePath(dataPath);
}

std::string FilledDocumentPath(std::string_view templatePath) {
  if (templatePath.size() >= 3 && templatePath.substr(templatePath.size() - 3) == "doc") {
    templatePath.remove_suffix(3);
  }
  return std::string(templatePath) + "filled.docx";
}

std::string PdfCopyPath(std::string_view outputPath) {
  return std::string(WithoutExtension(outputPath)) + ".pdf";
}

std::string ExpectedDataFile(std::string_view documentPath) {
  std::string_view stem = WithoutExtension(documentPath);
  if (stem.size() == documentPath.size()) return {};
  if (constexpr std::string_view kFilled = ".filled";
      stem.ends_with(kFilled) && WithoutExtension(stem).size() < stem.size()) {
    stem.remove_suffix(kFilled.size());
  }
  std::string expected = std::string(stem) + ".txt";
  // plan.TXT given is that name too where names ignore case (on Windows, one file).
  const auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  if (std::ranges::equal(expected, documentPath, sameLetter)) return {};
  return expected;
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || a.compare(0, 2, "--") != 0) {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
    } else if (a == "--help") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "--trace") {
      options.engine = Engine::kTrace;
    } else if (a == "--force") {
      options.force = true;
    } else if (a == "--strict") {
      options.strict = true;
    } else if (a == "--check") {
      options.check = true;
    } else if (a == "--pdf") {
      options.pdf = true;
    } else if (auto engine = OptionValue(a, "--engine")) {
      if (*engine == "docx") {
        options.engine = Engine::kDocx;
      } else if (*engine == "writer") {
        options.engine = Engine::kWriter;
      } else {
        throw UsageError(i18n::Tr("unknown engine \"%1\" (known: docx, writer)",
                                  {text::ShownFileName(*engine)}));
      }
    } else if (auto codePage = OptionValue(a, "--codepage")) {
      options.codePage = std::move(codePage);
    } else if (auto output = OptionValue(a, "--output")) {
      options.outputPath = std::move(output);
    } else if (auto pipe = OptionValue(a, "--pipe")) {
      options.pipe = std::move(pipe);
    } else {
      throw UsageError(i18n::Tr("unknown option %1", {text::ShownFileName(a)}));
    }
  }
  if (options.pdf) RefusePdfWhereNoneIsMade(options);
  if (positional.size() > 0) options.dataPath = positional[0];
  if (positional.size() > 1) options.optionFlag = positional[1];
  return options;
}

}  // namespace app
