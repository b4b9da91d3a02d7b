# Writes the compiled catalog CATALOG as a C++ array into OUTPUT, for the Windows programs.
file(READ ${CATALOG} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Compiled from po/ru.po by msgfmt.\n#include <cstddef>\n"
  "extern const unsigned char kRussianCatalog[] = {${bytes}};\n"
  "extern const size_t kRussianCatalogSize = ${size};\n")
