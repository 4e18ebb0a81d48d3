// Drag and drop on the label panel: feedback and drops on the label tree's rows, on its frame and
// on the sub-panel's frame, and the store changes of a drop request. What may be dropped depends
// on the kinds of the dragged thing and of the target; a drop the rules refuse changes nothing.
// UI thread only.
#pragma once

#include "LabelPanelState.h"
#include "core_library/YzIEventService.h"

namespace panel_labels {

HRESULT OnTreeTableDragFeedback(LabelPanelState& state, YzIEvent* event);
HRESULT OnBookmarkTreeFrameDrop(LabelPanelState& state, YzIEvent* event);
HRESULT OnBreadcrumbFrameDrop(LabelPanelState& state, YzIEvent* event);
HRESULT OnDropOnBookmarkItem(YzIStringDictionary* parameters);

}  // namespace panel_labels
