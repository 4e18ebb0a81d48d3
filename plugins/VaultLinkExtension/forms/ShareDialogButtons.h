// The share dialog's service-button pictures, each composed once per service, preference,
// state and selectability from the skin's button faces and the service's icon, and kept until
// the service's icon changes. Owned by the account plug-in for the module's life and lent to
// each share dialog. UI thread.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "framework/Graphics.h"

class IServiceCoreWrap;
class TOmbrixPassImageRes;
class TServiceIconMgr;

// A button's side when the skin lacks its faces.
inline constexpr int kServiceButtonSide = 32;

enum TServicePrefference : unsigned char { spPreffered, spNotPreffered, spNonRegistered };
enum TServiceButtonImageState : unsigned char { sbisNormal, sbisHot };

class TButtonImageManager {
 public:
  // The picture of one look of a service's button, 32-bit premultiplied, the size of
  // "ws_SelectedN".
  const TBitmap* GetButton(IServiceCoreWrap* wrap, TServiceIconMgr& icons, TOmbrixPassImageRes& images, TServicePrefference pref,
                           TServiceButtonImageState state, const std::u16string& serviceName, bool selectable);
  // Drops one service's pictures: its icon has changed.
  void Remove(const std::u16string& serviceName);
  // Pictures composed so far, for tests of the cache.
  int Builds() const { return builds_; }

 private:
  using TButtonImageArray = std::array<std::unique_ptr<TBitmap>, 12>;
  std::map<std::u16string, TButtonImageArray> buttons_;
  int builds_ = 0;
};
