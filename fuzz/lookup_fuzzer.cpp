// The environment lookup over arbitrary lists of entries.
//
// Input: entries separated by NUL bytes.  The number chosen must be what the
// first entry that begins with exactly "KVR DS=" holds, or the default.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "census/service_vector.h"
#include "platform/host/environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> entries(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      entries.emplace_back();
    } else {
      entries.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<const char*> list;
  for (const std::string& entry : entries) list.push_back(entry.c_str());
  list.push_back(nullptr);

  uint16_t expected = census::DEFAULT_SERVICE_VECTOR;
  for (const std::string& entry : entries) {
    if (entry.compare(0, 7, "KVR DS=") == 0) {
      const census::ParsedVector parsed = census::parse_vector_value(census::CStringText(entry.c_str() + 7));
      if (parsed.has_number) expected = parsed.number;
      break;
    }
  }
  if (census::select_service_vector(platform::Environment(list.data())) != expected) abort();
  return 0;
}
