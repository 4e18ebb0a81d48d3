// The installer's two bulk steps against their floors: unpacking a 64 MiB extension archive of
// 1 000 members into its member files, against copying the same bytes into as many files; and
// merging a plug-in's menu piece into a main menu of 5 000 elements, against only loading and
// storing that menu.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "installer/MenuMerge.h"
#include "installer/SarArchive.h"
#include "ombrixlib/YXmlDocument.h"
#include "platform/kernel.h"
#include "platform/utf16.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 1000;
constexpr std::size_t kArchiveBytes = 64u << 20;
constexpr std::size_t kMemberBytes = kArchiveBytes / kMembers;
constexpr int kMenuFolders = 250;
constexpr int kItemsPerFolder = 19;  // with its folder, 20 elements a folder: 5 000 in all

struct Data {
  fs::path folder;
  fs::path archive;
  fs::path menu;
  fs::path stored;
  std::string piece;
};
std::unique_ptr<Data> data;

std::u16string Wide(const fs::path& path) { return tw::Utf8ToUtf16(path.string()); }

bool WriteAll(const fs::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

void UnpackArchive1000Members(benchmark::State& state) {
  for (auto _ : state) {
    int count = 0;
    if (!UnpackSar(Wide(data->archive), count) || count != kMembers) state.SkipWithError("the archive did not unpack");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kArchiveBytes);
}
BENCHMARK(UnpackArchive1000Members)->Unit(benchmark::kMillisecond);

// The floor: the archive read through and each member's bytes written to a file of its own.
void CopyMemberBytesFloor(benchmark::State& state) {
  std::vector<char> member(kMemberBytes);
  for (auto _ : state) {
    std::FILE* in = std::fopen(data->archive.c_str(), "rb");
    for (int i = 0; in && i < kMembers; ++i) {
      char line[32];
      if (!std::fgets(line, sizeof line, in) || std::fread(member.data(), 1, member.size(), in) != member.size()) break;
      std::fgetc(in);
      std::FILE* out = std::fopen(tw::Utf16ToUtf8(SarMemberPath(i)).c_str(), "wb");
      if (out) {
        std::fwrite(member.data(), 1, member.size(), out);
        std::fclose(out);
      }
    }
    if (in) std::fclose(in);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kArchiveBytes);
}
BENCHMARK(CopyMemberBytesFloor)->Unit(benchmark::kMillisecond);

void MergePieceInto5000Elements(benchmark::State& state) {
  for (auto _ : state) {
    YXmlDocument menu, piece;
    if (!menu.Load(Wide(data->menu).c_str()) || !piece.Parse(tw::Utf8ToUtf16(data->piece).c_str())) {
      state.SkipWithError("the menu did not load");
      break;
    }
    MergeMenuPiece(menu, piece, kMenuLast, u"", u"Plugin");
    menu.Store(Wide(data->stored).c_str());
  }
}
BENCHMARK(MergePieceInto5000Elements)->Unit(benchmark::kMillisecond);

void LoadAndStoreMenuFloor(benchmark::State& state) {
  for (auto _ : state) {
    YXmlDocument menu;
    if (!menu.Load(Wide(data->menu).c_str())) {
      state.SkipWithError("the menu did not load");
      break;
    }
    menu.Store(Wide(data->stored).c_str());
  }
}
BENCHMARK(LoadAndStoreMenuFloor)->Unit(benchmark::kMillisecond);

bool MakeData() {
  data = std::make_unique<Data>();
  WCHAR temp[MAX_PATH] = {};
  if (!GetTempPathW(MAX_PATH, temp)) return false;
  data->folder = fs::path(tw::Utf16ToUtf8(temp)) / "installer-bench";
  fs::create_directories(data->folder);
  data->archive = data->folder / "Bench.sar";
  std::string archive;
  archive.reserve(kArchiveBytes + kMembers * 16);
  std::size_t sum = 0;
  for (int i = 0; i < kMembers; ++i) {
    std::string member(kMemberBytes, static_cast<char>('a' + i % 26));
    archive += std::to_string(member.size()) + "\n" + member + "\n";
    sum += member.size();
  }
  archive += "CheckSum=" + std::to_string(sum);
  std::string menu = "<menu>\n";
  for (int f = 0; f < kMenuFolders; ++f) {
    menu += " <folder id=\"folder" + std::to_string(f) + "\">\n";
    for (int i = 0; i < kItemsPerFolder; ++i) menu += "  <item action=\"Action" + std::to_string(f * 100 + i) + "\"/>\n";
    menu += " </folder>\n";
  }
  menu += " <folder id=\"plugin\">\n  <item action=\"Own\"/>\n </folder>\n</menu>\n";
  data->menu = data->folder / "MainMenu.xml";
  data->stored = data->folder / "MainMenu.stored.xml";
  data->piece = "<menu id=\"plugin\">\n <item name=\"-\"/>\n <item action=\"Sample.One\"/>\n"
                " <item action=\"Sample.Two\"/>\n</menu>\n";
  return WriteAll(data->archive, archive) && WriteAll(data->menu, menu);
}

const tw::bench::BenchProgramRegistration kProgram({
    .threadsNote = "the benchmark thread",
    .threads = 1,
    .setUp = [] { return MakeData(); },
    .report =
        [](const tw::bench::RatioReporter& times) {
          std::printf("A 64 MiB archive of %d members unpacked, to copying its members' bytes into files:\n", kMembers);
          tw::bench::PrintTimeRatio(times, "Unpacking", "UnpackArchive1000Members", "CopyMemberBytesFloor");
          std::printf("A menu piece merged into a main menu of 5000 elements, to loading and storing that menu:\n");
          tw::bench::PrintTimeRatio(times, "Merging", "MergePieceInto5000Elements", "LoadAndStoreMenuFloor");
        },
    .tearDown =
        [] {
          std::error_code ignored;
          if (data) fs::remove_all(data->folder, ignored);
          for (int i = 0; i < kMembers; ++i) DeleteFileW(SarMemberPath(i).c_str());
          data.reset();
        },
});

}  // namespace
