// The options of a translation and its syntax-error records: the one
// definition that the public interface and the parser's context share.
// Installed beside <quilvane/quilvane.h>, which includes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quilvane {

enum class Language {
  Default,   // the language of the original grammar
  Extended,  // the complete language (extension rules on top of the default)
};

// A conditional-compilation constant given from outside (-D NAME[=VALUE]).
// An empty value means True.
struct Define {
  std::string name;
  std::string value;
};

struct Options {
  Language language = Language::Default;
  // Evaluate #Const, #If, #ElseIf and #Else; the lines of inactive branches
  // are kept as text.  Off: directives are recorded, not evaluated.
  bool conditional = false;
  std::vector<Define> defines;
  // Give every element that stands for source text its span, as the
  // attributes p:start="LINE:COLUMN" p:end="LINE:COLUMN" p:offset="N"
  // p:length="N" at the end of its start tag (xmlns:p declared on the root).
  // Lines count from 1; columns count characters of the decoded line from 1
  // (a tab is one); the end is the position just after the last character;
  // offset and length count bytes of the input as read.  Without the
  // attributes and the declaration the document is the one made without.
  bool positions = false;
  // The code page of a source that has no byte-order mark and is not valid
  // UTF-8: any name iconv knows ("windows-1251", "cp932", "gb18030").
  // Empty: each such byte is read as Windows-1252 when the document is
  // written.  A byte the code page cannot decode becomes U+FFFD and is told
  // in Translation::warnings.
  std::string encoding;
  // Bytes of working memory (the texts of the translation, which take the
  // bulk of it) that one translation may take; 0: no limit.  A translation
  // that needs more ends as OutOfMemory and memory_limit_reached is set.
  std::uint64_t memory_limit = 0;
  // Asked every few thousand tokens while the input is parsed, and every
  // megabyte while a document with positions is read before it is written,
  // on the translating thread; false stops the translation (Outcome::Failed,
  // reason "the translation was stopped").  Lets a caller that cannot stop
  // the thread (an interpreter waiting for Ctrl-C) end a long translation.
  std::function<bool()> keep_going;
  // A long document is read by threads of the library's own beside the
  // translating thread, and a sink may be called on one of them (one call
  // at a time and in order), so that the writes overlap the reading; every
  // call is over when the translation returns, and what the sink throws is
  // thrown there.  A call may then carry more bytes than without.  Off:
  // everything on the translating thread.
  bool write_behind = false;
};

struct SyntaxError {
  int line = 0;  // the line the report block shows
  std::string message;
  std::string token;  // the text of the token the parser stopped at, as the report shows it
  // Where that token starts: its line and column (from 1) and its byte
  // offset in the input.  A line end stands at the end of the line it ends.
  int token_line = 0;
  int column = 0;
  std::int64_t offset = -1;
};

}  // namespace quilvane
