// Builds memory images of a real-mode machine (byte i at linear address i)
// holding a vector table and driver headers, for the tests, the benchmarks
// and the demo.  Writes follow the same addressing as the reads: offsets
// wrap inside their segment, and linear addresses past the image's end land
// at (address mod 1 MiB).
#ifndef CENSUS_TOOLS_IMAGE_IMAGE_BUILDER_H
#define CENSUS_TOOLS_IMAGE_IMAGE_BUILDER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "census/driver_chain.h"
#include "census/far_ptr.h"
#include "platform/host/real_mode_memory.h"

namespace census_image {

using census::FarPtr;

// The layout of the machine as the builder writes it, stated here and not
// taken from the core, so that a core that read another place fails the
// tests built with it.
constexpr size_t MEGABYTE = 0x100000;
constexpr uint16_t HEADER_LINK = 5;        // far pointer: offset word, then segment word
constexpr uint16_t HEADER_UNIT_COUNT = 13; // one unsigned byte
constexpr uint16_t HEADER_SIGNATURE = 14;  // SIGNATURE_LENGTH bytes
constexpr uint16_t SIGNATURE_LENGTH = 10;
constexpr char SIGNATURE[SIGNATURE_LENGTH + 1] = "KVR DRIVER";
constexpr uint16_t HEADER_SIZE = HEADER_SIGNATURE + SIGNATURE_LENGTH;
static_assert(sizeof(census::DriverHeader::signature) == SIGNATURE_LENGTH, "the record's signature is the header's");

// The record of a header's three fields: `units` and `link`, and the ten
// signature bytes of `signature`, NUL-padded when it is shorter; the
// signature may be spoiled on purpose.
inline census::DriverHeader driver_header(uint8_t units, FarPtr link, const std::string& signature = SIGNATURE) {
  census::DriverHeader header{link, units, {}};
  for (size_t i = 0; i < SIGNATURE_LENGTH && i < signature.size(); ++i) {
    header.signature[i] = static_cast<uint8_t>(signature[i]);
  }
  return header;
}

// Where the vector table holds the far pointer of interrupt `number`: four
// bytes per number from 0000:0000, the 16-bit offset wrapping, and from
// offset 8000h on in segment FFFFh (the entry arithmetic is 16-bit and
// signed: 2000h's entry is FFFF:8000, 1 MiB + 7FF0h).
inline FarPtr vector_entry(uint16_t number) {
  const uint16_t offset = static_cast<uint16_t>(number * 4u);
  return census::make_far_ptr(offset >= 0x8000 ? 0xFFFF : 0x0000, offset);
}

class ImageBuilder {
 public:
  explicit ImageBuilder(size_t size = MEGABYTE, uint8_t fill = 0) : image_(size, fill) {}

  ImageBuilder& put_byte(FarPtr at, uint8_t value) {
    const uint32_t linear = uint32_t{at.segment} * 16 + at.offset;
    image_[linear < image_.size() ? linear : linear % MEGABYTE] = value;
    return *this;
  }

  ImageBuilder& put_bytes(FarPtr at, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      put_byte(census::plus(at, static_cast<uint16_t>(i)), static_cast<uint8_t>(bytes[i]));
    }
    return *this;
  }

  ImageBuilder& put_word(FarPtr at, uint16_t value) {
    put_byte(at, static_cast<uint8_t>(value));
    return put_byte(census::plus(at, 1), static_cast<uint8_t>(value >> 8));
  }

  ImageBuilder& put_far_ptr(FarPtr at, FarPtr value) {
    put_word(at, value.offset);
    return put_word(census::plus(at, 2), value.segment);
  }

  ImageBuilder& set_vector(uint16_t number, FarPtr handler) { return put_far_ptr(vector_entry(number), handler); }

  // A driver header at `handler`, its three fields at the places above,
  // each wrapping inside the handler's segment.
  ImageBuilder& put_header(FarPtr handler, const census::DriverHeader& header) {
    put_far_ptr(census::plus(handler, HEADER_LINK), header.link);
    put_byte(census::plus(handler, HEADER_UNIT_COUNT), header.unit_count);
    for (uint16_t i = 0; i < SIGNATURE_LENGTH; ++i) {
      put_byte(census::plus(handler, static_cast<uint16_t>(HEADER_SIGNATURE + i)), header.signature[i]);
    }
    return *this;
  }

  ImageBuilder& put_header(FarPtr handler, uint8_t units, FarPtr link, const std::string& signature = SIGNATURE) {
    return put_header(handler, driver_header(units, link, signature));
  }

  // Headers at `handlers` in chain order, hooked on `number`; the last links
  // to `end`.
  ImageBuilder& put_chain(uint16_t number, const std::vector<FarPtr>& handlers,
                          const std::vector<uint8_t>& units, FarPtr end) {
    set_vector(number, handlers.empty() ? end : handlers.front());
    for (size_t i = 0; i < handlers.size(); ++i) {
      put_header(handlers[i], units[i], i + 1 < handlers.size() ? handlers[i + 1] : end);
    }
    return *this;
  }

  const std::vector<uint8_t>& bytes() const { return image_; }

 private:
  std::vector<uint8_t> image_;
};

// The address space the host census would make of an image.  Given
// `holes` (linear first..last each, ascending, apart), it lacks them as a
// dump with holes does: its memory reads them as 0 and notes the first it
// is asked for.
class AddressSpace {
 public:
  explicit AddressSpace(const std::vector<uint8_t>& image, const std::vector<platform::LinearRange>& holes = {})
      : space_(platform::RealModeMemory::ADDRESS_SPACE), holed_(!holes.empty()) {
    platform::lay_out_address_space(image.data(), image.size(), space_.data());
    held_.reserve(holes.size() + 1);  // never a null list, even where nothing is held
    uint32_t held_from = 0;
    for (const platform::LinearRange& hole : holes) {
      if (hole.first > held_from) held_.push_back(platform::LinearRange{held_from, hole.first - 1});
      held_from = hole.last + 1;
    }
    if (holed_ && held_from < platform::RealModeMemory::ADDRESS_SPACE) {
      held_.push_back(platform::LinearRange{held_from, platform::RealModeMemory::ADDRESS_SPACE - 1});
    }
  }
  platform::RealModeMemory memory() const {
    if (!holed_) return platform::RealModeMemory(space_.data());
    return platform::RealModeMemory(space_.data(), held_.data(), held_.size(), &record_);
  }

 private:
  std::vector<uint8_t> space_;
  bool holed_;
  std::vector<platform::LinearRange> held_;
  mutable platform::ReadRecord record_;
};

// `count` handlers packed 24 bytes apart from linear `first`, each addressed
// with the smallest offset, so that segments vary along the chain.
inline std::vector<FarPtr> packed_handlers(size_t count, uint32_t first = 0x600) {
  std::vector<FarPtr> handlers;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t linear = first + static_cast<uint32_t>(i) * 24;
    handlers.push_back(census::make_far_ptr(static_cast<uint16_t>(linear >> 4),
                                            static_cast<uint16_t>(linear & 15)));
  }
  return handlers;
}

}  // namespace census_image

#endif
