// What the web media source hands the hosted player's start, event and
// close handlers on the browser thread.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace orbilan {
namespace gallery {
class MediaDrawableObject;
}
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

class GlobalNSO;
class LumeraStreamOperator;
class NpnBrowser;

struct FlashPlayerRequest {
  NpnBrowser* browser;                             // start and event
  LumeraStreamOperator* mainRequest;               // the item's request
  XEvent* event;                                   // event only; owned
  orbilan::gallery::MediaDrawableObject* drawable;  // start only
  GlobalNSO* registry;                             // start only
  uint32_t width;
  uint32_t height;

  ~FlashPlayerRequest() { delete event; }
};

}  // namespace Npapi
}  // namespace Orbilan
