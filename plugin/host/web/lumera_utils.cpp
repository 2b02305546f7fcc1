/*
 * Converts text to and from percent-coding, draws id numbers from a counter guarded by a mutex,
 * and splits text into tokens that can be searched as name=value pairs. The coding and token parts
 * hold no shared state.
 */
#include "web/lumera_utils.h"

namespace Orbilan {
namespace Npapi {

namespace {

const char kHex[] = "0123456789ABCDEF";

unsigned char hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Valid digits give 0 to 15, so 255 can mark any other character.
  return 255;
}

// The bytes encodeURIComponent leaves as they are.
bool isKept(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '\'': case '(': case ')': case '*': case '-': case '.': case '_': case '~':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string UriEnDecode::UriDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  // An escape needs two characters after the "%", so the last two bytes are copied unchanged below
  // the loop unless an escape consumed them. "a%20b" becomes "a b", while "100%" and "%zz" stay as
  // they are. A "+" is not turned into a space.
  while (i + 2 < text.size()) {
    unsigned char hi = hexValue(static_cast<unsigned char>(text[i + 1]));
    unsigned char lo = hexValue(static_cast<unsigned char>(text[i + 2]));
    if (text[i] == '%' && hi < 255 && lo < 255) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 3;
    } else {
      out.push_back(text[i]);
      ++i;
    }
  }
  out.append(text, i, std::string::npos);
  return out;
}

std::string UriEnDecode::UriEncode(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127: 0xE9 becomes "%E9".
  for (unsigned char c : text) {
    if (isKept(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

LumeraUtils::LumeraUtils() { pthread_mutex_init(&m_mutex, nullptr); }

LumeraUtils::~LumeraUtils() { pthread_mutex_destroy(&m_mutex); }

uint32_t LumeraUtils::generateUID() { return generateUIDs(1); }

// With the counter at 5, a count of 3 returns 5 and reserves 5, 6 and 7; the next caller gets 8.
uint32_t LumeraUtils::generateUIDs(uint32_t count) {
  pthread_mutex_lock(&m_mutex);
  uint32_t first = m_counter;
  m_counter += count;
  pthread_mutex_unlock(&m_mutex);
  return first;
}

// Runs of delimiters give no empty tokens: "a=1&&b=2" split at "&" yields "a=1" and "b=2".
CStrTok::CStrTok(const std::string& text, const std::string& delimiters) {
  size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    size_t end = text.find_first_of(delimiters, start);
    m_tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = text.find_first_not_of(delimiters, end);
  }
}

std::string CStrTok::getParamValue(const std::string& name) const {
  // The "=" belongs to the prefix, so "t" does not match "type=x". The first match wins, and a
  // missing name looks the same as an empty value.
  const std::string prefix = name + "=";
  for (const std::string& token : m_tokens) {
    if (token.compare(0, prefix.size(), prefix) == 0) return token.substr(prefix.size());
  }
  return std::string();
}

}  // namespace Npapi
}  // namespace Orbilan
