#pragma once
// Property lists as plain C++ values, read from and written to XML or binary
// bytes through libplist. Nothing outside this folder (and the device layer)
// sees libplist's handles: callers build and inspect plist::Value trees.
//
// Dates are seconds (with fraction) counted from 2001-01-01 00:00:00 UTC, the
// property-list epoch. What is stored is what is read back: a date outside
// 32-bit seconds (or not a number) is refused by write() and by parse(), and
// XML holds whole seconds only, so write() refuses a fraction there (and, in
// binary, one that would not come back exactly). Integers are signed 64-bit. Dictionaries keep their
// keys in insertion order (the order they were read in).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plist {

class Value {
public:
    enum class Type { Invalid, Dictionary, Array, String, Integer, Real, Boolean, Date, Data };
    using Item = std::pair<std::string, Value>;

    Value() = default;  // Invalid: what a failed parse or a missing key gives
    static Value dictionary();
    static Value array();
    static Value string(std::string text);
    static Value integer(int64_t number);
    static Value real(double number);
    static Value boolean(bool flag);
    static Value date(double secondsSince2001);
    static Value data(std::string bytes);

    Type type() const { return m_type; }
    bool isValid() const { return m_type != Type::Invalid; }
    bool is(Type t) const { return m_type == t; }

    // Scalars; each gives an empty or zero value when the type differs.
    const std::string& text() const;   // String
    const std::string& bytes() const;  // Data
    int64_t integer() const { return m_type == Type::Integer ? m_int : 0; }
    double real() const { return m_type == Type::Real ? m_real : 0.0; }
    bool boolean() const { return m_type == Type::Boolean && m_int != 0; }
    double date() const { return m_type == Type::Date ? m_real : 0.0; }

    // Dictionaries: find() gives null for a missing key or a non-dictionary;
    // set() replaces an existing key and returns the stored value.
    const Value* find(const std::string& key) const;
    Value& set(const std::string& key, Value value);
    const std::vector<Item>& items() const { return m_items; }

    // Arrays.
    Value& append(Value value);
    const std::vector<Value>& elements() const { return m_elements; }

    // Number of items of a dictionary or elements of an array.
    size_t size() const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Type m_type = Type::Invalid;
    int64_t m_int = 0;
    double m_real = 0.0;
    std::string m_str;
    std::vector<Item> m_items;
    std::vector<Value> m_elements;
};

enum class Format { Xml, Binary };

extern const char kNestedTooDeeply[];

// Parses XML or binary bytes (told apart by the "bplist" signature). On
// failure returns false, leaves *out Invalid and says why in *error.
// Nesting deeper than 256 levels is refused on the bytes, before libplist
// (whose reader recurses once per level) sees them; *error is then
// kNestedTooDeeply.
bool parse(const std::string& bytes, Value* out, std::string* error = nullptr, Format* format = nullptr);

// Writes a tree; an Invalid value (or one holding an Invalid), a date that
// cannot be stored (see above) or text holding a zero character gives false.
// Malformed UTF-8 in text is written as U+FFFD.
bool write(const Value& value, Format format, std::string* bytes, std::string* error = nullptr);
bool writeFile(const std::string& path, const Value& value, Format format, std::string* error = nullptr);

// Largest property-list file the program reads; a description file is a few kilobytes.
constexpr int64_t kMaxFileBytes = 64 * 1024 * 1024;

}  // namespace plist
