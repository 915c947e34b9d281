// Which software interrupt the drivers share.
//
// The service vector is DEFAULT_SERVICE_VECTOR unless the environment holds
// the entry "KVR DS=<value>" and the value begins with a hexadecimal number.
//
// The lookup takes the first entry, in the environment's own order, whose
// first six characters are exactly "KVR DS" (case and the single space
// matter) and whose seventh is "=".  The value is everything after that "=".
//
// The value is read as scanf's "%x" reads into a 16-bit integer:
//   - leading white space (TAB, LF, VT, FF, CR, space; nothing else) is
//     skipped and does not count toward VECTOR_TEXT_LIMIT;
//   - at most VECTOR_TEXT_LIMIT characters are then read: one optional sign,
//     an optional "0x" or "0X" after a "0", then hexadecimal digits of
//     either case, up to the first character that is none;
//   - a value past 32 bits stops at the digit that overflows and reads as
//     0x7FFFFFFF, or 0x80000000 after a "-"; otherwise a "-" negates it
//     modulo 2^32;
//   - the number is the low 16 bits of that.  There is no range check.
// A value with no digit where one must stand (empty, only white space, a
// lone sign, a sign followed by anything but "0" or a digit) holds no number,
// and the default stands.  A lone "0x" is the number 0.
#ifndef CENSUS_SERVICE_VECTOR_H
#define CENSUS_SERVICE_VECTOR_H

#include <stdint.h>

#include "census/text.h"

namespace census {

constexpr uint16_t DEFAULT_SERVICE_VECTOR = 0x66;
constexpr char VECTOR_ENV_NAME[] = "KVR DS";
constexpr uint16_t VECTOR_ENV_NAME_LENGTH = sizeof(VECTOR_ENV_NAME) - 1;
constexpr uint16_t VECTOR_TEXT_LIMIT = 32767;

struct ParsedVector {
  bool has_number;
  uint16_t number;
};

// Reads a value text; see above.
template <typename Text>
ParsedVector parse_vector_value(Text value);

// True when `entry` is "KVR DS=..."; it is then left at the value.
template <typename Text>
bool match_vector_entry(Text& entry);

// The service vector number from `environment`, which offers
//   bool find_entry(bool (&match)(Text&), Text& value) const
// returning the first entry, in its order, that `match` accepts, with `value`
// the cursor as `match` left it.
template <typename Environment>
uint16_t select_service_vector(const Environment& environment);

// --- Details -------------------------------------------------------------

namespace detail {

constexpr bool is_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The digit's value, or 16 for a character that is no hexadecimal digit.
// Setting bit 5 folds "A".."F" onto "a".."f" and no other byte onto them.
constexpr uint8_t hex_digit(uint8_t c) {
  return static_cast<uint8_t>(c - '0') <= 9                    ? static_cast<uint8_t>(c - '0')
         : static_cast<uint8_t>((c | 0x20) - 'a') <= 'f' - 'a' ? static_cast<uint8_t>((c | 0x20) - 'a' + 10)
                                                               : 16;
}

constexpr bool is_prefix_x(uint8_t c) { return (c | 0x20) == 'x'; }

constexpr ParsedVector no_number() { return ParsedVector{false, 0}; }
constexpr ParsedVector number_from(uint32_t result) {
  return ParsedVector{true, static_cast<uint16_t>(result)};
}

}  // namespace detail

template <typename Text>
ParsedVector parse_vector_value(Text value) {
  while (detail::is_space(value.peek())) value.advance();

  LimitedText<Text> text(value, VECTOR_TEXT_LIMIT);
  uint8_t c = text.peek();
  const bool negative = c == '-';
  if (negative || c == '+') {
    text.advance();
    c = text.peek();
  }
  if (c == '0') {
    text.advance();
    if (detail::is_prefix_x(text.peek())) text.advance();
  } else if (detail::hex_digit(c) > 15) {
    return detail::no_number();
  }

  uint32_t magnitude = 0;
  for (uint8_t digit; (digit = detail::hex_digit(text.peek())) <= 15; text.advance()) {
    if (magnitude > 0x0FFFFFFFu) return detail::number_from(negative ? 0x80000000u : 0x7FFFFFFFu);
    magnitude = magnitude * 16 + digit;
  }
  return detail::number_from(negative ? 0u - magnitude : magnitude);
}

template <typename Text>
bool match_vector_entry(Text& entry) {
  for (uint16_t i = 0; i < VECTOR_ENV_NAME_LENGTH; ++i, entry.advance()) {
    if (entry.peek() != static_cast<uint8_t>(VECTOR_ENV_NAME[i])) return false;
  }
  if (entry.peek() != '=') return false;
  entry.advance();
  return true;
}

template <typename Environment>
uint16_t select_service_vector(const Environment& environment) {
  typename Environment::Text value;
  if (!environment.find_entry(match_vector_entry<typename Environment::Text>, value)) {
    return DEFAULT_SERVICE_VECTOR;
  }
  const ParsedVector parsed = parse_vector_value(value);
  return parsed.has_number ? parsed.number : DEFAULT_SERVICE_VECTOR;
}

}  // namespace census

#endif
