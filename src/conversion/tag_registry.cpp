// A table of tag hashes with open addressing.
#include "conversion/tag_registry.h"

#include "text/text_view.h"

namespace tarvolin {

namespace {

constexpr size_t FirstSize = 1024;

// FNV-1a over the tag with capitals ignored, then the finalizer of
// SplitMix64, so that every bit of the hash depends on every byte and the
// low bits can index the table.
uint64_t hashOf(std::string_view tag) {
  uint64_t h = 0xcbf29ce484222325u;
  for (const char c : tag) {
    h ^= static_cast<unsigned char>(lowerCase(c));
    h *= 0x100000001b3u;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9u;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebu;
  h ^= h >> 31;
  return h;
}

// The slot that holds `hash`, or the free slot where it belongs.
TagRegistry::Slot& slotFor(std::vector<TagRegistry::Slot>& slots, uint64_t hash) {
  const size_t mask = slots.size() - 1;
  size_t at = static_cast<size_t>(hash) & mask;
  while (slots[at].place != 0 && slots[at].hash != hash) at = (at + 1) & mask;
  return slots[at];
}

void grow(TagRegistry& registry) {
  std::vector<TagRegistry::Slot> bigger(registry.slots.empty() ? FirstSize
                                                               : registry.slots.size() * 2);
  for (const TagRegistry::Slot& slot : registry.slots) {
    if (slot.place != 0) slotFor(bigger, slot.hash) = slot;
  }
  registry.slots.swap(bigger);
}

}  // namespace

uint64_t noteTag(TagRegistry& registry, std::string_view tag, uint64_t place) {
  if ((registry.used + 1) * 2 > registry.slots.size()) grow(registry);
  const uint64_t hash = hashOf(tag);
  TagRegistry::Slot& slot = slotFor(registry.slots, hash);
  if (slot.place != 0) return slot.place;
  slot = {hash, place};
  registry.used += 1;
  return 0;
}

}  // namespace tarvolin
