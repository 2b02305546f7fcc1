// Percent-coding of arbitrary bytes: encoding keeps only the unreserved
// set and three-byte escapes, and decoding undoes it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/lumera_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Orbilan::Npapi::UriEnDecode codec;
  const std::string decoded = codec.UriDecode(text);
  if (decoded.size() > text.size()) std::abort();
  const std::string encoded = codec.UriEncode(text);
  if (encoded.size() > text.size() * 3) std::abort();
  if (encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!'()*-._~%") !=
      std::string::npos) {
    std::abort();
  }
  if (codec.UriDecode(encoded) != text) std::abort();
  return 0;
}
