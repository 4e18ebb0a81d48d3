// The dispatch object that hands an event source's calls to a procedure.
#include <gtest/gtest.h>

#include "framework/ScriptDelegateEvent.h"

namespace {

TEST(ScriptDelegateEvent, PassesArgumentsInSourceOrderAndWritesByReferenceResultsBack) {
  DISPID seen = 0;
  std::vector<LONG> numbers;
  ComPtr<IDispatch> handler = CreateScriptDelegateEvent([&](DISPID id, std::vector<VARIANT>& arguments) {
    seen = id;
    for (VARIANT& argument : arguments) numbers.push_back(V_VT(&argument) == VT_I4 ? argument.lVal : -1);
    VariantClear(&arguments[1]);
    V_VT(&arguments[1]) = VT_BSTR;
    arguments[1].bstrVal = SysAllocString(u"changed");
  });

  BSTR text = SysAllocString(u"before");
  VARIANT block[2];
  V_VT(&block[0]) = VT_BSTR | VT_BYREF;  // the second argument the caller wrote
  block[0].pbstrVal = &text;
  V_VT(&block[1]) = VT_I4;
  block[1].lVal = 7;
  DISPPARAMS params{block, nullptr, 2, 0};
  EXPECT_EQ(handler->Invoke(42, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(numbers, (std::vector<LONG>{7, -1}));
  EXPECT_EQ(std::u16string(text), u"changed");
  SysFreeString(text);

  // Named arguments go to their positions; one without a position (the scripting host's "this")
  // is left out rather than written outside the array.
  numbers.clear();
  ComPtr<IDispatch> counting = CreateScriptDelegateEvent([&](DISPID, std::vector<VARIANT>& arguments) {
    for (VARIANT& argument : arguments) numbers.push_back(V_VT(&argument) == VT_I4 ? argument.lVal : -1);
  });
  VARIANT named[2];
  V_VT(&named[0]) = VT_I4;
  named[0].lVal = 5;
  V_VT(&named[1]) = VT_I4;
  named[1].lVal = 9;
  DISPID ids[2] = {-600, 0};
  DISPPARAMS withNames{named, ids, 2, 2};
  EXPECT_EQ(counting->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &withNames, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(numbers, (std::vector<LONG>{9, -1}));

  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(u"x");
  EXPECT_EQ(handler->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), E_NOTIMPL);
  UINT typeCount = 1;
  EXPECT_EQ(handler->GetTypeInfoCount(&typeCount), S_OK);
  EXPECT_EQ(typeCount, 0u);
}

}  // namespace
