// The search-engine editor as a classic page of the sub-dialog: the search area's engine form,
// writing into the option dialog's pending values.
#include "OptionSubDialog.h"
#include "OptionValueStore.h"
#include "SearchEngineDialog.h"

namespace {

class SearchEnginePage final : public ClassicOptionPage {
 public:
  // `result` may be null when the caller does not want the engine's text.
  SearchEnginePage(::OptionValueStore& store, std::u16string guid, std::u16string* result)
      : values_(store), form_(values_, std::move(guid)), result_(result) {}

  std::u16string Title() override { return form_.Caption(); }
  void AddControls(WTL::CMemDlgTemplate& page) override { form_.BuildTemplate(page); }
  bool Initialize(HWND page) override {
    page_ = page;
    return form_.Initialize(page);
  }
  bool Command(WORD code, WORD id, HWND control, LRESULT* result) override {
    *result = 0;
    // Packs the id and code back into the WM_COMMAND form that PageProc had split, because the
    // form handles raw messages.
    return form_.HandleMessage(page_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
  }
  bool Notify(const NMHDR&, LRESULT*) override { return false; }
  // Also runs after a successful Save, since the dialog closes the page on OK as well as on
  // Cancel.
  bool CanClose() override { return form_.Cancel(page_); }
  bool Save() override {
    // A refusal by the form keeps the dialog open and leaves `result_` unwritten.
    if (!form_.Ok(page_)) return false;
    if (result_) *result_ = form_.Result();
    return true;
  }
  short Height() const override { return 100; }

 private:
  // Must stay declared before form_, which is constructed from it.
  SearchEngineValues values_;
  search::SearchEngineDialog form_;
  std::u16string* result_;
  HWND page_ = nullptr;
};

}  // namespace

std::unique_ptr<ClassicOptionPage> MakeSearchEnginePage(OptionValueStore& store, std::u16string guid,
                                                        std::u16string* result) {
  return std::make_unique<SearchEnginePage>(store, std::move(guid), result);
}
