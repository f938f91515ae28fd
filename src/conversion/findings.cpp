// The checks that both readings make of the values they give the control
// file.
#include "conversion/findings.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "conversion/finding_text.h"
#include "text/vector_instructions.h"

namespace tarvolin {

namespace {

// Checks the division text and origin of a group line and sends what it finds to the sink in
// FindingsAt. checkDivisionAndOrigin is the entry: it reports a division text that is too long,
// then checks the part that is kept, then the origin. The checks build their texts and pass them
// on through reportAt, and checkHostCut serves both values. Nothing is stored here, and one line
// can give several findings.
void checkDivisionText(const FindingsAt& place, std::string_view division) {
  const Words words = firstWords(division, DivisionWords - 1);
  if (words.count == 0) {
    reportAt(place, FindingKind::DivisionText,
           "division text is empty: the host expects an access class, a display file and a "
           "description there, such as 'Normal . Hobbies'");
  } else if (words.count < DivisionWords) {
    reportAt(place, FindingKind::DivisionText,
           "division text " + quoted(division) + " has fewer than three words: the host takes " +
               quoted(words.word[0]) +
               " as the access class; write an access class, a display file and a "
               "description, such as " +
               quoted("Normal . " + std::string(division)));
  } else if (!isAccessClass(words.word[0])) {
    reportAt(place, FindingKind::DivisionText,
           "division text begins with " + quoted(words.word[0]) +
               ", which is not one of the host's access classes: the host takes it as the "
               "access class and " +
               quoted(words.word[1]) + " as the display file; begin it with one, such as " +
               quoted("Normal . " + std::string(division)));
  }
  // Only a NUL byte ends the division line for the host.
  checkHostCut(place, division, "division text", std::string_view("\0", 1));
}

void checkOrigin(const FindingsAt& place, std::string_view origin) {
  // An origin that says nothing gives its areas no Origin line: the host
  // takes its own name and addresses.
  if (originSaysNothing(origin)) return;
  const Words addresses = firstWords(origin, 2);
  if (!isDotOrAddress(addresses.word[0]) || !isDotOrAddress(addresses.word[1])) {
    reportAt(place, FindingKind::OriginAddress,
           "origin does not begin with two addresses: the host takes " +
               quoted(addresses.word[0]) + " and " + quoted(addresses.word[1]) +
               " as network addresses; begin it with '. .' or two addresses zone:net/node");
  } else {
    if (originHasNoText(origin)) {
      reportAt(place, FindingKind::OriginText,
               "origin " + quoted(origin) + " gives addresses but no text: every message of its "
               "areas leaves with an empty origin text; give the ;Group line a text after the "
               "addresses");
    }
    for (int i = 0; i < 2; ++i) {
      const std::string_view address = addresses.word[i];
      if (!addressNumberTooLarge(address)) continue;
      reportAt(place, FindingKind::OriginAddress,
             "origin address " + quoted(address) + " holds a number over " +
                 std::to_string(MaxAddressNumber) +
                 ": the host takes it as a smaller one, the number less a multiple of " +
                 std::to_string(MaxAddressNumber + 1));
    }
  }
  checkHostCut(place, origin, "origin");
}

}  // namespace

void reportAt(const FindingsAt& place, FindingKind kind, const std::string& text) {
  // The Finding only views the file name and the text, so a sink that keeps either beyond the call
  // must copy it.
  place.sink(Finding{place.file, place.line, kind, text});
}

size_t hostCutAt(std::string_view value, std::string_view signs) {
#if defined(__SSE2__)
  // Sixteen characters at a time, for up to four signs: every area's tag,
  // description and path is looked at, most of them shorter than sixteen.
  if (!signs.empty() && signs.size() <= 4) {
    __m128i sign[4];
    for (size_t i = 0; i < 4; ++i) sign[i] = _mm_set1_epi8(signs[std::min(i, signs.size() - 1)]);
    const auto signsIn = [&sign](const char* sixteen) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen));
      const __m128i hit =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sign[0]), _mm_cmpeq_epi8(v, sign[1])),
                       _mm_or_si128(_mm_cmpeq_epi8(v, sign[2]), _mm_cmpeq_epi8(v, sign[3])));
      return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    size_t at = 0;
    for (; at + 16 <= value.size(); at += 16) {
      if (const unsigned found = signsIn(value.data() + at); found != 0) {
        return at + static_cast<size_t>(std::countr_zero(found));
      }
    }
    if (at == value.size()) return at;
    // The last sixteen characters of a longer value, those before `at`
    // looked at already; or the characters of a shorter one, copied in front
    // of a filler that is no sign (of five bytes, four signs leave one).
    if (at > 0) {
      const size_t from = value.size() - 16;
      const unsigned found = signsIn(value.data() + from) >> (at - from);
      return found != 0 ? at + static_cast<size_t>(std::countr_zero(found)) : value.size();
    }
    char filler = 1;
    const auto isSign = [&signs](char c) {
      return std::any_of(signs.begin(), signs.end(), [c](char s) { return s == c; });
    };
    while (isSign(filler)) ++filler;
    char last[16];
    std::memset(last, filler, sizeof last);
    std::memcpy(last, value.data(), value.size());
    const unsigned found = signsIn(last);
    return found != 0 ? static_cast<size_t>(std::countr_zero(found)) : value.size();
  }
#endif
  // A set of the signs, a bit for each byte, looked up once per character:
  // find_first_of would search the signs anew for every character.
  uint64_t isSign[4] = {};
  for (const char sign : signs) {
    const auto byte = static_cast<unsigned char>(sign);
    isSign[byte / 64] |= uint64_t{1} << (byte % 64);
  }
  size_t at = 0;
  for (; at < value.size(); ++at) {
    const auto byte = static_cast<unsigned char>(value[at]);
    if ((isSign[byte / 64] >> (byte % 64) & 1) != 0) break;
  }
  return at;
}

void checkHostCut(const FindingsAt& place, std::string_view value, std::string_view what,
                  std::string_view signs) {
  const size_t at = hostCutAt(value, signs);
  if (at == value.size()) return;
  reportAt(place, FindingKind::CutSign,
         std::string(what) + " holds " + quoted(value.substr(at, 1)) +
             ": the host cuts it there and keeps " + quoted(value.substr(0, at)));
}

std::string_view keptDivision(const GroupEntry& entry) {
  // The result is a view into the entry, which must outlive it; a shorter text comes back whole.
  return text(entry.division).substr(0, static_cast<size_t>(DivisionCapacity));
}

void checkDivisionAndOrigin(const FindingsAt& place, const GroupEntry& entry) {
  // This needs the length before the cut, as the text from keptDivision is never too long.
  if (length(entry.division) > DivisionCapacity) {
    reportAt(place, FindingKind::Cut, "division text is cut to " + bytes(DivisionCapacity));
  }
  checkDivisionText(place, keptDivision(entry));
  checkOrigin(place, text(entry.origin));
}

}  // namespace tarvolin
