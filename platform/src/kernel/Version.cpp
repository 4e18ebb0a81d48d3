// Version resources of our own modules, made from the build's version numbers, and of other
// programs of the project, from their version note. The block is our own layout; callers only
// read it through VerQueryValueW, which hands out pointers into it.
#include <elf.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <optional>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/kernel/path.h"
#include "platform/kernel/system.h"
#include "platform/utf16.h"

namespace {

// Stored in the first DWORD of a block. VerQueryValueW compares it before reading any other field,
// so a buffer without this mark fails with ERROR_INVALID_DATA.
constexpr DWORD kBlockMagic = 0x49565754;  // "TWVI"
constexpr DWORD kTranslation = 0x04B00411;  // Japanese (0x0411), Unicode code page 1200 (0x04B0)

// Layout: magic, total size, VS_FIXEDFILEINFO, the translation pair, the string count, then
// each string as key length and value length (WORDs, terminators included) and the two texts.
struct BlockHeader {
  // The six DWORD-sized or DWORD-built fields take 68 bytes, 52 of them VS_FIXEDFILEINFO. The
  // string records start right behind them, and BuildBlock and VerQueryValueW both rely on that
  // offset, so a change here has to suit both.
  DWORD magic;
  DWORD size;
  VS_FIXEDFILEINFO fixed;
  DWORD translation;
  DWORD stringCount;
};

using VersionParts = std::array<DWORD, 4>;

// Starts with a zeroed area for the header, appends one record per string, and copies the finished
// header over the front last, because the total size is known only then.
std::vector<BYTE> BuildBlock(const std::string& path, const VersionParts& parts) {
  const auto [major, minor, patch, build] = parts;
  const std::u16string version = tw::WideFormat(u"%u.%u.%u.%u", major, minor, patch, build);
  const std::size_t slash = path.rfind('/');
  const std::u16string fileName = tw::Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
  std::u16string stem = fileName;
  // Cuts at the last dot only: "view.so" gives "view" and "view.so.1" gives "view.so". A name
  // whose only dot comes first, such as ".so", stays whole instead of becoming empty.
  if (const std::size_t dot = stem.rfind(u'.'); dot != std::u16string::npos && dot > 0) stem.resize(dot);
  const std::pair<std::u16string, std::u16string> strings[] = {
      {u"CompanyName", u"Ombrix Inc."}, {u"FileVersion", version},   {u"ProductVersion", version},
      {u"ProductName", u"Tarnwick"},
      {u"InternalName", stem},        {u"OriginalFilename", fileName},
  };

  BlockHeader header{};
  header.magic = kBlockMagic;
  header.fixed.dwSignature = VS_FFI_SIGNATURE;
  header.fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  // Packs two parts into one DWORD, the first in the high word: major 3 and minor 12 give
  // 0x0003000C. Patch and build are packed the same way in the LS half.
  header.fixed.dwFileVersionMS = (major << 16) | minor;
  header.fixed.dwFileVersionLS = (patch << 16) | build;
  header.fixed.dwProductVersionMS = header.fixed.dwFileVersionMS;
  header.fixed.dwProductVersionLS = header.fixed.dwFileVersionLS;
  header.fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
  header.fixed.dwFileOS = VOS_NT_WINDOWS32;
  struct stat st {};
  // The owner's execute bit alone does not tell a program from a library, since shared libraries
  // often carry it too. The name must also have no dot, so an executable "viewer" is VFT_APP and
  // "viewer.so" is VFT_DLL.
  const bool program = ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) && fileName.find(u'.') == std::u16string::npos;
  header.fixed.dwFileType = program ? VFT_APP : VFT_DLL;
  header.translation = kTranslation;
  header.stringCount = sizeof strings / sizeof strings[0];

  std::vector<BYTE> block(sizeof header);
  for (const auto& [key, value] : strings) {
    const WORD lengths[2] = {static_cast<WORD>(key.size() + 1), static_cast<WORD>(value.size() + 1)};
    const std::size_t at = block.size();
    block.resize(at + sizeof lengths + (key.size() + 1 + value.size() + 1) * sizeof(WCHAR));
    std::memcpy(&block[at], lengths, sizeof lengths);
    std::memcpy(&block[at + sizeof lengths], key.c_str(), (key.size() + 1) * sizeof(WCHAR));
    std::memcpy(&block[at + sizeof lengths + (key.size() + 1) * sizeof(WCHAR)], value.c_str(), (value.size() + 1) * sizeof(WCHAR));
  }
  header.size = static_cast<DWORD>(block.size());
  std::memcpy(block.data(), &header, sizeof header);
  return block;
}

