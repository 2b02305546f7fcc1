// The wall's media source for a served web address: answers the gallery
// from its web data, keeps the gallery's selection and has the hosted
// player start, feed and close the selected item pushed for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "interfaces/MediaSource.h"
#include "model/LabelItem.h"

namespace Orbilan {
namespace Npapi {

struct FlashPlayerRequest;
class GlobalNSO;
class GlobalWebSRCRetriever;
class LumeraJSObject;
class LumeraStreamOperator;
class LumeraUtils;
class LumeraWebData;
class NpnBrowser;

class LumeraWebImageSource : public orbilan::gallery::MediaSource {
 public:
  LumeraWebImageSource(NpnBrowser* browser, uint32_t serveNumber, const std::string& servedAddress,
                       LumeraJSObject* page, GlobalNSO* registry, LumeraUtils* utilities,
                       GlobalWebSRCRetriever* pictures);
  // Browser thread. Closes the hosted instance still playing one of its
  // items and drops the player requests that have not run: both would
  // outlive the items.
  ~LumeraWebImageSource() override;
  LumeraWebImageSource(const LumeraWebImageSource&) = delete;
  LumeraWebImageSource& operator=(const LumeraWebImageSource&) = delete;

  LumeraWebData* webData() const { return m_webData; }
  int32_t selectedItem() const { return m_selected; }

  void iltThreadSafeUpdate() override {}
  timespec getLastUpdateTime() override { return m_lastUpdate; }
  void requestMedia(unsigned int id, unsigned char preview, REQUEST_MEDIA_STATE state) override;
  unsigned int getCurrentMediaCount() override;
  void getReadyMediaList(std::list<orbilan::gallery::MediaInputStream*>& ready) override;
  void cancelMedia(unsigned int) override {}
  void cancelAll() override {}
  void stop() override;
  std::string getId() override { return m_idText; }
  void mediaSelected(orbilan::gallery::MediaInformation* information, unsigned int id, int width,
                     int height, orbilan::gallery::MediaDrawableObject* drawable) override;
  void mediaDeselected(orbilan::gallery::MediaInformation* information, unsigned int id) override;
  void mediaXEventDispatched(int id, const _XEvent& event) override;
  void postHyperLink(unsigned int id, orbilan::gallery::MediaInformation* information,
                     orbilan::gallery::HyperLink* link) override;
  void selectedMediaRectUpdated(double, double, double, double, double, double) override {}
  bool requestMoreMedias() override;
  bool ugtUpdate() override { return false; }
  double getSelectMediaDownloadProgress() override;
  bool isForceResizePreviewMedia() override { return false; }
  bool getSelectDescriptor(orbilan::gallery::LabelItem** descriptor) override;
  void setSelectIndex(int) override {}
  bool isSelectedAt(int) override { return false; }
  unsigned int getNumberOfElements() override { return 0; }
  // A new empty row for any index; the caller owns it.
  orbilan::gallery::LabelItem* getElementAt(unsigned int row) override;
  int getLevelAt(unsigned int) override { return 0; }
  orbilan::gallery::LabelItem* getTitle() override { return &m_titleRow; }
  void requestResource(unsigned int) override {}
  void getReadyResourceList(std::list<orbilan::gallery::UUID*>&) override {}

 private:
  // The item's full request when the hosted player shows it, else null.
  LumeraStreamOperator* hostedItem(uint32_t position);
  // The first item, or every one, that a hosted instance plays.
  std::vector<LumeraStreamOperator*> playedItems(bool first);
  // Hands a player request to the browser thread.
  void post(void (*handler)(void*), FlashPlayerRequest* request);

  timespec m_lastUpdate{0, 0};
  LumeraWebData* m_webData = nullptr;
  orbilan::gallery::LabelItem m_titleRow;
  std::string m_idText;
  std::atomic<int32_t> m_selected{-1};
  NpnBrowser* m_browser;
  GlobalNSO* m_registry;
};

}  // namespace Npapi
}  // namespace Orbilan
