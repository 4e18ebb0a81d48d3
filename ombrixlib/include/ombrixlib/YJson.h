// The library's JSON values and reader for old-interface modules. YJsonReader turns a UTF-16
// text (or a UTF-8 file) into a tree of values: maps, arrays, strings and the fundamental
// values null, boolean, 32-bit integer and real. Containers own their elements. Map keys are
// paths: a key with dots reaches into nested maps. There is no writer. Failures answer false
// or null; nothing throws. One thread at a time.
#pragma once

#include <map>
#include <vector>

#include "ombrixlib/OmbrixLibApi.h"
#include "ombrixlib/YString.h"

class YYX_API YIJsonValue {
 public:
  enum JsonValueType : int {
    TYPE_NULL = 0,
    TYPE_BOOLEAN = 1,
    TYPE_INTEGER = 2,
    TYPE_REAL = 3,
    TYPE_STRING = 4,
    TYPE_MAP = 5,
    TYPE_ARRAY = 6,
  };

  // New values owned by the caller.
  static YIJsonValue* CreateNullValue();
  static YIJsonValue* CreateBooleanValue(bool value);
  static YIJsonValue* CreateIntegerValue(int value);
  static YIJsonValue* CreateRealValue(double value);
  static YIJsonValue* CreateYJsonStringValue(YString value);

  virtual ~YIJsonValue();
  // True when the value is of that kind, and then the payload goes through the pointer (which
  // may be null). No conversion between kinds.
  virtual bool GetAsBoolean(bool* out);
  virtual bool GetAsInteger(int* out);
  virtual bool GetAsReal(double* out);
  virtual bool GetAsString(YString* out);
  // A new, independent copy of the value and everything below it.
  virtual YIJsonValue* DeepCopy();
  virtual bool Equals(YIJsonValue* other);

  bool IsType(JsonValueType type) const { return m_nType == type; }

 protected:
  explicit YIJsonValue(JsonValueType type);
  YIJsonValue(const YIJsonValue&) = default;
  YIJsonValue& operator=(const YIJsonValue&) = default;

  JsonValueType m_nType;
};

class YYX_API YJsonFundamentalValue : public YIJsonValue {
 public:
  explicit YJsonFundamentalValue(bool value);
  explicit YJsonFundamentalValue(int value);
  explicit YJsonFundamentalValue(double value);
  ~YJsonFundamentalValue() override;

  bool GetAsBoolean(bool* out) override;
  bool GetAsInteger(int* out) override;
  bool GetAsReal(double* out) override;
  YIJsonValue* DeepCopy() override;
  // Reals compare exactly.
  bool Equals(YIJsonValue* other) override;

 private:
  union {
    bool m_bValue;
    int m_nValue;
    double m_dValue;
  };
};

class YYX_API YJsonStringValue : public YIJsonValue {
 public:
  explicit YJsonStringValue(YString value);
  ~YJsonStringValue() override;

  bool GetAsString(YString* out) override;
  YIJsonValue* DeepCopy() override;
  // Case-sensitive.
  bool Equals(YIJsonValue* other) override;

 private:
  YString m_strValue;
};

class YJsonMapValue;

class YYX_API YJsonArrayValue : public YIJsonValue {
 public:
  using const_iterator = std::vector<YIJsonValue*>::const_iterator;

  YJsonArrayValue();
  ~YJsonArrayValue() override;
  YJsonArrayValue(const YJsonArrayValue&) = delete;
  YJsonArrayValue& operator=(const YJsonArrayValue&) = delete;

  void Clear();
  UINT GetSize() const;
  const_iterator begin() const { return m_values.begin(); }
  const_iterator end() const { return m_values.end(); }

