/*
 * Gives a menu picture its request id by looking up the href in the retriever and registering a
 * new stream operator when none fits. Callers must check the result: with either pointer null, the
 * id is left unset.
 */
#include "menu_icon_requests.h"

#include "web/global_web_src_retriever.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"

namespace Orbilan {
namespace Npapi {

MenuIconRequests::MenuIconRequests(GlobalWebSRCRetriever* retriever, LumeraUtils* utils)
    : m_retriever(retriever), m_utils(utils) {}

bool MenuIconRequests::requestId(const std::string& href, uint32_t* id) {
  if (!m_retriever || !m_utils) return false;
  if (LumeraStreamOperator* known = m_retriever->popNSO(href)) {
    *id = known->m_requestId;
    return true;
  }
  *id = m_utils->generateUID();
  push(href, *id);
  return true;
}

bool MenuIconRequests::requestIdWithHover(const std::string& href, const std::string& hoverHref,
                                          uint32_t* id) {
  if (!m_retriever || !m_utils) return false;
  LumeraStreamOperator* known = m_retriever->popNSO(href);
  LumeraStreamOperator* knownHover = known ? m_retriever->popNSO(hoverHref) : nullptr;
  // Ids 7 and 8 are kept; 7 and 12 are not, and both pictures are registered again under a fresh
  // pair such as 20 and 21. A known hover implies a known picture, so both pointers can be read
  // here.
  if (knownHover && knownHover->m_requestId == known->m_requestId + 1) {
    *id = known->m_requestId;
    return true;
  }
  *id = m_utils->generateUIDs(2);
  push(href, *id);
  push(hoverHref, *id + 1);
  return true;
}

void MenuIconRequests::push(const std::string& href, uint32_t id) {
  m_retriever->pushNSO(new LumeraStreamOperator(href.c_str(), id, true, false, false, id,
                                                LUMERA_DATA_PICTURE));
}

std::string hoverPictureHref(const std::string& href) {
  std::string hover = href;
  size_t at = hover.find(".png");
  // "amazon.png" becomes "amazon_hover.png"; an href without ".png" comes back unchanged.
  if (at != std::string::npos) hover.replace(at, 4, "_hover.png");
  return hover;
}

}  // namespace Npapi
}  // namespace Orbilan
