#include "GlyphCache.h"

#include <algorithm>
#include <new>

namespace supplement {

namespace {

constexpr std::size_t kFaceNameLength = 31;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The entries in order of their stamps, highest first; the first `keep` stay with their stamps
// reset, and `release` takes the others.
template <typename Entry, typename Release>
void KeepMostRecent(std::vector<Entry*> entries, std::size_t keep, Release release) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->stamp > b->stamp; });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i < keep) entries[i]->stamp = 0;
    else release(entries[i]);
  }
}

}  // namespace

GlyphEntry* GlyphSlots::Get(std::uint32_t code) const {
  if (code >= kSlots) return nullptr;
  const std::unique_ptr<Page>& page = pages_[code >> 8];
  return page ? (*page)[code & 0xFF] : nullptr;
}

void GlyphSlots::Set(std::uint32_t code, GlyphEntry* entry) {
  if (code >= kSlots) return;
  std::unique_ptr<Page>& page = pages_[code >> 8];
  if (!page) {
    if (!entry) return;
    page = std::make_unique<Page>();
    page->fill(nullptr);
  }
  (*page)[code & 0xFF] = entry;
}

void GlyphSlots::Clear() {
  for (std::unique_ptr<Page>& page : pages_) page.reset();
}

std::size_t GlyphSlots::PageCount() const {
  return static_cast<std::size_t>(std::count_if(pages_.begin(), pages_.end(), [](const auto& p) { return p != nullptr; }));
}

GlyphEntry* SizeEntry::ByCharacter(std::uint32_t character) {
  GlyphEntry* entry = byCharacter_.Get(character);
  if (entry) Stamp(*entry);
  return entry;
}

GlyphEntry* SizeEntry::ByGlyph(std::uint32_t glyphIndex) {
  GlyphEntry* entry = byGlyph_.Get(glyphIndex);
  if (entry) Stamp(*entry);
  return entry;
}

GlyphEntry* SizeEntry::Store(std::optional<std::uint32_t> character, std::uint32_t glyphIndex, int advance,
                             std::unique_ptr<CachedBitmap> bitmap, bool mono) {
  if (glyphIndex >= GlyphSlots::kSlots || (character && *character >= GlyphSlots::kSlots)) return nullptr;
  GlyphEntry* entry = character ? byCharacter_.Get(*character) : nullptr;
  if (!entry) entry = byGlyph_.Get(glyphIndex);
  if (!entry) {
    if (++created_ > kGlyphTrimAbove) TrimGlyphs();
    glyphs_.push_back(std::make_unique<GlyphEntry>());
    entry = glyphs_.back().get();
    entry->glyphIndex = glyphIndex;
    entry->advance = advance;
    byGlyph_.Set(glyphIndex, entry);
  }
  if (character && byCharacter_.Get(*character) != entry) {
    byCharacter_.Set(*character, entry);
    entry->characters.push_back(*character);
  }
  std::unique_ptr<CachedBitmap>& copy = mono ? entry->mono : entry->other;
  if (!copy) copy = std::move(bitmap);
  Stamp(*entry);
  return entry;
}

void SizeEntry::TrimGlyphs() {
  created_ = 0;
  glyphStamp_ = 0;
  std::vector<GlyphEntry*> entries;
  for (const auto& glyph : glyphs_) entries.push_back(glyph.get());
  KeepMostRecent(entries, kGlyphsKept, [&](GlyphEntry* gone) {
    for (std::uint32_t c : gone->characters)
      if (byCharacter_.Get(c) == gone) byCharacter_.Set(c, nullptr);
    if (byGlyph_.Get(gone->glyphIndex) == gone) byGlyph_.Set(gone->glyphIndex, nullptr);
    gone->glyphIndex = GlyphSlots::kSlots;  // marks it for removal below
  });
  std::erase_if(glyphs_, [](const auto& glyph) { return glyph->glyphIndex == GlyphSlots::kSlots; });
}

void SizeEntry::Empty() {
  glyphs_.clear();
  byCharacter_.Clear();
  byGlyph_.Clear();
  glyphStamp_ = 0;
  created_ = 0;
  active = false;
}

int SyntheticBoldStrength(int weight, int boldWeight) { return weight > 400 ? (weight - 400) / 8 + 4 * boldWeight : 0; }

