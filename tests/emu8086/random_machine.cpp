#include "tests/emu8086/random_machine.h"

#include "tests/emu8086/comparison.h"

#include <random>
#include <set>
#include <vector>

#include "census/driver_chain.h"
#include "census/service_vector.h"
#include "platform/environment_block.h"
#include "tests/census/service_vector_cases.h"
#include "tools/image/image_builder.h"

namespace emu8086 {

namespace {

using census::FarPtr;
using census::make_far_ptr;

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(engine_() % bound); }
  bool chance(uint32_t percent) { return below(100) < percent; }
  uint16_t word() { return static_cast<uint16_t>(engine_()); }
  uint8_t byte() { return static_cast<uint8_t>(engine_()); }
  template <typename T>
  const T& pick(const std::vector<T>& from) { return from[below(static_cast<uint32_t>(from.size()))]; }

 private:
  std::mt19937_64 engine_;
};

std::string random_digits(Random& random, uint32_t count) {
  static const char digits[] = "0123456789ABCDEFabcdef";
  std::string out;
  for (uint32_t i = 0; i < count; ++i) out += digits[random.below(sizeof digits - 1)];
  return out;
}

std::string random_value(Random& random) {
  static const std::vector<std::string> usual = {"66", "67", "FF", "100", "2000", "-1", "4066", "3FFF", "0", "8000"};
  if (random.chance(25)) return random.pick(usual);
  static const std::vector<std::string> spaces = {"", "", "", " ", "\t", "  ", "\r\n"};
  static const std::vector<std::string> signs = {"", "", "", "+", "-", "--", "+-"};
  static const std::vector<std::string> prefixes = {"", "", "0x", "0X", "x", "00x"};
  static const std::vector<std::string> tails = {"", "", "", " ", "Z", "=1", "g", "\xA0", " 5"};
  return random.pick(spaces) + random.pick(signs) + random.pick(prefixes) + random_digits(random, random.below(12)) +
         random.pick(tails);
}

std::vector<std::string> random_entries(Random& random) {
  static const std::vector<std::string> others = {"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM", "A=1",
                                                  "KVR DSX=5", "kvr ds=4", "KVR DS", "KVR D=3", "KVR  DS=2"};
  std::vector<std::string> entries;
  const uint32_t count = random.below(4);
  for (uint32_t i = 0; i < count; ++i) entries.push_back(random.pick(others));
  if (random.chance(70)) {
    entries.insert(entries.begin() + random.below(count + 1), "KVR DS=" + random_value(random));
  }
  if (random.chance(10)) entries.push_back("KVR DS=" + random_value(random));
  return entries;
}

// Entries up to near the segment's end, then "KVR DS=" and a value that may
// run up to offset FFFFh with no terminator.
EnvironmentBlock block_at_the_segment_end(Random& random, std::string& about) {
  std::string bytes;
  while (bytes.size() < 0xFF00) bytes += std::string("PATH=C:\\DOS") + '\0';
  bytes.resize(0xFF00 + random.below(0xF8));
  bytes.back() = '\0';
  const std::string value = random_value(random) + random_digits(random, random.below(300));
  bytes += "KVR DS=" + value;
  bytes += std::string(2, '\0');
  if (bytes.size() > SEGMENT_SIZE) bytes.resize(SEGMENT_SIZE);
  about += " a block filled to " + std::to_string(bytes.size() - value.size() - 9) + " bytes, then " +
           census_cases::quoted("KVR DS=" + value) + " (cut at 64 KiB)";
  return EnvironmentBlock::from_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The bytes of memory already spoken for, by linear address (mod 1 MiB).
class Reservations {
 public:
  static uint32_t linear(FarPtr at) { return census::linear_address(at) % MEGABYTE; }

  bool free(FarPtr at, uint16_t from, uint16_t to) const {
    for (uint16_t k = from; k < to; ++k) {
      const uint32_t address = linear(census::plus(at, k));
      if (address < 0x400 || address >= HARNESS_AREA || taken_.count(address)) return false;
    }
    return true;
  }
  void take(FarPtr at, uint16_t from, uint16_t to) {
    for (uint16_t k = from; k < to; ++k) taken_.insert(linear(census::plus(at, k)));
  }

 private:
  std::set<uint32_t> taken_;
};

FarPtr random_place(Random& random) {
  const uint16_t offset = random.chance(25) ? static_cast<uint16_t>(0xFFE0 + random.below(32)) : random.word();
  return make_far_ptr(random.word(), offset);
}

std::string text(FarPtr at) {
  char out[16];
  snprintf(out, sizeof out, "%04X:%04X", at.segment, at.offset);
  return out;
}

uint32_t random_length(Random& random) {
  const uint32_t roll = random.below(100);
  if (roll < 60) return random.below(9);
  if (roll < 92) return 9 + random.below(32);
  return 41 + random.below(260);
}

}  // namespace

