/*
 * Checks how IDispatch arguments become plain values and how output texts get back to the caller.
 * A format string names the return type first and then the argument types; parsing fills parallel
 * arrays of values, scratch pointers and type codes. A later call reads those same arrays and
 * hands the text left in a scratch slot to the caller's object, so parsing has to come first.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeClient.h"
#include "ombrixlib/YValue.h"

namespace {

using ombrixlib_test::FakeUnknown;

class Output : public FakeUnknown<YIDispatchOutput> {
 public:
  // Anything but a BSTR is recorded as a marker text, so the comparison fails without reading the
  // wrong union member.
  HRESULT STDMETHODCALLTYPE SetText(VARIANT text) override {
    received = text.vt == VT_BSTR ? std::u16string(text.bstrVal) : u"<not text>";
    return S_OK;
  }
  std::u16string received;
};

TEST(YDispatchHelperTest, ParsesArgumentsInDeclarationOrderAndResolvesOutputTexts) {
  auto* output = new Output;
  VARIANT args[3];  // last argument first, as IDispatch passes them
  for (VARIANT& v : args) VariantInit(&v);
  args[2].vt = VT_I4;  // argument 1: a handle
  args[2].lVal = 0x1234;
  args[1].vt = VT_I4;  // argument 2: a bool
  args[1].lVal = 1;
  args[0].vt = VT_UNKNOWN;  // argument 3: where the output text goes
  args[0].punkVal = output;
  DISPPARAMS params{args, nullptr, 3, 0};
  UINT_PTR values[4] = {};
  WCHAR* scratch[4] = {};
  int types[4] = {};
  // Three arguments need four slots, because index 0 belongs to the return type: args[2], the
  // first argument, lands in values[1].
  ASSERT_EQ(YDispatchHelper::ParseInvokeArgs("YVTS_BOOL YVTS_HANDLE YVTS_BOOL YVTS_CHARPP", &params, values, scratch,
                                             types),
            0);
  EXPECT_EQ(types[0], YVTS_BOOL);
  EXPECT_EQ(values[1], 0x1234u);
  EXPECT_EQ(INT_PTR(values[2]), -1);  // VARIANT_TRUE
  EXPECT_EQ(values[3], reinterpret_cast<UINT_PTR>(&scratch[3]));
  WCHAR text[] = u"result";
  scratch[3] = text;
  EXPECT_EQ(YDispatchHelper::ResolveByRef(&params, values, types), 0);
  EXPECT_EQ(output->received, u"result");
  output->Release();
}

TEST(YDispatchHelperTest, RejectsWrongCountsAndUnconvertibleArguments) {
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  DISPPARAMS params{&arg, nullptr, 1, 0};
  UINT_PTR values[3] = {};
  WCHAR* scratch[3] = {};
  int types[3] = {};
  EXPECT_EQ(YDispatchHelper::ParseInvokeArgs("YVTS_NONE YVTS_BOOL YVTS_BOOL", &params, values, scratch, types),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(YDispatchHelper::ParseInvokeArgs("YVTS_NONE YVTS_NONE", &params, values, scratch, types),
            DISP_E_BADVARTYPE);
  // An unsupported type name gives 1, which is neither success nor a DISP_E code.
  EXPECT_EQ(YDispatchHelper::ParseInvokeArgs("YVTS_NONE YVTS_MSGP", &params, values, scratch, types), 1);
  EXPECT_EQ(YDispatchHelper::ParseInvokeArgs("YVTS_NONE int", &params, values, scratch, types), 1);
  arg.vt = VT_UNKNOWN;
  arg.punkVal = nullptr;
  EXPECT_EQ(YDispatchHelper::ParseInvokeArgs("YVTS_NONE YVTS_BOOL", &params, values, scratch, types),
            DISP_E_BADVARTYPE);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(YDispatchHelper::ParseInvokeReturnVal(YVTS_BOOL, 1, &result), 0);
  EXPECT_EQ(result.vt, VT_EMPTY);
}

}  // namespace
