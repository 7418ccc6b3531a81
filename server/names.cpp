// Player names checked with ICU: normalization, general categories and the
// default-ignorable property decide; nothing here knows a script by name.
#include "server/names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace server {

namespace {

constexpr int MinNameLength = 3;
constexpr int MaxNameLength = 16;

NameCheck refused(const std::string& reason) {
  NameCheck c;
  c.reason = reason;
  return c;
}

// Why a code point may not stand in a name; null when it may.
const char* refusalOf(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
      return "a control character";
    case U_FORMAT_CHAR:
      return "an invisible format character (zero-width or bidi control)";
    case U_UNASSIGNED:  // non-characters too
      return "an unassigned code point";
    case U_PRIVATE_USE_CHAR:
      return "a private-use character";
    case U_SURROGATE:
      return "a surrogate";
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return "a line break";
    default:
      break;
  }
  // Fillers and variation selectors draw nothing, like the format characters.
  if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return "an invisible character";
  if (c != 0x20 && u_isUWhiteSpace(c)) return "white space other than a plain space";
  return nullptr;
}

}  // namespace

NameCheck checkPlayerName(const std::string& utf8) {
  // Refuse bytes that are not UTF-8 before ICU would replace them.
  for (std::size_t i = 0; i < utf8.size();) {
    UChar32 c = 0;
    std::int32_t at = static_cast<std::int32_t>(i);
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(utf8.data()), at, static_cast<std::int32_t>(utf8.size()), c);
    if (c < 0) return refused("the name is not valid UTF-8");
    i = static_cast<std::size_t>(at);
  }
  if (utf8.size() > 256) return refused("the name is longer than 16 characters");

  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (U_FAILURE(status)) return refused("names cannot be checked (ICU's normalization data is missing)");

  const icu::UnicodeString written = icu::UnicodeString::fromUTF8(utf8);
  const icu::UnicodeString name = nfc->normalize(written, status);
  if (U_FAILURE(status)) return refused("the name cannot be normalized");

  const std::int32_t length = name.countChar32();
  if (length < MinNameLength) return refused("the name is shorter than 3 characters");
  if (length > MaxNameLength) return refused("the name is longer than 16 characters");
  if (u_isUWhiteSpace(name.char32At(0)) || u_isUWhiteSpace(name.char32At(name.length() - 1)))
    return refused("the name starts or ends with a space");
  for (std::int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
    if (const char* why = refusalOf(name.char32At(i))) return refused(std::string("the name holds ") + why);
  }

  const icu::UnicodeString key = fold->normalize(name, status);
  if (U_FAILURE(status) || key.isEmpty()) return refused("the name cannot be normalized");
  NameCheck c;
  c.ok = true;
  name.toUTF8String(c.name);
  key.toUTF8String(c.key);
  return c;
}

}  // namespace server
