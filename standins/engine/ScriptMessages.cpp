#include "ScriptMessages.h"

#include <msgpack.hpp>

#include <cstdlib>
#include <fstream>

namespace {

// A JSON reader that writes each value straight as msgpack: integers as integers, other
// numbers as doubles, strings as str, objects as maps.
class JsonToMsgpack {
 public:
  JsonToMsgpack(const std::string& text, msgpack::sbuffer& buffer) : text_(text), buffer_(buffer), out_(buffer) {}
  bool Value(int depth = 0) {
    if (depth > 64) return false;
    Blanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '[') return Array(depth);
    if (c == '{') return Object(depth);
    if (c == '"') {
      std::string s;
      if (!String(s)) return false;
      out_.pack_str(static_cast<uint32_t>(s.size()));
      out_.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
      return true;
    }
    if (Word("true")) return out_.pack_true(), true;
    if (Word("false")) return out_.pack_false(), true;
    if (Word("null")) return out_.pack_nil(), true;
    return Number();
  }
  bool AtEnd() {
    Blanks();
    return at_ == text_.size();
  }

 private:
  void Blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) ++at_;
  }
  bool Word(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool Array(int depth) { return Container(depth, ']', false); }
  bool Object(int depth) { return Container(depth, '}', true); }
  // The items are packed first, so that the container's count stands before them.
  bool Container(int depth, char close, bool isObject) {
    ++at_;
    msgpack::sbuffer inner;
    JsonToMsgpack reader(text_, inner);
    reader.at_ = at_;
    uint32_t count = 0;
    reader.Blanks();
    if (reader.at_ < text_.size() && text_[reader.at_] == close) {
      ++reader.at_;
    } else {
      for (;;) {
        reader.Blanks();
        if (isObject) {
          if (reader.at_ >= text_.size() || text_[reader.at_] != '"' || !reader.Value(depth + 1)) return false;
          reader.Blanks();
          if (reader.at_ >= text_.size() || text_[reader.at_] != ':') return false;
          ++reader.at_;
        }
        if (!reader.Value(depth + 1)) return false;
        ++count;
        reader.Blanks();
        if (reader.at_ >= text_.size()) return false;
        const char next = text_[reader.at_++];
        if (next == close) break;
        if (next != ',') return false;
      }
    }
    at_ = reader.at_;
    if (isObject) out_.pack_map(count);
    else out_.pack_array(count);
    buffer_.write(inner.data(), inner.size());
    return true;
  }
  static void AppendUtf8(std::string& s, unsigned code) {
    if (code < 0x80) {
      s += static_cast<char>(code);
    } else if (code < 0x800) {
      s += static_cast<char>(0xC0 | (code >> 6));
      s += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      s += static_cast<char>(0xE0 | (code >> 12));
      s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (code >> 18));
      s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool Hex4(unsigned& code) {
    if (at_ + 4 > text_.size()) return false;
    code = static_cast<unsigned>(std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16));
    at_ += 4;
    return true;
  }
  bool String(std::string& s) {
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c != '\\') {
        s += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      c = text_[at_++];
      switch (c) {
        case 'n': s += '\n'; break;
        case 't': s += '\t'; break;
        case 'r': s += '\r'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00 && text_.compare(at_, 2, "\\u") == 0) {
            at_ += 2;
            unsigned low = 0;
            if (!Hex4(low)) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(s, code);
          break;
        }
        default: s += c;
      }
    }
    if (at_ >= text_.size()) return false;
    ++at_;
    return true;
  }
  bool Number() {
    const char* begin = text_.c_str() + at_;
    char* end = nullptr;
    const std::string digits = "-+0123456789";
    bool integral = true;
    std::size_t i = at_;
    while (i < text_.size() && (digits.find(text_[i]) != std::string::npos || text_[i] == '.' || text_[i] == 'e' || text_[i] == 'E')) {
      if (text_[i] == '.' || text_[i] == 'e' || text_[i] == 'E') integral = false;
      ++i;
    }
    if (i == at_) return false;
    if (integral) {
      if (text_[at_] == '-') out_.pack_int64(std::strtoll(begin, &end, 10));
      else out_.pack_uint64(std::strtoull(begin, &end, 10));
    } else {
      out_.pack_double(std::strtod(begin, &end));
    }
    at_ = i;
    return true;
  }

  const std::string& text_;
  msgpack::sbuffer& buffer_;
  msgpack::packer<msgpack::sbuffer> out_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<ScriptMessage> ParseScriptLine(const std::string& line) {
  const std::size_t blank = line.find(' ');
  if (line.empty() || line[0] == '#' || blank == std::string::npos || blank == 0) return std::nullopt;
  msgpack::sbuffer buffer;
  const std::string json = line.substr(blank + 1);
  JsonToMsgpack reader(json, buffer);
  if (!reader.Value() || !reader.AtEnd()) return std::nullopt;
  return ScriptMessage{line.substr(0, blank), std::string(buffer.data(), buffer.size())};
}

std::vector<ScriptMessage> ReadScriptFile(const std::string& path) {
  std::vector<ScriptMessage> messages;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (auto message = ParseScriptLine(line)) messages.push_back(std::move(*message));
  }
  return messages;
}
