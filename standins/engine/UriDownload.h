// The core's "DownloadFromUri": the address fetched by the page of the tab in chromium (with the
// page's cookies and origin), refused above "max_size" KB, written into the "path" folder under
// the address's file name made safe; the end reported as "DownloadFinished". Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine_protocol/EngineCommands.h"
#include "engine_protocol/EnginePayloads.h"

namespace engine_standin {

// The page's script: the bytes as Base64 in "data", or "error" with the reason.
std::string UriDownloadScript(const engine_protocol::DownloadCommand& command);
// The end of the download from the script's answer (its JSON text): the file written and
// "complete", else "too-large" or "interrupted" with no path.
engine_protocol::DownloadFinishedPayload FinishUriDownload(const engine_protocol::DownloadCommand& command,
                                                           const std::string& answer);

}  // namespace engine_standin
