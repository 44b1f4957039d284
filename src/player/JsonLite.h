// A small JSON reader and writer for the save formats.
//
// The reader keeps object members in document order (a member read later overrides an earlier one,
// as the saves expect) and keeps numbers as their text until asked for a type. The writer builds
// compact text (no spaces, no line breaks) with the number forms the saves use.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jsonlite {

class JsonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Member;

struct Value {
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Object, Array };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;  // string contents, or the number's text
    std::vector<Member> members;  // object members in document order
    std::vector<Value> items;

    bool IsObject() const { return kind == Kind::Object; }
    // Typed reads; each throws JsonFormatError naming `what` on a kind or range mismatch.
    const std::string& AsString(std::string_view what) const;
    bool AsBool(std::string_view what) const;
    int AsInt(std::string_view what) const;
    std::int64_t AsInt64(std::string_view what) const;
    float AsFloat(std::string_view what) const;
    double AsDouble(std::string_view what) const;
    const Value& AsObject(std::string_view what) const;
};

// One object member, name and value (a type of its own rather than std::pair, so that every
// standard library accepts it inside Value, which is still incomplete where the list is declared).
struct Member {
    Member(std::string name, Value value) : first(std::move(name)), second(std::move(value)) {}
    std::string first;
    Value second;
};

// Parses one complete JSON value (surrounding white space allowed). Throws JsonFormatError.
Value Parse(std::string_view text);

// Compact JSON text builder for objects: commas between members are placed automatically.
class Writer {
public:
    void BeginObject();
    void EndObject();
    void Key(std::string_view name);
    void Int(std::int64_t value);
    void Bool(bool value);
    void String(std::string_view value);
    // A single-precision number as saves hold it: the shortest text that reads back as the same float,
    // with ".0" added to whole numbers.
    void Float(float value);
    void Double(double value);
    void Raw(std::string_view json);  // an already formed JSON value

    const std::string& Text() const { return out_; }
    std::string Take() { return std::move(out_); }

private:
    void BeforeValue();
    std::string out_;
    std::vector<bool> first_;  // per open object: no member written yet
    bool afterKey_ = false;
};

std::string FormatFloat(float value);
std::string FormatDouble(double value);

}  // namespace jsonlite
