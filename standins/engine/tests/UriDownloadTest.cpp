// The end of a download the core asked for, from the page script's answer: the file written
// into the folder under the address's name (never over a file there), or no file and the
// reason when the page's fetch failed or the file is over the bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "UriDownload.h"
#include "platform/testing/ScopedPlatformRoot.h"
#include "platform/utf16.h"

namespace {

using engine_protocol::DownloadCommand;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UriDownload, TheAnswerBecomesAFileInTheFolderOrAReasonWithoutOne) {
  tw::testing::ScopedPlatformRoot root;
  const std::string folder = root.path() + "/attachments";
  DownloadCommand command;
  command.tab_id = 4;
  command.download_id = "d1";
  command.uri = "http://127.0.0.1:8080/files/report.pdf?x=1";
  command.path = folder;
  command.max_size = 1;  // KB
  EXPECT_NE(engine_standin::UriDownloadScript(command).find("fetch(\"http://127.0.0.1:8080/files/report.pdf?x=1\""),
            std::string::npos);

  auto first = engine_standin::FinishUriDownload(command, "{\"data\":\"YXR0YWNobWVudA==\"}");  // "attachment"
  EXPECT_EQ(first.result, u"complete");
  EXPECT_EQ(first.name, u"report.pdf");
  EXPECT_EQ(first.tab_id, 4u);
  EXPECT_EQ(first.download_id, "d1");
  EXPECT_EQ(tw::Utf16ToUtf8(first.path), folder + "/report.pdf");
  EXPECT_EQ(Read(folder + "/report.pdf"), "attachment");
  const auto second = engine_standin::FinishUriDownload(command, "{\"data\":\"YQ==\"}");
  EXPECT_EQ(tw::Utf16ToUtf8(second.path), folder + "/report (1).pdf");
  EXPECT_EQ(Read(folder + "/report.pdf"), "attachment");

  const std::string tooLarge = "{\"data\":\"" + std::string(1400, 'Q') + "\"}";  // 1050 bytes
  for (auto [answer, result] : {std::pair{std::string("{\"error\":\"interrupted\"}"), u"interrupted"},
                                {std::string("{\"error\":\"too-large\"}"), u"too-large"},
                                {tooLarge, u"too-large"},
                                {std::string("null"), u"interrupted"},
                                {std::string("{\"data\":\"@@\"}"), u"interrupted"}}) {
    const auto finished = engine_standin::FinishUriDownload(command, answer);
    EXPECT_EQ(finished.result, result) << answer.substr(0, 30);
    EXPECT_TRUE(finished.path.empty());
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
}

}  // namespace
