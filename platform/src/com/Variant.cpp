/*
 * Manages the lifetime of VARIANT values and converts them from one type to another.
 * VariantChangeTypeEx has VariantCopyInd resolve a reference into an owned temporary, lets Convert
 * build the result apart, and replaces the target only once that has succeeded. Numeric
 * conversions pass through Number, which ReadNumber or ParseNumberText fills and StoreNumber
 * range-checks and writes, while NumberToText produces strings. Objects are asked for another
 * interface or for their value property, whose result goes through Convert again. Ownership
 * follows the vt tag, so a variant must be initialised before it is cleared or used as the target
 * of a copy.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/com/automation.h"
#include "platform/utf16.h"

namespace {

// Lists the types a variant may be tagged with, which is wider than what can be converted:
// VT_RECORD and the pointer-sized integers pass here but VariantChangeTypeEx refuses them as
// targets.
bool IsValidBaseType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN:
    case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT:
    case VT_UINT: case VT_RECORD: case VT_INT_PTR: case VT_UINT_PTR:
      return true;
    default:
      return false;
  }
}

bool IsValidType(VARTYPE vt) {
  if (vt & (VT_VECTOR | VT_RESERVED)) return false;
  VARTYPE base = vt & VT_TYPEMASK;
  // A variant cannot directly contain a variant; VT_VARIANT is valid only as the element type of
  // an array or behind a reference.
  if ((vt & (VT_ARRAY | VT_BYREF)) == 0 && base == VT_VARIANT) return false;
  return IsValidBaseType(base);
}

// Copies by byte length, so embedded nulls and an odd trailing byte survive. A null string stays
// null and is a success, which is why failure is told through hr and not by the returned pointer.
BSTR CopyBstr(BSTR source, HRESULT& hr) {
  hr = S_OK;
  if (!source) return nullptr;
  BSTR copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source), SysStringByteLen(source));
  if (!copy) hr = E_OUTOFMEMORY;
  return copy;
}

// A scalar read from a variant, kept exactly for integers.
struct Number {
  bool isFloat = false;
  bool isUnsigned = false;
  long long i = 0;
  unsigned long long u = 0;
  double d = 0;
  double AsDouble() const { return isFloat ? d : isUnsigned ? double(u) : double(i); }
};

// Every integer type except VT_UI8 fits in a signed 64-bit value, so only VT_UI8 uses the unsigned
// field. Types without a numeric reading, such as VT_BSTR, return false.
bool ReadNumber(const VARIANT& v, Number& n) {
  switch (v.vt) {
    case VT_EMPTY: n.i = 0; return true;
    case VT_I1: n.i = v.cVal; return true;
    case VT_UI1: n.i = v.bVal; return true;
    case VT_I2: n.i = v.iVal; return true;
    case VT_UI2: n.i = v.uiVal; return true;
    case VT_I4: n.i = v.lVal; return true;
    case VT_INT: n.i = v.intVal; return true;
    case VT_UI4: n.i = v.ulVal; return true;
    case VT_UINT: n.i = v.uintVal; return true;
    case VT_I8: n.i = v.llVal; return true;
    case VT_UI8: n.isUnsigned = true; n.u = v.ullVal; return true;
    // True is -1 as a number, matching VARIANT_TRUE, so a true value converted to VT_I4 gives -1
    // and converted to VT_UI1 overflows.
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; return true;
    case VT_R4: n.isFloat = true; n.d = v.fltVal; return true;
    case VT_R8: n.isFloat = true; n.d = v.dblVal; return true;
    case VT_DATE: n.isFloat = true; n.d = v.date; return true;
    // Currency is an integer count of ten-thousandths: a stored 12500 reads as 1.25.
    case VT_CY: n.isFloat = true; n.d = double(v.cyVal.int64) / 10000.0; return true;
    default: return false;
  }
}

// Text as a number: blanks around it, an optional sign, digits with one decimal point, and an
// exponent. Nothing else is a number.
bool ParseNumberText(const std::u16string& text, Number& n) {
  std::string narrow;
  for (char16_t c : text) {
    // Refused before the narrowing cast, which could otherwise turn a wide character into a digit.
    if (c > 0x7F) return false;
    narrow.push_back(char(c));
  }
  std::size_t first = narrow.find_first_not_of(" \t\r\n");
  std::size_t last = narrow.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  narrow = narrow.substr(first, last - first + 1);
  // This scan decides the grammar, because strtod alone would also take forms such as "inf" or
  // hexadecimal. "-.5e+3" passes, while "5-" and "1.2.3" do not.
  bool digits = false, point = false, exponent = false, integral = true;
  for (std::size_t i = 0; i < narrow.size(); ++i) {
    char c = narrow[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if ((c == '+' || c == '-') && (i == 0 || narrow[i - 1] == 'e' || narrow[i - 1] == 'E')) {
    } else if (c == '.' && !point && !exponent) {
      point = true;
      integral = false;
    } else if ((c == 'e' || c == 'E') && digits && !exponent) {
      exponent = true;
      integral = false;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  // strtoll does not reset errno on success, so an old error would be mistaken for an overflow
  // here.
  errno = 0;
  if (integral) {
    char* end = nullptr;
    long long value = std::strtoll(narrow.c_str(), &end, 10);
    if (errno == 0) {
      n.i = value;
      return true;
    }
    // A whole number too long for 64 signed bits is read again as floating point:
    // "9223372036854775808" is no longer exact but can still be stored as VT_R8.
    errno = 0;
  }
  char* end = nullptr;
  n.isFloat = true;
  n.d = std::strtod(narrow.c_str(), &end);
  // An exponent without digits ("1e") is no number; a value too large becomes infinity, which
  // the caller reports as an overflow.
  return end && *end == 0;
}

// Rounds halves to even, as the system's conversions do.
bool ToInteger(const Number& n, long long low, unsigned long long high, long long& out, unsigned long long& uout,
               bool wantUnsigned) {
  if (n.isFloat) {
    // Rounding comes before the range check: 2.5 gives 2 and 3.5 gives 4, and for a limit of 255
    // the value 255.4 fits while 255.5 becomes 256 and is refused. NaN and infinity fail the
    // finite test.
    double r = std::nearbyint(n.d);
    if (!std::isfinite(r) || r < double(low) - 0.5 || r > double(high) + 0.5) return false;
    if (wantUnsigned) {
      if (r < 0) return false;
      uout = static_cast<unsigned long long>(r);
      return uout <= high;
    }
    // The largest signed 64-bit value rounds up to 2^63 as a double, so the check above lets 2^63
    // through; casting it to long long would be undefined.
    if (r >= 9223372036854775808.0) return false;
    out = static_cast<long long>(r);
    return out >= low && (out < 0 || static_cast<unsigned long long>(out) <= high);
  }
  if (n.isUnsigned) {
    if (n.u > high) return false;
    uout = n.u;
    out = static_cast<long long>(n.u);
    return wantUnsigned || n.u <= static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  }
  // The lower bound is tested first, so that the comparison with high only ever casts a
  // non-negative value. For an unsigned target low is 0, and -1 is therefore an overflow instead
  // of wrapping to a large number.
  if (n.i < low) return false;
  if (n.i >= 0 && static_cast<unsigned long long>(n.i) > high) return false;
  out = n.i;
  uout = static_cast<unsigned long long>(n.i);
  return true;
}

// Writes the tag before the value is known to fit; when this fails, Convert puts the tag back to
// VT_EMPTY.
HRESULT StoreNumber(const Number& n, VARTYPE vt, VARIANT& out) {
  long long i = 0;
  unsigned long long u = 0;
  auto fits = [&](long long low, unsigned long long high, bool unsignedTarget) {
    return ToInteger(n, low, high, i, u, unsignedTarget);
  };
  out.vt = vt;
  switch (vt) {
    case VT_I1: if (!fits(-128, 127, false)) return DISP_E_OVERFLOW; out.cVal = CHAR(i); return S_OK;
    case VT_UI1: if (!fits(0, 255, false)) return DISP_E_OVERFLOW; out.bVal = BYTE(i); return S_OK;
    case VT_I2: if (!fits(-32768, 32767, false)) return DISP_E_OVERFLOW; out.iVal = SHORT(i); return S_OK;
    case VT_UI2: if (!fits(0, 65535, false)) return DISP_E_OVERFLOW; out.uiVal = USHORT(i); return S_OK;
    case VT_I4:
    case VT_INT:
      if (!fits(-2147483648LL, 2147483647ULL, false)) return DISP_E_OVERFLOW;
      // VT_I4 and VT_INT share storage in the union, as do VT_UI4 and VT_UINT, so one assignment
      // serves both tags.
      out.lVal = LONG(i);
      return S_OK;
    case VT_UI4:
    case VT_UINT:
      if (!fits(0, 4294967295ULL, false)) return DISP_E_OVERFLOW;
      out.ulVal = ULONG(i);
      return S_OK;
    case VT_I8:
      if (!fits(std::numeric_limits<long long>::min(), 9223372036854775807ULL, false)) return DISP_E_OVERFLOW;
      out.llVal = i;
      return S_OK;
    case VT_UI8:
      // The only target that asks for the unsigned result, since its upper half does not fit in i.
      if (!fits(0, std::numeric_limits<unsigned long long>::max(), true)) return DISP_E_OVERFLOW;
      out.ullVal = u;
      return S_OK;
    case VT_BOOL:
      // Tests for nonzero without rounding, so 0.25 is true although it would become 0 as an
      // integer.
      out.boolVal = (n.isFloat ? n.d != 0 : n.isUnsigned ? n.u != 0 : n.i != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case VT_R4: {
      double d = n.AsDouble();
      if (std::fabs(d) > double(std::numeric_limits<float>::max())) return DISP_E_OVERFLOW;
      out.fltVal = float(d);
      return S_OK;
    }
    case VT_R8: out.dblVal = n.AsDouble(); return S_OK;
    case VT_DATE: out.date = n.AsDouble(); return S_OK;
    case VT_CY: {
      double scaled = std::nearbyint(n.AsDouble() * 10000.0);
      // Written as a negated comparison so that NaN, for which every comparison is false, is
      // refused together with values too large for the cast.
      if (!(std::fabs(scaled) < 9.2233720368547758e18)) return DISP_E_OVERFLOW;
      out.cyVal.int64 = static_cast<long long>(scaled);
      return S_OK;
    }
    default:
      out.vt = VT_EMPTY;
      return DISP_E_BADVARTYPE;
  }
}

std::u16string Ascii(const char* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(char16_t(*text));
  return out;
}

// Gives at most the stated number of significant digits and drops trailing zeros; with 15 digits
// 0.1 prints as "0.1" and 1e20 as "1E+20".
std::u16string FormatFloat(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  return Ascii(buffer);
}

HRESULT NumberToText(const VARIANT& v, USHORT flags, std::u16string& text) {
  char buffer[64];
  switch (v.vt) {
    case VT_EMPTY: text.clear(); return S_OK;
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) {
        text = v.boolVal ? u"True" : u"False";
      } else {
        text = v.boolVal ? u"-1" : u"0";
      }
      return S_OK;
    case VT_R4: text = FormatFloat(v.fltVal, 7); return S_OK;
    case VT_R8: text = FormatFloat(v.dblVal, 15); return S_OK;
    case VT_CY: {
      long long value = v.cyVal.int64;
      // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
      // counterpart does not exist as a long long.
      unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
      std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", value < 0 ? "-" : "", magnitude / 10000, magnitude % 10000);
      std::string s = buffer;
      while (s.back() == '0') s.pop_back();
      // The point stops the removal of zeros, so those of the whole part stay: 200000 becomes
      // "20.0000", then "20." and finally "20", while -12500 gives "-1.25".
      if (s.back() == '.') s.pop_back();
      text = Ascii(s.c_str());
      return S_OK;
    }
    // Needs its own case because ReadNumber leaves this type in u, whereas the default case prints
    // i.
    case VT_UI8:
      std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(v.ullVal));
      text = Ascii(buffer);
      return S_OK;
    default: {
      Number n;
      if (!ReadNumber(v, n) || n.isFloat) return DISP_E_TYPEMISMATCH;
      std::snprintf(buffer, sizeof buffer, "%lld", n.i);
      text = Ascii(buffer);
      return S_OK;
    }
  }
}

// The result tells whether the text is one of the two words; the truth itself goes to value. "
// false " therefore returns true with value set to false. On a false result value is left
// unchanged.
bool IsTextTrue(const std::u16string& text, bool& value) {
  std::size_t first = text.find_first_not_of(u" \t");
  std::size_t last = text.find_last_not_of(u" \t");
  if (first == std::u16string::npos) return false;
  std::u16string word = text.substr(first, last - first + 1);
  if (tw::WideCompareNoCase(word, u"True") == 0) return value = true, true;
  if (tw::WideCompareNoCase(word, u"False") == 0) return value = false, true;
  return false;
}

HRESULT Convert(const VARIANT& source, LCID locale, USHORT flags, VARTYPE vt, VARIANT& out);

HRESULT ConvertFromObject(const VARIANT& source, LCID locale, USHORT flags, VARTYPE vt, VARIANT& out) {
  IUnknown* object = source.punkVal;
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    // A null object pointer converts to a null pointer of the other interface type, without a
    // call.
    if (!object) {
      out.vt = vt;
      out.punkVal = nullptr;
      return S_OK;
    }
    void* result = nullptr;
    HRESULT hr = object->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &result);
    if (FAILED(hr)) return hr;
    out.vt = vt;
    // The reference that QueryInterface took passes to out, so no further AddRef is needed.
    out.punkVal = static_cast<IUnknown*>(result);
    return S_OK;
  }
  // Any other type is the object's value property.
  if (source.vt != VT_DISPATCH || !source.pdispVal || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = source.pdispVal->Invoke(DISPID_VALUE, IID_NULL, locale, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                       nullptr);
  if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
  // A value property that is itself an object is not followed, which keeps the recursion through
  // Convert from running along a chain of objects.
  if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
    VariantClear(&value);
    return DISP_E_TYPEMISMATCH;
  }
  hr = Convert(value, locale, flags, vt, out);
  VariantClear(&value);
  return hr;
}

// Initialises out without releasing what it held, so callers pass a variant that owns nothing. The
// source should already be free of VT_BYREF, which VariantChangeTypeEx sees to for its own
// argument.
HRESULT Convert(const VARIANT& source, LCID locale, USHORT flags, VARTYPE vt, VARIANT& out) {
  VariantInit(&out);
  // Comes before the refusals below, so that null, error, decimal and array values can still be
  // converted to their own type.
  if (source.vt == vt) return VariantCopy(&out, &source);
  if (vt == VT_EMPTY) return S_OK;
  if (source.vt == VT_NULL || vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  if ((source.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  if (source.vt == VT_DISPATCH || source.vt == VT_UNKNOWN) return ConvertFromObject(source, locale, flags, vt, out);
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
  if (source.vt == VT_ERROR || vt == VT_ERROR || source.vt == VT_DECIMAL || vt == VT_DECIMAL) return DISP_E_TYPEMISMATCH;

  if (vt == VT_BSTR) {
    if (source.vt == VT_DATE) return DISP_E_TYPEMISMATCH;
    std::u16string text;
    HRESULT hr = NumberToText(source, flags, text);
    if (FAILED(hr)) return hr;
    out.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    if (!out.bstrVal) return E_OUTOFMEMORY;
    // The tag is set only once the string exists; after a failed allocation out is still an empty
    // variant.
    out.vt = VT_BSTR;
    return S_OK;
  }

  Number n;
  if (source.vt == VT_BSTR) {
    // Takes the length from the BSTR, so text after an embedded null is seen and makes the parse
    // fail instead of being silently dropped.
    std::u16string text(source.bstrVal ? source.bstrVal : u"", SysStringLen(source.bstrVal));
    bool truth = false;
    // The words count only for a boolean target: "True" becomes VARIANT_TRUE, but for VT_I4 it is
    // a type mismatch. Other text, such as "12", goes on to be read as a number.
    if (vt == VT_BOOL && IsTextTrue(text, truth)) {
      out.vt = VT_BOOL;
      out.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    if (!ParseNumberText(text, n)) return DISP_E_TYPEMISMATCH;
    if (n.isFloat && !std::isfinite(n.d)) return DISP_E_OVERFLOW;
  } else if (!ReadNumber(source, n)) {
    return DISP_E_BADVARTYPE;
  }
  HRESULT hr = StoreNumber(n, vt, out);
  if (FAILED(hr)) out.vt = VT_EMPTY;
  return hr;
}

}  // namespace

// Leaves the value part untouched and releases nothing; on a variant that owns a string or an
// object this would lose it, where VariantClear is needed.
void VariantInit(VARIANTARG* variant) {
  if (!variant) return;
  variant->vt = VT_EMPTY;
  variant->wReserved1 = variant->wReserved2 = variant->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* variant) {
  if (!variant) return E_INVALIDARG;
  if (!IsValidType(variant->vt)) return DISP_E_BADVARTYPE;
  // A reference owns nothing, so what it points at is left alone and only the tag is reset.
  if (!(variant->vt & VT_BYREF)) {
    if (variant->vt & VT_ARRAY) {
      HRESULT hr = SafeArrayDestroy(variant->parray);
      // Returns before the reset, so an array that could not be destroyed still belongs to the
      // variant.
      if (FAILED(hr)) return hr;
    } else {
      switch (variant->vt) {
        case VT_BSTR: SysFreeString(variant->bstrVal); break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
          if (variant->punkVal) variant->punkVal->Release();
          break;
        case VT_RECORD:
          break;
        default:
          break;
      }
    }
  }
  VariantInit(variant);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) {
  if (!target || !source) return E_INVALIDARG;
  // Clearing the target would destroy the source if both were the same variant.
  if (target == source) return S_OK;
  if (!IsValidType(source->vt)) return DISP_E_BADVARTYPE;
  // The target's old value goes before the copy is made: if duplicating a string or array then
  // fails, the target is left empty.
  HRESULT hr = VariantClear(target);
  if (FAILED(hr)) return hr;
  // Starts as a bitwise copy, which is enough for scalars and for references; strings and arrays
  // are then replaced by duplicates, and an object gains a reference.
  VARIANT copy = *source;
  if (!(source->vt & VT_BYREF)) {
    if (source->vt & VT_ARRAY) {
      hr = SafeArrayCopy(source->parray, &copy.parray);
    } else if (source->vt == VT_BSTR) {
      copy.bstrVal = CopyBstr(source->bstrVal, hr);
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
      source->punkVal->AddRef();
    }
  }
  if (FAILED(hr)) return hr;
  *target = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* target, const VARIANTARG* source) {
  if (!target || !source) return E_INVALIDARG;
  if (!(source->vt & VT_BYREF)) return VariantCopy(target, source);
  if (!source->byref) return E_INVALIDARG;
  VARIANT value;
  VariantInit(&value);
  VARTYPE base = source->vt & ~VT_BYREF;
  if (base == VT_VARIANT) {
    // The recursion resolves an inner variant that is itself a reference, so the result never
    // carries VT_BYREF.
    HRESULT hr = VariantCopyInd(&value, source->pvarVal);
    if (FAILED(hr)) return hr;
    VARIANT copy = value;
    // When target is source it holds only a reference, which owns nothing, so it can be
    // overwritten directly. Ownership of value moves with the bitwise copy, hence value is not
    // cleared.
    if (target != source) VariantClear(target);
    *target = copy;
    return S_OK;
  }
  value.vt = base;
  if (base & VT_ARRAY) {
    value.parray = *source->pparray;
  } else {
    // Types of equal size share a case because only the bits are moved: a VT_R4 travels through
    // lVal and a VT_R8 through llVal, and the tag set above gives them back their meaning.
    switch (base) {
      case VT_I1: case VT_UI1: value.bVal = *source->pbVal; break;
      case VT_I2: case VT_UI2: case VT_BOOL: value.iVal = *source->piVal; break;
      case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: value.lVal = *source->plVal; break;
      case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: value.llVal = *source->pllVal; break;
      case VT_BSTR: value.bstrVal = *source->pbstrVal; break;
      case VT_UNKNOWN: case VT_DISPATCH: value.punkVal = *source->ppunkVal; break;
      // A DECIMAL covers the whole variant including the tag, so the tag has to be written again
      // after the assignment.
      case VT_DECIMAL: value.decVal = *source->pdecVal; value.vt = VT_DECIMAL; break;
      default: return DISP_E_BADVARTYPE;
    }
  }
  // `value` borrows what the reference points at; VariantCopy makes the owned copy.
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = VariantCopy(&copy, &value);
  if (FAILED(hr)) return hr;
  // The owned copy already exists here, so a failed copy leaves the target as it was.
  if (target != source) VariantClear(target);
  *target = copy;
  return S_OK;
}

// Source and target may be the same variant, as the target is touched last. The locale matters
// only for an object's value property; numbers and text are converted without it.
HRESULT VariantChangeTypeEx(VARIANTARG* target, const VARIANTARG* source, LCID locale, USHORT flags, VARTYPE vt) {
  if (!target || !source) return E_INVALIDARG;
  if (!IsValidType(source->vt)) return DISP_E_BADVARTYPE;
  if (!IsValidType(vt) || (vt & VT_BYREF) || vt == VT_RECORD || vt == VT_INT_PTR || vt == VT_UINT_PTR)
    return DISP_E_BADVARTYPE;
  VARIANT value;
  VariantInit(&value);
  // Gives Convert a plain value even when the source is a reference.
  HRESULT hr = VariantCopyInd(&value, source);
  if (FAILED(hr)) return hr;
  VARIANT converted;
  hr = Convert(value, locale, flags, vt, converted);
  VariantClear(&value);
  if (FAILED(hr)) {
    VariantClear(&converted);
    return hr;
  }
  // Clearing can fail, for instance when the target's array cannot be destroyed; the result is
  // then dropped and the target keeps its value.
  hr = VariantClear(target);
  if (FAILED(hr)) {
    VariantClear(&converted);
    return hr;
  }
  *target = converted;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE vt) {
  return VariantChangeTypeEx(target, source, LOCALE_USER_DEFAULT, flags, vt);
}
