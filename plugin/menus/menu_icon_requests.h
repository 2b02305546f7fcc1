// Menu icons as picture requests of the resource provider: an href already
// registered keeps its request, a new one gets a request with an id of the
// shared counter. The panels draw an icon by that request id.
#pragma once

#include <cstdint>
#include <string>

namespace Orbilan {
namespace Npapi {

class GlobalWebSRCRetriever;
class LumeraUtils;

class MenuIconRequests {
 public:
  // Either may be null: then no icon gets a request.
  MenuIconRequests(GlobalWebSRCRetriever* retriever, LumeraUtils* utils);

  // The request id of the picture at `href`; false without a provider.
  bool requestId(const std::string& href, uint32_t* id);
  // The same for a picture whose hover picture the panel finds at the id
  // one above: the registered pair is kept only when it is laid out so,
  // otherwise both get new requests with two consecutive ids.
  bool requestIdWithHover(const std::string& href, const std::string& hoverHref, uint32_t* id);

 private:
  void push(const std::string& href, uint32_t id);

  GlobalWebSRCRetriever* m_retriever;
  LumeraUtils* m_utils;
};

// The hover picture of an icon: its first ".png" becomes "_hover.png".
std::string hoverPictureHref(const std::string& href);

}  // namespace Npapi
}  // namespace Orbilan
