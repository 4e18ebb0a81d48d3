/*
 * Builds the announcement of the engine's own first tab and picks the opener for a page target
 * from the caller's list.
 */
#include "NewWindowTargets.h"

#include "engine_protocol/EnginePayloads.h"

namespace engine_standin {

OutMessage OwnFirstTabCreated(const std::string& token) {
  engine_protocol::TabCreatedPayload created;
  created.tab_id = kOwnFirstTab;
  created.url = u"about:blank";
  created.opener_tab_id = 0;
  created.ipc_token = token;
  return MakeMessage("TabCreated", created);
}

uint32_t OpenerOfNewTarget(const std::string& openerTarget, bool isPrivate, const std::vector<OpenerCandidate>& tabs) {
  if (!openerTarget.empty()) {
    for (const OpenerCandidate& tab : tabs) {
      if (tab.target == openerTarget) return tab.id;
    }
    // A named opener that matches no tab gives 0; the shown tab stands in just when no opener was
    // named.
    return 0;
  }
  for (const OpenerCandidate& tab : tabs) {
    if (tab.shown && tab.isPrivate == isPrivate) return tab.id;
  }
  return 0;
}

}  // namespace engine_standin