uint64_t machine_seed(uint64_t base, uint64_t index) {
  uint64_t z = base + 0x9E3779B97F4A7C15ull * (index + 1);  // splitmix64
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

RandomMachine random_machine(uint64_t seed) {
  Random random(seed);
  RandomMachine out;
  std::string& about = out.description;

  const std::vector<std::string> entries = random_entries(random);
  const uint32_t block_kind = random.below(100);
  out.setup.junk_seed = seed;
  if (block_kind < 1) {
    about += "environment:";
    out.setup.environment = block_at_the_segment_end(random, about);
  } else if (block_kind < 6) {
    about += "no environment block";
    out.setup.environment = EnvironmentBlock::none();
  } else {
    about += "environment:";
    for (const std::string& entry : entries) about += " " + census_cases::quoted(entry);
    out.setup.environment = EnvironmentBlock::from_entries(entries);
  }

  uint16_t number = vector_selected_by(out.setup.environment);
  if (random.chance(5)) number = random.word();  // a chain the census does not walk
  const FarPtr entry = census::vector_entry_address(number);
  Reservations reserved;
  reserved.take(entry, 0, 4);

  std::vector<FarPtr> handlers;
  const uint32_t length = random_length(random);
  for (uint32_t tries = 0; handlers.size() < length && tries < length * 20; ++tries) {
    const FarPtr place = random_place(random);
    if (!reserved.free(place, census::LINK_OFFSET, census::HEADER_LENGTH)) continue;
    reserved.take(place, census::LINK_OFFSET, census::HEADER_LENGTH);
    handlers.push_back(place);
  }
  std::vector<uint8_t> units;
  const bool all_full = random.chance(10);
  for (size_t i = 0; i < handlers.size(); ++i) units.push_back(all_full ? 255 : random.byte());

  FarPtr end = random_place(random);
  std::string ending = "a link to " + text(end);
  const uint32_t kind = random.below(100);
  if (kind < 10) {
    end = make_far_ptr(0, 0);
    ending = "a link to 0000:0000";
  } else if (kind < 55 && !handlers.empty()) {
    const uint32_t back = random.below(static_cast<uint32_t>(handlers.size()));
    end = handlers[back];
    ending = "a loop back to handler " + std::to_string(back);
  } else if (kind < 62 && !handlers.empty()) {
    const uint32_t back = random.below(static_cast<uint32_t>(handlers.size()));
    const FarPtr target = handlers[back];
    if (target.offset >= 16 && target.segment < 0xFFFF) {
      end = make_far_ptr(static_cast<uint16_t>(target.segment + 1), static_cast<uint16_t>(target.offset - 16));
      ending = "a loop through an alias of handler " + std::to_string(back);
    }
  }
  census_image::ImageBuilder image;
  image.put_chain(number, handlers, units, end);
  if (random.chance(15) && !handlers.empty()) {
    const uint32_t spoiled = random.below(static_cast<uint32_t>(handlers.size()));
    const uint16_t at = static_cast<uint16_t>(census::SIGNATURE_OFFSET + random.below(census::SIGNATURE_LENGTH));
    const uint8_t byte = random.chance(30) ? 0 : random.byte();
    image.put_byte(census::plus(handlers[spoiled], at), byte);
    ending += ", signature byte " + std::to_string(at) + " of handler " + std::to_string(spoiled) + " set to " +
              std::to_string(byte);
  }
  out.setup.memory = image.bytes();

  char head[64];
  snprintf(head, sizeof head, "; vector %04Xh; %zu handlers:", number, handlers.size());
  about += head;
  for (size_t i = 0; i < handlers.size() && i < 12; ++i) about += " " + text(handlers[i]) + "/" + std::to_string(units[i]);
  if (handlers.size() > 12) about += " ...";
  about += "; ending in " + ending;
  return out;
}

}  // namespace emu8086
