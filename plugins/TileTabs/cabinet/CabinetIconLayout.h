// The layout of the cabinet icon bar: one icon per run of neighbouring tabs of the strip whose
// site the cabinet shows, over the horizontal span of the run's tabs, kept clear of its
// neighbours by the margin rules; icons are kept by tab id from one layout to the next. Plain
// data and arithmetic, so that the bar's window only draws what this decides. UI thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layout/DoubleTypes.h"

// What one tab of the strip tells the layout, in strip order.
struct TCabinetIconInput {
  std::u16string TabId;
  std::u16string Key;    // the site key when the cabinet shows the tab's site, else empty
  std::u16string Title;  // the site's title
  TRectD Area;           // the tab's visible part in strip coordinates (the dragged tab: its image)
  double Z = 0;
  bool DragTarget = false;
  bool CanMakeIcon = true;  // a new icon needs the tab's favicon
};

// The sizes the layout derives from the skin and the title font.
struct TCabinetIconMetrics {
  double FaviconBaseWidth = 18;  // W("FaviconBase")
  double MinHoveredWidth = 22;   // W("CabinetbarItemMinHovered")
  std::function<double(const std::u16string& title)> TextWidth;
};

struct TCabinetIcon2 {
  std::u16string TabId, Title;
  int DomainId = 0;
  bool Visible = false;
  bool DragTarget = false;
  double zPosition = 0;
  TRectD visibleArea, compoundVisibleArea;
  // Where the icon stands after the layout, in the bar's coordinates.
  double Left = 0, Width = 0;
  bool Placed = false;
};

class TCabinetIconLayout {
 public:
  explicit TCabinetIconLayout(TCabinetIconMetrics metrics) : Metrics_(std::move(metrics)) {}

  // Lays the icons out for the tabs; `x0` is the strip's left edge in the bar's coordinates.
  // Tabs met in the last layout keep their icon objects; the others' go.
  void Layout(const std::vector<TCabinetIconInput>& tabs, double x0);
  // The icons in layout order; hidden ones stand for tabs of a run another icon shows.
  const std::vector<TCabinetIcon2*>& Icons() const { return List_; }
  TCabinetIcon2* FindIcon(const std::u16string& tabId) const;
  // Whether the last layout gave the tab an icon object, shown or not.
  bool ExistIcon(const std::u16string& tabId) const { return FindIcon(tabId) != nullptr; }

  // The geometry of one icon (public for the bar's drawing and for tests).
  bool CanDrawTitle(const TCabinetIcon2& icon, double w) const;
  bool CanDrawLines(const TCabinetIcon2& icon, double w) const;
  double ContentWidth(const TCabinetIcon2& icon, bool title) const;
  double LeftMargin(const TCabinetIcon2& icon, bool lines, bool text) const;
  double RightMargin(const TCabinetIcon2& icon, bool lines, bool text) const;
  double GetRequiredLeftMargin(const TCabinetIcon2& icon, const TCabinetIcon2* previous) const;
  void UpdateAreaWithMinLeft(TCabinetIcon2& icon, double minLeft) const;
  void UpdateAreaWithMaxRight(TCabinetIcon2& icon, double maxRight) const;
  void ShrinkAreaFromRight(TCabinetIcon2& icon, double right) const;
  const TCabinetIconMetrics& Metrics() const { return Metrics_; }

 private:
  struct TContent {
    double Left = 0, Right = 0;
  };
  TContent ContentRect(const TCabinetIcon2& icon, bool lines, bool text) const;
  void CorrectGaps(std::size_t centre, std::size_t start);

  TCabinetIconMetrics Metrics_;
  std::map<std::u16string, std::unique_ptr<TCabinetIcon2>> Icons_;
  std::vector<TCabinetIcon2*> List_;
};
