// The host's side of the resource provider: registering picture hrefs and
// stream records under resource ids.
#pragma once

#include <cstdint>
#include <string>

namespace Orbilan {
namespace Npapi {

class LumeraStreamOperator;

class GlobalWebSRCRetriever {
 public:
  // Files a record made by the caller under its request id; takes it.
  virtual void pushNSO(LumeraStreamOperator* record) = 0;
  virtual void pushImage(uint32_t id, const std::string& href) = 0;
  // The id of the href, registering it on first use.
  virtual uint32_t pushImageGetId(const std::string& href) = 0;
  // The first registered record of the href, still registered; or null.
  virtual LumeraStreamOperator* popNSO(const std::string& href) = 0;

 protected:
  ~GlobalWebSRCRetriever() = default;
};

}  // namespace Npapi
}  // namespace Orbilan
