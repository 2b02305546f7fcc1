// Served addresses and links from the input, a line each: their parameters,
// feed names, feed addresses and the windows a link may open.
#include <stdint.h>
#include <strings.h>

#include <cstdlib>
#include <string>

#include "web/lumera_web_data.h"

using Orbilan::Npapi::LumeraWebData;

namespace {

bool isWeb(const std::string& address) {
  return strncasecmp(address.c_str(), "http://", 7) == 0 ||
         strncasecmp(address.c_str(), "https://", 8) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string address = input.substr(0, newline);
  const std::string other = newline == std::string::npos ? std::string() : input.substr(newline + 1);

  std::string value;
  if (LumeraWebData::getURLParameter(address, other, value) &&
      address.find(value) == std::string::npos) {
    std::abort();  // a value is a piece of its address
  }
  const std::string name = LumeraWebData::feedName(address);
  if (LumeraWebData::isValidFeedName(name) &&
      name.find_first_of("/.%\\:?#") != std::string::npos) {
    std::abort();  // a feed name stays inside the feed folder
  }
  LumeraWebData web(nullptr, 0, address, nullptr, nullptr, nullptr, nullptr);
  if (!web.feedAddress().empty()) std::abort();  // no page folder, no feed

  for (const std::string& folder : {std::string("http://127.0.0.1:8000/site/"), other}) {
    const std::string opened = LumeraWebData::windowAddress(address, folder);
    if (!opened.empty() && !isWeb(opened)) std::abort();
  }
  return 0;
}
