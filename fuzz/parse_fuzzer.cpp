// parse_vector_value on arbitrary bytes.
//
// The text is read through a cursor that aborts on any step past its end and
// records the farthest character looked at: the reading must stay inside the
// text and inside VECTOR_TEXT_LIMIT characters after the leading white
// space.  Where the text has the plain shape [white space][sign][0x]digits
// and the value fits 32 bits, the number must be what the C library's strtoul
// makes of it, reduced to 16 bits.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "census/service_vector.h"

namespace {

class CheckedText {
 public:
  CheckedText(const uint8_t* at, const uint8_t* end, const uint8_t** farthest)
      : at_(at), end_(end), farthest_(farthest) {}
  uint8_t peek() const {
    if (at_ == end_) return 0;
    if (at_ > *farthest_) *farthest_ = at_;
    return *at_;
  }
  void advance() {
    if (at_ == end_) abort();
    ++at_;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  const uint8_t** farthest_;
};

bool is_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_hex(uint8_t c) { return census::detail::hex_digit(c) <= 15; }

// The magnitude of [sign][0x]digits at `at`, if the text has that shape
// and it fits 32 bits.
bool plain_magnitude(const uint8_t* at, const uint8_t* end, bool* negative) {
  *negative = at != end && *at == '-';
  if (at != end && (*at == '-' || *at == '+')) ++at;
  if (end - at >= 3 && at[0] == '0' && (at[1] | 0x20) == 'x' && is_hex(at[2])) at += 2;
  if (at == end || !is_hex(*at)) return false;
  uint64_t magnitude = 0;
  for (; at != end && is_hex(*at); ++at) {
    magnitude = magnitude * 16 + census::detail::hex_digit(*at);
    if (magnitude > 0xFFFFFFFFu) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  const uint8_t* nul = data;
  while (nul != end && *nul != 0) ++nul;  // the texts end at a NUL

  const uint8_t* farthest = data;
  const census::ParsedVector parsed = census::parse_vector_value(CheckedText(data, nul, &farthest));

  const uint8_t* start = data;
  while (start != nul && is_space(*start)) ++start;
  if (farthest >= start + census::VECTOR_TEXT_LIMIT) abort();

  bool negative = false;
  if (nul - start <= census::VECTOR_TEXT_LIMIT && plain_magnitude(start, nul, &negative)) {
    const std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(nul - data));
    errno = 0;
    const unsigned long expected = strtoul(text.c_str(), nullptr, 16);
    if (!parsed.has_number || parsed.number != static_cast<uint16_t>(expected)) abort();
  }
  return 0;
}