  // The array takes ownership; a null value is not added.
  void Add(YIJsonValue* value);
  // Replaces (and deletes) the element at the index, or pads with nulls up to it and appends.
  // False for a null value.
  bool Set(UINT index, YIJsonValue* value);
  // The element stays owned by the array.
  bool Get(UINT index, YIJsonValue** out) const;
  bool GetBoolean(UINT index, bool* out) const;
  bool GetInteger(UINT index, int* out) const;
  bool GetReal(UINT index, double* out) const;
  bool GetString(UINT index, YString* out) const;
  bool GetMap(UINT index, YJsonMapValue** out) const;
  bool GetArray(UINT index, YJsonArrayValue** out) const;
  // Hands the element out through `out`, or deletes it when `out` is null.
  bool Remove(UINT index, YIJsonValue** out);
  // Removes and deletes the first element equal to the value.
  void Remove(YIJsonValue& value);

  YIJsonValue* DeepCopy() override;
  bool Equals(YIJsonValue* other) override;

 private:
  std::vector<YIJsonValue*> m_values;
};

class YYX_API YJsonMapValue : public YIJsonValue {
 public:
  using Map = std::map<YString, YIJsonValue*, YStringLessThan>;
  using key_iterator = Map::const_iterator;

  YJsonMapValue();
  ~YJsonMapValue() override;
  YJsonMapValue(const YJsonMapValue&) = delete;
  YJsonMapValue& operator=(const YJsonMapValue&) = delete;

  void Clear();
  // The entries of this map itself.
  UINT GetSize() const;
  key_iterator begin_keys() const { return m_values.begin(); }
  key_iterator end_keys() const { return m_values.end(); }
  // Whether this map itself has the key (no path expansion).
  bool HasKey(const YString& key) const;

  // The key arguments below are paths: "a.b" is the entry b of the map stored under a.
  // The map takes ownership; a path through an entry that is not a map replaces it by one.
  // False, nothing stored, for a null value.
  bool Set(YString path, YIJsonValue* value);
  bool SetBoolean(YString path, bool value);
  bool SetInteger(YString path, int value);
  bool SetReal(YString path, double value);
  bool SetString(YString path, YString value);
  // The value stays owned by the map; `out` may be null.
  bool Get(YString path, YIJsonValue** out) const;
  bool GetBoolean(YString path, bool* out) const;
  bool GetInteger(YString path, int* out) const;
  bool GetReal(YString path, double* out) const;
  bool GetString(YString path, YString* out) const;
  bool GetMap(YString path, YJsonMapValue** out) const;
  bool GetArray(YString path, YJsonArrayValue** out) const;
  // Hands the value out through `out`, or deletes it when `out` is null.
  bool Remove(YString path, YIJsonValue** out);

  YIJsonValue* DeepCopy() override;
  // Same keys, in order, with equal values.
  bool Equals(YIJsonValue* other) override;

 private:
  Map m_values;
};

class YYX_API YJsonReader {
 public:
  YJsonReader();
  // Copying moves the value: the source is left without one.
  YJsonReader(YJsonReader& other);
  YJsonReader& operator=(YJsonReader& other);
  ~YJsonReader();

  // With `root` set the text must hold an object or an array. On success the new tree replaces
  // the previous value; on failure the previous value stays. Text after the value is not read.
  // At most 100 levels nest.
  bool Parse(const WCHAR* text, bool root);
  // The whole UTF-8 file, parsed with `root` set; false when it cannot be read or is empty.
  bool Load(const WCHAR* path);
  // Still owned by the reader; null before a successful parse.
  YIJsonValue* GetValue() const;
  void Clear();

  struct Token {
    enum Kind {
      END,
      OBJECT_BEGIN,
      OBJECT_END,
      ARRAY_BEGIN,
      ARRAY_END,
      SEPARATOR,
      PAIR_SEPARATOR,
      STRING,
      NUMBER,
      BOOLEAN_TRUE,
      BOOLEAN_FALSE,
      NULL_TOKEN,
      INVALID,
    };
    Kind kind;
    const WCHAR* start;
    UINT length;
  };

 private:
  Token ReadToken();
  YIJsonValue* ParseValue(bool root);
  YIJsonValue* ParseMap();
  YIJsonValue* ParseArray();

  YIJsonValue* m_pValue;
  const WCHAR* m_pCurrent;
  int m_nDepth;
};