// The parts of a 64-bit ELF file's version note; nothing for any other file or a damaged one.
// The file is read, never loaded: it may be a program of another process.
std::optional<VersionParts> ReadVersionNote(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return std::nullopt;
  // The section table is read straight into Elf64_Shdr objects, so the file's entry size must
  // equal that struct's. Requiring e_shstrndx below e_shnum keeps the index into sections in range
  // and also turns away a file with no sections.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
    return std::nullopt;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  in.seekg(static_cast<std::streamoff>(header.e_shoff));
  if (!in.read(reinterpret_cast<char*>(sections.data()), std::streamsize(sections.size() * sizeof(Elf64_Shdr))))
    return std::nullopt;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  // The size comes from the file itself. The limit of 1 MiB keeps a damaged header from causing a
  // huge allocation.
  if (names.sh_size > (1u << 20)) return std::nullopt;
  std::string table(names.sh_size, '\0');
  in.seekg(static_cast<std::streamoff>(names.sh_offset));
  if (!in.read(table.data(), std::streamsize(table.size()))) return std::nullopt;
  table.push_back('\0');  // a damaged table may lack its last terminator
  for (const Elf64_Shdr& section : sections) {
    // The offset check and the added terminator together keep strcmp inside the table. An
    // SHT_NOBITS section has no bytes in the file, so there would be nothing of its own to read at
    // its offset.
    if (section.sh_name >= table.size() || std::strcmp(table.c_str() + section.sh_name, TW_VERSION_NOTE_SECTION) != 0 ||
        section.sh_type == SHT_NOBITS || section.sh_size < sizeof(TwVersionNote))
      continue;
    TwVersionNote note{};
    in.seekg(static_cast<std::streamoff>(section.sh_offset));
    // The first section that passes the test above decides the result: if its mark is wrong or the
    // read falls short, the search ends without trying later sections.
    if (!in.read(reinterpret_cast<char*>(&note), sizeof note) || std::memcmp(note.magic, "TWVN", 4) != 0) return std::nullopt;
    return VersionParts{note.parts[0], note.parts[1], note.parts[2], note.parts[3]};
  }
  return std::nullopt;
}

// The block of a file, or empty with the last error set.
std::vector<BYTE> BlockFor(LPCWSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  const std::string path = tw::NativePath(fileName);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return {};
  }
  if (tw::IsOwnModulePath(path))
    return BuildBlock(path, {TARNWICK_VERSION_MAJOR, TARNWICK_VERSION_MINOR, TARNWICK_VERSION_PATCH, 0});
  // Limited to regular files because opening something like a FIFO for reading could wait for a
  // writer.
  if (S_ISREG(st.st_mode))
    if (const std::optional<VersionParts> parts = ReadVersionNote(path)) return BuildBlock(path, *parts);
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return {};
}

// Splits "\A\B\C" (either separator) into its parts.
std::vector<std::u16string> SplitQuery(std::u16string_view query) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t c : query) {
    if (tw::IsPathSeparator(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

bool Same(const std::u16string& a, std::u16string_view b) { return tw::WideCompareNoCase(a, b) == 0; }

}  // namespace

// Builds the whole block just to measure it. A result of 0 means failure, with the last error set
// by BlockFor.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  return static_cast<DWORD>(BlockFor(fileName).size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The block is built anew rather than kept from the size call, so the caller's length is checked
  // against the file as it is now. Nothing is copied unless the whole block fits.
  const std::vector<BYTE> block = BlockFor(fileName);
  if (block.empty()) return FALSE;
  if (length < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  if (!block || !subBlock || !buffer || !length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* header = static_cast<const BlockHeader*>(block);
  if (header->magic != kBlockMagic) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const std::vector<std::u16string> parts = SplitQuery(subBlock);
  if (parts.empty()) {
    *buffer = const_cast<VS_FIXEDFILEINFO*>(&header->fixed);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  if (parts.size() == 2 && Same(parts[0], u"VarFileInfo") && Same(parts[1], u"Translation")) {
    *buffer = const_cast<DWORD*>(&header->translation);
    *length = sizeof(DWORD);
    return TRUE;
  }
  if (parts.size() == 3 && Same(parts[0], u"StringFileInfo") &&
      Same(parts[1], tw::WideFormat(u"%04x%04x", header->translation & 0xFFFF, header->translation >> 16))) {
    // Walks the records in order, as their lengths vary. The language part matched above is the
    // low word followed by the high word in hex, "041104b0" for kTranslation, compared without
    // regard to case.
    const BYTE* at = static_cast<const BYTE*>(block) + sizeof(BlockHeader);
    for (DWORD i = 0; i < header->stringCount; ++i) {
      WORD lengths[2];
      std::memcpy(lengths, at, sizeof lengths);
      const auto* key = reinterpret_cast<const WCHAR*>(at + sizeof lengths);
      const WCHAR* value = key + lengths[0];
      // The stored length counts the terminator, so one is taken off to compare just the key's
      // text.
      if (Same(parts[2], std::u16string_view(key, lengths[0] - 1u))) {
        *buffer = const_cast<WCHAR*>(value);
        *length = lengths[1];
        return TRUE;
      }
      at += sizeof lengths + (lengths[0] + lengths[1]) * sizeof(WCHAR);
    }
  }
  *buffer = nullptr;
  *length = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}
