#include "host/xml_text.h"
#include "runtime/utf8.h"

#include <gtest/gtest.h>

#include <thread>

#include <libxml/tree.h>

namespace qv {
namespace {

TEST(IsXmlUtf8, AcceptsWellFormedAndRejectsTheRest) {
  struct Case {
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {"plain ASCII\n", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC and \xF0\x9F\x98\x80", true},
      {"caf\xE9", false},               // a Windows-1252 byte
      {"\xC0\xAF", false},              // overlong '/'
      {"\xED\xA0\x80", false},          // surrogate
      {"\xEF\xBF\xBF", false},          // U+FFFF, which XML does not allow
      {"\xF4\x90\x80\x80", false},      // past U+10FFFF
      {"\xE2\x82", false},              // cut short at the end
      {"\xE2\x28\xA1", false},          // bad continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(IsXmlUtf8(c.bytes), c.ok) << c.bytes;
}

TEST(Windows1252ToUtf8, MapsTheHighRangeAndLatin1) {
  EXPECT_EQ(Windows1252ToUtf8("\x80\x8A\x93\x94\x9F"),
            "\xE2\x82\xAC\xC5\xA0\xE2\x80\x9C\xE2\x80\x9D\xC5\xB8");
  // Bytes the code page leaves undefined keep their value as code points.
  EXPECT_EQ(Windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  EXPECT_EQ(Windows1252ToUtf8("a\xA0\xE9\xFF"), "a\xC2\xA0\xC3\xA9\xC3\xBF");
}

TEST(DocumentTextToUtf8, KeepsEachUtf8SequenceAndConvertsEachStrayByte) {
  EXPECT_EQ(DocumentTextToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(DocumentTextToUtf8("caf\xE9 \x93q\x94"), Windows1252ToUtf8("caf\xE9 \x93q\x94"));
  // A stray byte beside a valid pair: the pair stays as it is.
  EXPECT_EQ(DocumentTextToUtf8("\xE9 \xC3\xA9"), "\xC3\xA9 \xC3\xA9");
  // Bytes that only start a sequence are each read alone.
  EXPECT_EQ(DocumentTextToUtf8("\xE2\x82x\xF0"), "\xC3\xA2\xE2\x80\x9Ax\xC3\xB0");
  EXPECT_EQ(DocumentTextToUtf8("\xED\xA0\x80"), Windows1252ToUtf8("\xED\xA0\x80"));  // a surrogate
  // Controls are the repair loop's business here.
  EXPECT_EQ(DocumentTextToUtf8("a\x01b"), "a\x01b");
}

TEST(IsPlainXmlText, FindsAnyByteThatNeedsTheEncoderWherever) {
  const std::string plain = "<A x='1'>\tb c\r\n~ </A>\n";  // tab and line ends are plain
  EXPECT_TRUE(is_plain_xml_text(plain));
  EXPECT_TRUE(is_plain_xml_text(""));
  for (const char bad : {'\x01', '\x00', '\x1F', '\x0B', '\x80', '\xC3', '\xFF'}) {
    for (std::size_t at = 0; at < plain.size(); ++at) {
      std::string text = plain;
      text[at] = bad;
      EXPECT_FALSE(is_plain_xml_text(text)) << "byte " << int(static_cast<unsigned char>(bad)) << " at " << at;
    }
  }
}

// Fed in every split into two runs, the encoder gives the whole-text result.
TEST(DocumentEncoder, SequencesSplitAcrossRunsDecodeAsWhole) {
  const std::string texts[] = {
      "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 \xE9\x93",
      "\xE2\x82x\xF0\x9F\x98",
      "\xF0\x9F",
      "a\x01\x1B\tb\r\n\x00c",
  };
  for (const auto& text : texts) {
    std::string whole = DocumentTextToUtf8(text);
    std::erase_if(whole, [](char c) { return c >= 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      for (std::size_t cut2 = cut; cut2 <= text.size(); ++cut2) {
        DocumentEncoder encoder(true);
        std::string out;
        encoder.feed(text.data(), cut, out);
        encoder.feed(text.data() + cut, cut2 - cut, out);
        encoder.feed(text.data() + cut2, text.size() - cut2, out);
        encoder.finish(out);
        EXPECT_EQ(out, whole) << "cuts at " << cut << ", " << cut2 << " of " << text;
      }
    }
  }
}

TEST(LoadXmlText, NamesTheForbiddenControlCharacterWhereverItIs) {
  struct Case {
    std::string text;
    int expected;  // -1: no control character named
  };
  const Case cases[] = {
      {"<a>x\x02y</a>", 2},
      {"<a><![CDATA[x\x01y]]></a>", 1},
      {"<a><!-- \x1F --></a>", 0x1F},
      {std::string("<a>x\0y</a>", 10), 0},
      {"<a b='\x04'/>", -1},            // the loader names no character here
      {"<a>\xEF\xBF\xBF</a>", -1},      // disallowed, but not a control character
      {"<a></b>", -1},
  };
  for (const auto& c : cases) {
    const XmlLoad load = LoadXmlText(c.text);
    EXPECT_EQ(load.doc, nullptr) << c.text;
    ASSERT_FALSE(load.errors.empty()) << c.text;
    const auto named = DisallowedControlCharacter(load.errors);
    EXPECT_EQ(named ? static_cast<int>(*named) : -1, c.expected) << load.errors.front().message;
  }
}

TEST(LoadXmlText, ReportsNothingOnTheProcessStreams) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const XmlLoad load = LoadXmlText("<a>\x01</a>");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(load.errors.empty());
}

TEST(LoadXmlText, KnowsOnlyThePredefinedEntities) {
  const XmlLoad plain = LoadXmlText("<a x='&lt;&apos;'>&amp;&#65;</a>");
  ASSERT_NE(plain.doc, nullptr);
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(plain.doc.get()));
  EXPECT_STREQ(reinterpret_cast<const char*>(content), "&A");
  xmlFree(content);

  for (const char* text : {"<!DOCTYPE a [<!ENTITY in 'zz'>]><a>&in;</a>",
                           "<!DOCTYPE a [<!ENTITY out SYSTEM '/etc/hostname'>]><a>&out;</a>",
                           "<!DOCTYPE a [<!ENTITY x 'xx'><!ENTITY y '&x;&x;'>]><a>&y;</a>"}) {
    const XmlLoad load = LoadXmlText(text);
    EXPECT_EQ(load.doc, nullptr) << text;
    ASSERT_FALSE(load.errors.empty());
    EXPECT_NE(load.errors.front().message.find("not defined"), std::string::npos)
        << load.errors.front().message;
  }
}

TEST(LoadXmlText, ThreadsSeeOnlyTheirOwnErrors) {
  std::vector<int> named(8, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &named] {
      const std::string text = "<a><![CDATA[" + std::string(1, static_cast<char>(t + 1)) + "]]></a>";
      for (int i = 0; i < 200; ++i) {
        const auto c = DisallowedControlCharacter(LoadXmlText(text).errors);
        const int got = c ? *c : -1;
        if (got != t + 1) {
          named[static_cast<std::size_t>(t)] = got;
          return;
        }
      }
      named[static_cast<std::size_t>(t)] = t + 1;
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(named[static_cast<std::size_t>(t)], t + 1);
}

}  // namespace
}  // namespace qv
