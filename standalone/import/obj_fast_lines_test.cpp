// The one-scan pieces of the OBJ reader against plain references: the eight-byte digit run
// against a character loop for every byte that borders the digits, the plain number
// against the general reader's parser, bit for bit, and the eight-byte word count against a
// character loop.
#include "standalone/import/obj_fast_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace standalone {
namespace {

struct NumberError {
  template <typename... T>
  explicit NumberError(T&&...) {}
};

int DigitsOneByOne(const char* at, std::uint64_t* value) {
  int n = 0;
  *value = 0;
  while (n < 8 && at[n] >= '0' && at[n] <= '9') *value = *value * 10 + static_cast<std::uint64_t>(at[n++] - '0');
  return n;
}

// Runs of 0 to 8 digits ended by each byte value (those next to '0' and '9', the ones whose
// sums carry, NUL, high bytes), with garbage after the end.
TEST(ObjFastLines, DigitRunsMatchACharacterLoop) {
  std::mt19937 random(9);
  for (int length = 0; length <= 8; ++length) {
    for (int end = 0; end < 256; ++end) {
      if (end >= '0' && end <= '9') continue;
      char text[16];
      for (char& c : text) c = static_cast<char>(random());
      for (int i = 0; i < length; ++i) text[i] = static_cast<char>('0' + random() % 10);
      if (length < 8) text[length] = static_cast<char>(end);
      std::uint64_t fast = 0, slow = 0;
      const int n = obj_fast::LeadingDigits(text, &fast);
      ASSERT_EQ(n, DigitsOneByOne(text, &slow)) << "length " << length << " end " << end;
      ASSERT_EQ(fast, slow) << "length " << length << " end " << end;
    }
  }
}

// Numbers in the plain form convert as the general reader's parser converts them; the forms
// the plain reading leaves (exponents, commas, no digit first, too many digits) answer null.
TEST(ObjFastLines, PlainNumbersConvertAsTheGeneralParser) {
  std::vector<std::string> tokens = {"0",          "-0",         "+0.5",     "1",           "-2.5",
                                     "0.00249896", "12345678",   "123456789", "0.1234567890123456789",
                                     "999999999999999999",      "3.14159265358979", "-0.000000000000001",
                                     "7.", "1e3", "1,5", ".5", "1234567890123456789", "-", "+", "1x"};
  std::mt19937 random(4);
  for (int i = 0; i < 2000; ++i) {
    std::string t = (random() % 3 == 0) ? "-" : "";
    t += std::to_string(random() % (i % 2 ? 1000u : 100000000u));
    if (random() % 4) {
      t += ".";
      for (unsigned d = 0, n = 1 + random() % 18; d < n; ++d) t += static_cast<char>('0' + random() % 10);
    }
    tokens.push_back(t);
  }
  for (const std::string& token : tokens) {
    const std::string text = token + " \n" + std::string(obj_fast::kReadAhead, '\0');
    float fast = 0;
    const char* after = obj_fast::PlainNumber(text.c_str(), &fast);
    const bool plain = token.find_first_of("e,x") == std::string::npos && token != "-" && token != "+" &&
                       token[0] != '.' && token.back() != '.' && token != "1234567890123456789";
    ASSERT_EQ(after != nullptr, plain) << token;
    if (!after) continue;
    EXPECT_EQ(after, text.c_str() + token.size()) << token;
    float general = 0;
    Assimp::fast_atoreal_move<float, NumberError>(text.c_str(), general);
    std::uint32_t a, b;
    std::memcpy(&a, &fast, 4);
    std::memcpy(&b, &general, 4);
    EXPECT_EQ(a, b) << token;
  }
}

std::size_t WordsOneByOne(const char* at, const char* stop) {
  std::size_t words = 0;
  for (bool inWord = false; at < stop; ++at) {
    const bool blank = *at == ' ' || *at == '\t';
    words += !blank && !inWord;
    inWord = !blank;
  }
  return words;
}

// Lines of 0 to 40 bytes of blanks, tabs, carriage returns, digits, slashes and bytes that
// differ from a blank or a tab by one bit (0x21, 0x28, 0x08, 0xA0...), with garbage after
// the end (a blank or a word there must not count).
TEST(ObjFastLines, WordCountsMatchACharacterLoop) {
  const char alphabet[] = {' ', ' ', '\t', '\r', '1', '/', 'f', '\x21', '\x28', '\x08', '\x0B', '\xA0', '\x89', '\0'};
  std::mt19937 random(21);
  for (int i = 0; i < 20000; ++i) {
    const std::size_t length = random() % 41;
    char text[48 + 8];
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    const std::size_t from = random() % 4;
    const char* stop = text + from + std::min<std::size_t>(length, 48 - from);
    ASSERT_EQ(obj_fast::CountWords(text + from, stop), WordsOneByOne(text + from, stop))
        << std::string(text + from, static_cast<std::size_t>(stop - (text + from)));
  }
}

// Face lines of 0 to 60 bytes (so that their '\n' falls in every place of a 16-byte load),
// ending in '\n' or "\r\n", with garbage and more '\n's after: the line's end and its corners
// as a character loop finds them (a '\r' before the '\n' is no part of the line).
TEST(ObjFastLines, FaceLineEndsAndCornersMatchACharacterLoop) {
  const char alphabet[] = {' ', ' ', '\t', '\r', '1', '2', '/', '\x0B', '\x89', '\x8A', '\x0A' + 0x10};
  std::mt19937 random(33);
  for (int i = 0; i < 20000; ++i) {
    const std::size_t length = random() % 61;
    std::string line;
    for (std::size_t k = 0; k < length; ++k) line += alphabet[random() % sizeof alphabet];
    const bool crlf = random() % 3 == 0;
    std::string text = line + (crlf ? "\r\n" : "\n");
    for (int k = 0; k < 20; ++k) text += random() % 4 == 0 ? '\n' : alphabet[random() % sizeof alphabet];
    const char* at = text.c_str();
    const char* nl = at + text.find('\n');
    const char* stop = nl > at && nl[-1] == '\r' ? nl - 1 : nl;
    std::size_t words = 99;
    ASSERT_EQ(obj_fast::FaceLineEnd(at, &words), nl) << line;
    ASSERT_EQ(words, WordsOneByOne(at, stop)) << line;
    ASSERT_EQ(obj_fast::LineEnd(at), nl) << line;
  }
}

}  // namespace
}  // namespace standalone