std::uint32_t FaceNameHash(std::u16string_view name) {
  std::uint32_t hash = 0;
  for (std::size_t i = 0; i < name.size() && i < kFaceNameLength + 1; ++i) hash = (hash << 3) ^ Lower(name[i]);
  return hash;
}

FaceEntry::FaceEntry(int id, std::u16string_view name, int strength, bool italic, std::size_t sizeLimit)
    : id_(id),
      name_(name.substr(0, kFaceNameLength)),
      hash_(FaceNameHash(name_)),
      strength_(strength),
      italic_(italic),
      sizeLimit_(sizeLimit) {}

bool FaceEntry::Matches(std::uint32_t hash, std::u16string_view name, int strength, bool italic) const {
  return strength == strength_ && italic == italic_ && hash == hash_ && SameIgnoringCase(name.substr(0, kFaceNameLength), name_);
}

SizeEntry* FaceEntry::SizeFor(int pixelSize, int weight, bool italic) {
  SizeEntry* found = nullptr;
  for (const auto& size : sizes_)
    if (size->Is(pixelSize, weight, italic)) found = size.get();
  if (!found) {
    auto made = std::unique_ptr<SizeEntry>(new (std::nothrow) SizeEntry(pixelSize, weight, italic));
    if (!made) return nullptr;
    sizes_.push_back(std::move(made));
    found = sizes_.back().get();
  }
  found->stamp = ++sizeStamp_;
  if (!found->active) {
    found->active = true;
    if (++activations_ > sizeLimit_) TrimSizes();
  }
  return found;
}

void FaceEntry::TrimSizes() {
  activations_ = 0;
  sizeStamp_ = 0;
  std::vector<SizeEntry*> entries;
  for (const auto& size : sizes_) entries.push_back(size.get());
  KeepMostRecent(entries, sizeLimit_, [](SizeEntry* gone) { gone->Empty(); });
}

void FaceEntry::Empty() {
  sizes_.clear();
  sizeStamp_ = 0;
  activations_ = 0;
}

std::size_t FaceEntry::activeSizes() const {
  return static_cast<std::size_t>(std::count_if(sizes_.begin(), sizes_.end(), [](const auto& s) { return s->active; }));
}

FaceCache::FaceCache(int faceLimit, int sizeLimit, int boldWeight)
    : faceLimit_(faceLimit > 0 ? static_cast<std::size_t>(faceLimit) : 2),
      sizeLimit_(sizeLimit > 0 ? static_cast<std::size_t>(sizeLimit) : 4),
      boldWeight_(boldWeight) {}

FaceEntry* FaceCache::Find(std::u16string_view name, int weight, bool italic) {
  const int strength = SyntheticBoldStrength(weight, boldWeight_);
  const std::uint32_t hash = FaceNameHash(name.substr(0, kFaceNameLength));
  for (const auto& face : faces_) {
    if (!face->Matches(hash, name, strength, italic)) continue;
    face->stamp = ++stamp_;
    return face.get();
  }
  return nullptr;
}

void FaceCache::Create(const std::vector<std::u16string>& names, int weight, bool italic) {
  const int strength = SyntheticBoldStrength(weight, boldWeight_);
  for (const std::u16string& name : names) {
    if (name.empty() || Find(name, weight, italic)) continue;
    if (++created_ > faceLimit_) TrimFaces();
    faces_.push_back(std::make_unique<FaceEntry>(static_cast<int>(faces_.size()) + 1, name, strength, italic, sizeLimit_));
    faces_.back()->stamp = ++stamp_;
    faces_.back()->weight = weight;
  }
}

void FaceCache::TrimFaces() {
  created_ = 0;
  stamp_ = 0;
  std::vector<FaceEntry*> entries;
  for (const auto& face : faces_) entries.push_back(face.get());
  KeepMostRecent(entries, faceLimit_, [](FaceEntry* gone) { gone->Empty(); });
}

FaceEntry* FaceCache::ById(int id) {
  if (id < 1 || static_cast<std::size_t>(id) > faces_.size()) return nullptr;
  FaceEntry* face = faces_[static_cast<std::size_t>(id) - 1].get();
  face->stamp = ++stamp_;
  return face;
}

}  // namespace supplement
