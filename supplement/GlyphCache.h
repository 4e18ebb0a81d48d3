// The renderer's own cache above FreeType's: face entries (a face name with its weight and
// slant), their size entries, and the glyphs rendered at each size, found by character code or
// glyph index without hashing. Each level is bounded and trimmed to its most recently used
// entries. A size's slots lie in pages of 256 made on first use and freed when the size is
// emptied, so that an idle size costs a few pointers. Used under the renderer's lock only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace supplement {

// A rendered glyph image the renderer keeps in the cache; it releases what it holds.
struct CachedBitmap {
  virtual ~CachedBitmap() = default;
};

struct GlyphEntry {
  std::uint64_t stamp = 0;
  std::uint32_t glyphIndex = 0;
  int advance = 0;  // whole pixels
  std::vector<std::uint32_t> characters;  // the character slots that point here
  std::unique_ptr<CachedBitmap> mono;     // for monochrome rendering
  std::unique_ptr<CachedBitmap> other;    // for every other render mode
};

// 65536 slots of glyph entries, in pages of 256 slots made when a slot of theirs is first set.
class GlyphSlots {
 public:
  static constexpr std::uint32_t kSlots = 65536;
  GlyphEntry* Get(std::uint32_t code) const;
  void Set(std::uint32_t code, GlyphEntry* entry);
  void Clear();
  std::size_t PageCount() const;

 private:
  using Page = std::array<GlyphEntry*, 256>;
  std::array<std::unique_ptr<Page>, 256> pages_;
};

class SizeEntry {
 public:
  static constexpr std::size_t kGlyphTrimAbove = 4095;
  static constexpr std::size_t kGlyphsKept = 1024;

  SizeEntry(int pixelSize, int weight, bool italic) : pixelSize_(pixelSize), weight_(weight), italic_(italic) {}

  // The glyph of a character code (below 65536) or of a glyph index, stamped; null when none.
  GlyphEntry* ByCharacter(std::uint32_t character);
  GlyphEntry* ByGlyph(std::uint32_t glyphIndex);
  // Stores a rendered glyph under the character code (none: under its glyph index only) and
  // answers its entry; null for a code or index of 65536 or more. A bitmap for a mode that
  // already has one is let go.
  GlyphEntry* Store(std::optional<std::uint32_t> character, std::uint32_t glyphIndex, int advance,
                    std::unique_ptr<CachedBitmap> bitmap, bool mono);
  // Releases every glyph and page; the entry becomes inactive.
  void Empty();

  bool Is(int pixelSize, int weight, bool italic) const {
    return pixelSize_ == pixelSize && weight_ == weight && italic_ == italic;
  }
  int pixelSize() const { return pixelSize_; }
  std::size_t glyphCount() const { return glyphs_.size(); }
  std::size_t pageCount() const { return byCharacter_.PageCount() + byGlyph_.PageCount(); }

  std::uint64_t stamp = 0;
  bool active = false;
  // The memory DC's text metrics at this size, read on first need (-1 until then).
  int ascent = -1;
  int height = -1;

 private:
  void Stamp(GlyphEntry& entry) { entry.stamp = ++glyphStamp_; }
  void TrimGlyphs();

  const int pixelSize_, weight_;
  const bool italic_;
  std::vector<std::unique_ptr<GlyphEntry>> glyphs_;
  GlyphSlots byCharacter_, byGlyph_;
  std::uint64_t glyphStamp_ = 0;
  std::size_t created_ = 0;  // glyphs made since the last trim
};

// (weight - 400) / 8 + 4 x BoldWeight above 400, else 0: 1/64 pixel.
int SyntheticBoldStrength(int weight, int boldWeight);
std::uint32_t FaceNameHash(std::u16string_view name);

class FaceEntry {
 public:
  FaceEntry(int id, std::u16string_view name, int strength, bool italic, std::size_t sizeLimit);

  bool Matches(std::uint32_t hash, std::u16string_view name, int strength, bool italic) const;
  // The size entry, stamped, made when there is none (null when memory runs out); one that
  // becomes active counts, and past the size limit the least recently used sizes are emptied.
  SizeEntry* SizeFor(int pixelSize, int weight, bool italic);
  void Empty();

  int id() const { return id_; }
  const std::u16string& name() const { return name_; }
  bool italic() const { return italic_; }
  int strength() const { return strength_; }
  std::size_t activeSizes() const;
  template <typename Visit>
  void ForEachSize(Visit visit) const {
    for (const auto& size : sizes_) visit(*size);
  }

  std::uint64_t stamp = 0;
  int weight = 400;  // as the entry was first asked for: the system font its face is made from

 private:
  void TrimSizes();

  const int id_;
  const std::u16string name_;  // at most 31 characters
  const std::uint32_t hash_;
  const int strength_;
  const bool italic_;
  const std::size_t sizeLimit_;
  std::vector<std::unique_ptr<SizeEntry>> sizes_;
  std::uint64_t sizeStamp_ = 0;
  std::size_t activations_ = 0;  // since the last trim
};

class FaceCache {
 public:
  // Limits of 0 take the defaults of 2 faces and 4 sizes.
  FaceCache(int faceLimit, int sizeLimit, int boldWeight);

  // The first entry of that name (ignoring case), slant and synthetic-bold strength, stamped.
  FaceEntry* Find(std::u16string_view name, int weight, bool italic);
  // Makes an entry for each name without one (empty names skipped); past the face limit the
  // least recently used faces are emptied first. Their ids stay.
  void Create(const std::vector<std::u16string>& names, int weight, bool italic);
  FaceEntry* ById(int id);
  std::size_t size() const { return faces_.size(); }
  template <typename Visit>
  void ForEachFace(Visit visit) const {
    for (const auto& face : faces_) visit(*face);
  }

 private:
  void TrimFaces();

  const std::size_t faceLimit_, sizeLimit_;
  const int boldWeight_;
  std::vector<std::unique_ptr<FaceEntry>> faces_;
  std::uint64_t stamp_ = 0;
  std::size_t created_ = 0;
};

}  // namespace supplement
