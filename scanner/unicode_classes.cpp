// Build-time generator: writes ICU's classes of the name characters beyond
// ASCII as a sorted table of ranges, so that the tool does not load ICU (and
// its 30 MB of data) at run time.
//
//   unicode_classes OUT.inc
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstdio>

namespace {

bool is_letter(UChar32 c) {
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_LETTER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_part(UChar32 c) {
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

// 1: starts and continues a name; 2: only continues one; 0: neither.
int kind(UChar32 c) { return is_letter(c) ? 1 : is_part(c) ? 2 : 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: unicode_classes OUT.inc\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Generated from ICU %s (Unicode %s) by scanner/unicode_classes.cpp.\n", U_ICU_VERSION,
               U_UNICODE_VERSION);
  UChar32 start = 0x80;
  int current = kind(start);
  for (UChar32 c = 0x81; c <= 0x110000; ++c) {
    const int k = c <= 0x10FFFF ? kind(c) : -1;
    if (k == current) continue;
    if (current > 0) std::fprintf(out, "{0x%X, 0x%X, %d},\n", start, c - 1, current);
    start = c;
    current = k;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
