#include "framework/LockedStringList.h"

#include <mutex>

#include "platform/com/object.h"

namespace {

class TLockedStringList final : public tw::ComObject<TLockedStringList, ILockedStringList> {
  // Each operation is its list's under the lock (defined first, as the operations deduce their
  // results from it).
  template <class Work>
  auto Locked(Work work) {
    std::lock_guard guard(FLock);
    return work();
  }

 public:
  STDMETHODIMP_(void) Lock() override { FLock.lock(); }
  STDMETHODIMP_(void) Unlock() override { FLock.unlock(); }
  STDMETHODIMP_(TStringList*) GetList() override { return &FList; }
  STDMETHODIMP_(std::u16string) Get(int index) override { return Locked([&] { return FList.Get(index); }); }
  STDMETHODIMP_(std::u16string) GetCommaText() override { return Locked([&] { return FList.GetCommaText(); }); }
  STDMETHODIMP_(int) GetCount() override { return Locked([&] { return FList.Count(); }); }
  STDMETHODIMP_(std::u16string) GetDelimitedText() override { return Locked([&] { return FList.GetDelimitedText(); }); }
  STDMETHODIMP_(char16_t) GetDelimiter() override { return Locked([&] { return FList.Delimiter; }); }
  STDMETHODIMP_(std::u16string) GetName(int index) override { return Locked([&] { return FList.GetName(index); }); }
  STDMETHODIMP_(char16_t) GetNameValueSeparator() override { return Locked([&] { return FList.NameValueSeparator; }); }
  STDMETHODIMP_(char16_t) GetQuoteChar() override { return Locked([&] { return FList.QuoteChar; }); }
  STDMETHODIMP_(bool) GetStrictDelimiter() override { return Locked([&] { return FList.StrictDelimiter; }); }
  STDMETHODIMP_(std::u16string) GetText() override { return Locked([&] { return FList.GetText(); }); }
  STDMETHODIMP_(std::u16string) GetValue(const std::u16string& name) override {
    return Locked([&] { return FList.GetValue(name); });
  }
  STDMETHODIMP_(std::u16string) GetValueFromIndex(int index) override {
    return Locked([&] { return FList.GetValueFromIndex(index); });
  }
  STDMETHODIMP_(void) Put(int index, const std::u16string& text) override { Locked([&] { FList.Put(index, text); }); }
  STDMETHODIMP_(void) SetCommaText(const std::u16string& text) override { Locked([&] { FList.SetCommaText(text); }); }
  STDMETHODIMP_(void) SetDelimitedText(const std::u16string& text) override {
    Locked([&] { FList.SetDelimitedText(text); });
  }
  STDMETHODIMP_(void) SetDelimiter(char16_t delimiter) override { Locked([&] { FList.Delimiter = delimiter; }); }
  STDMETHODIMP_(void) SetNameValueSeparator(char16_t separator) override {
    Locked([&] { FList.NameValueSeparator = separator; });
  }
  STDMETHODIMP_(void) SetQuoteChar(char16_t quote) override { Locked([&] { FList.QuoteChar = quote; }); }
  STDMETHODIMP_(void) SetStrictDelimiter(bool strict) override { Locked([&] { FList.StrictDelimiter = strict; }); }
  STDMETHODIMP_(void) SetText(const std::u16string& text) override { Locked([&] { FList.SetText(text); }); }
  STDMETHODIMP_(void) SetValue(const std::u16string& name, const std::u16string& value) override {
    Locked([&] { FList.SetValue(name, value); });
  }
  STDMETHODIMP_(void) SetValueFromIndex(int index, const std::u16string& value) override {
    Locked([&] { FList.SetValueFromIndex(index, value); });
  }
  STDMETHODIMP_(bool) Find(const std::u16string& text, int& index) override {
    return Locked([&] { return FList.Find(text, index); });
  }
  STDMETHODIMP_(int) Add(const std::u16string& text) override { return Locked([&] { return FList.Add(text); }); }
  STDMETHODIMP_(void) Remove(const std::u16string& text) override {
    Locked([&] {
      const int index = FList.IndexOf(text);
      if (index >= 0) FList.Delete(index);
    });
  }
  STDMETHODIMP_(void) Clear() override { Locked([&] { FList.Clear(); }); }
  STDMETHODIMP_(void) Delete(int index) override { Locked([&] { FList.Delete(index); }); }
  STDMETHODIMP_(int) IndexOf(const std::u16string& text) override { return Locked([&] { return FList.IndexOf(text); }); }
  STDMETHODIMP_(int) IndexOfName(const std::u16string& name) override {
    return Locked([&] { return FList.IndexOfName(name); });
  }
  STDMETHODIMP_(void) Insert(int index, const std::u16string& text) override { Locked([&] { FList.Insert(index, text); }); }
  STDMETHODIMP_(ComPtr<ILockedStringList>) Intersect(ILockedStringList* other) override;
  STDMETHODIMP_(bool) GetCaseSensitive() override { return Locked([&] { return FList.GetCaseSensitive(); }); }
  STDMETHODIMP_(TDuplicates) GetDuplicates() override { return Locked([&] { return FList.Duplicates; }); }
  STDMETHODIMP_(bool) GetSorted() override { return Locked([&] { return FList.GetSorted(); }); }
  STDMETHODIMP_(void) SetCaseSensitive(bool caseSensitive) override {
    Locked([&] { FList.SetCaseSensitive(caseSensitive); });
  }
  STDMETHODIMP_(void) SetDuplicates(TDuplicates duplicates) override { Locked([&] { FList.Duplicates = duplicates; }); }
  STDMETHODIMP_(void) SetSorted(bool sorted) override { Locked([&] { FList.SetSorted(sorted); }); }
  STDMETHODIMP_(bool) LoadFromFile(const std::u16string& fileName) override {
    return Locked([&] { return FList.LoadFromFile(fileName); });
  }
  STDMETHODIMP_(void) Assign(ILockedStringList* other) override;

 private:
  TStringList FList;
  std::recursive_mutex FLock;
};

ComPtr<ILockedStringList> TLockedStringList::Intersect(ILockedStringList* other) {
  ComPtr<ILockedStringList> common = CreateLockedStringList();
  if (!other) return common;
  Locked([&] {
    // The other list's lock is taken once for each string, by its own IndexOf.
    for (int i = 0; i < FList.Count(); ++i)
      if (other->IndexOf(FList.Get(i)) >= 0) common->GetList()->Add(FList.Get(i));
  });
  return common;
}

void TLockedStringList::Assign(ILockedStringList* other) {
  if (!other || other == this) return;
  Locked([&] {
    other->Lock();
    // Unlocked again whatever the copy throws (memory).
    struct Unlock {
      ILockedStringList* list;
      ~Unlock() { list->Unlock(); }
    } unlock{other};
    FList.Assign(*other->GetList());
  });
}

}  // namespace

ComPtr<ILockedStringList> CreateLockedStringList() { return ComPtr<ILockedStringList>(TLockedStringList::Make()); }
