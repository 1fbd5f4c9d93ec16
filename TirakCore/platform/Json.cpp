/*
 * Parses JSON text into an ordered tree, writes it back and reads typed values out of it.
 * parseJson drives a SAX handler that stores each number as tagged binary bytes holding its
 * decimal text, so fractions are not rounded through a double. The writer puts that text out as it
 * is, and the readers convert it on demand. Numbers that callers stored natively are accepted too,
 * and a value of the wrong kind gives an empty optional instead of an exception.
 */
#include "TirakCore/platform/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace tirak {

namespace {

// A number is a binary value of this subtype holding the number's ASCII text.
constexpr std::uint8_t numberSubtype = 0x4E;

// Beyond this many seconds from 2001 a date no longer fits Date's microseconds.
constexpr double maxDateSeconds = 9.0e12;

// Tells this code's numbers from other binary values by their subtype. The pointer refers into
// `value` and lives no longer than it does.
const Json::binary_t* numberBytes(const Json& value)
{
    if (!value.is_binary())
        return nullptr;
    const auto& bytes = value.get_ref<const Json::binary_t&>();
    if (!bytes.has_subtype() || bytes.subtype() != numberSubtype)
        return nullptr;
    return &bytes;
}

std::string shortestText(double value)
{
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double:
    // 0.1 gives "0.1", not a long run of digits. Such text fits easily in 64 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The number's text, also for numbers a caller stored natively.
std::optional<std::string> numberText(const Json& value)
{
    if (const auto* bytes = numberBytes(value))
        return std::string(bytes->begin(), bytes->end());
    switch (value.type()) {
    case Json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        // JSON cannot express infinity or NaN, so there is no text for them; write() then puts out
        // null.
        if (!std::isfinite(d))
            return std::nullopt;
        return shortestText(d);
    }
    default: return std::nullopt;
    }
}

// Builds the ordered DOM from nlohmann's SAX events. Keys are indexed per
// open object so a large object costs linear time, not quadratic.
class DomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // For each event, true lets the parser go on and false makes sax_parse stop and fail.
    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    // Integers arrive as values only; their decimal text is the same digits.
    bool number_integer(number_integer_t value) { return add(detail::jsonNumberFromText(std::to_string(value))); }
    bool number_unsigned(number_unsigned_t value) { return add(detail::jsonNumberFromText(std::to_string(value))); }
    // The source text is kept and the rounded double ignored, so 1.50 stays "1.50". Integers too
    // large for 64 bits also arrive here, with all their digits.
    bool number_float(number_float_t, const string_t& text) { return add(detail::jsonNumberFromText(text)); }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    bool key(string_t& name)
    {
        // A key comes only inside an open object, so the stack is not empty. The name waits here
        // until insert() gets its value.
        stack_.back().pendingKey = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Json takeRoot() { return std::move(root_); }

private:
    // One open object or array. `container` points into the parent's storage, which stays put
    // because only the innermost container grows while it is open. `keyIndex` holds positions
    // rather than pointers, since growing the entries can move them.
    struct Frame {
        Json* container;
        std::unordered_map<std::string, std::size_t> keyIndex;
        std::string pendingKey;
    };

    // Places a value in the innermost open container, or as the root when none is open, and
    // returns where it now lives so that open() can fill it.
    Json* insert(Json&& value)
    {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& top = stack_.back();
        if (top.container->is_array()) {
            auto& array = top.container->get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        // Works on ordered_map's vector directly, skipping its linear key search.
        auto& entries = static_cast<Json::object_t::Container&>(top.container->get_ref<Json::object_t&>());
        // pendingKey is copied into the index here, so it is still whole when it is moved into the
        // entries below.
        const auto [it, isNew] = top.keyIndex.try_emplace(top.pendingKey, entries.size());
        if (!isNew) {
            // For a repeated key the last value wins but the first position stays:
            // {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}.
            entries[it->second].second = std::move(value);
            return &entries[it->second].second;
        }
        entries.emplace_back(std::move(top.pendingKey), std::move(value));
        return &entries.back().second;
    }

    bool add(Json&& value)
    {
        insert(std::move(value));
        return true;
    }

    bool open(Json&& container)
    {
        // Exactly maxJsonDepth containers may be open at once; one more fails the parse. This also
        // bounds how deep write() recurses on parsed values.
        if (stack_.size() >= static_cast<std::size_t>(maxJsonDepth))
            return false;
        // The container must be inserted before its frame is pushed, because insert() writes to
        // the top frame, which has to be the parent's.
        Json* slot = insert(std::move(container));
        stack_.push_back(Frame{slot, {}, {}});
        return true;
    }

    bool close()
    {
        stack_.pop_back();
        return true;
    }

    Json root_;
    std::vector<Frame> stack_;
};

void writeString(std::string& out, const std::string& text)
{
    // nlohmann does the quoting and escaping. Non-ASCII characters stay as they are, and invalid
    // UTF-8 is replaced instead of throwing.
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void newline(std::string& out, int depth)
{
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Appends `value` to `out`, recursing into members and elements. `depth` is the level of the value
// itself: its children are indented at depth + 1 and its closing bracket at depth. Empty
// containers stay on one line even when pretty.
void write(std::string& out, const Json& value, bool pretty, int depth)
{
    switch (value.type()) {
    case Json::value_t::object: {
        const auto& object = value.get_ref<const Json::object_t&>();
        if (object.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [name, member] : object) {
            if (!first)
                out += ',';
            first = false;
            if (pretty)
                newline(out, depth + 1);
            writeString(out, name);
            out += pretty ? ": " : ":";
            write(out, member, pretty, depth + 1);
        }
        if (pretty)
            newline(out, depth);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        const auto& array = value.get_ref<const Json::array_t&>();
        if (array.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& element : array) {
            if (!first)
                out += ',';
            first = false;
            if (pretty)
                newline(out, depth + 1);
            write(out, element, pretty, depth + 1);
        }
        if (pretty)
            newline(out, depth);
        out += ']';
        return;
    }
    case Json::value_t::string: writeString(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
    case Json::value_t::binary: {
        // Foreign binary values and non-finite doubles have no JSON form.
        const auto text = numberText(value);
        out += text ? *text : "null";
        return;
    }
    case Json::value_t::null:
    case Json::value_t::discarded: out += "null"; return;
    }
}

} // namespace

namespace detail {
// Does not check the text, and write() puts it out unquoted, so the caller must pass a valid JSON
// number.
Json jsonNumberFromText(std::string text)
{
    return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), numberSubtype);
}
} // namespace detail

std::optional<Json> parseJson(std::string_view bytes)
{
    // nlohmann's lexer takes a NUL byte for the end of input, which would let trailing bytes through;
    // valid JSON never holds one.
    if (bytes.find('\0') != std::string_view::npos)
        return std::nullopt;
    try {
        DomBuilder builder;
        // The last two arguments demand that the whole input is one value and refuse comments, so
        // "1 2" fails.
        if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::detail::input_format_t::json, true, false))
            return std::nullopt;
        return builder.takeRoot();
    } catch (const std::exception&) {
        // Exceptions count as malformed input, so the caller has one failure to handle.
        return std::nullopt;
    }
}

// Checks depth in a single pass without building anything or recursing. It does not validate the
// text: brackets are counted but not matched. [{"a":"[["}] has depth 2, since those inside the
// string do not count.
bool jsonNestingWithin(std::string_view bytes, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            // The character after a backslash is skipped, so \" does not end the string, while in
            // "\\" the second backslash is used up and the last quote does.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth)
                return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

std::string dumpJson(const Json& value, bool pretty)
{
    std::string out;
    write(out, value, pretty, 0);
    return out;
}

// Both tests are needed: to nlohmann a number kept as text is binary, not a number.
bool isNumber(const Json& value) { return numberBytes(value) != nullptr || value.is_number(); }

std::optional<Decimal> decimalValue(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer: return Decimal(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return Decimal(value.get<std::uint64_t>());
    case Json::value_t::number_float: return Decimal::fromDouble(value.get<double>());
    default: break;
    }
    const auto* bytes = numberBytes(value);
    if (!bytes)
        return std::nullopt;
    // Views the stored bytes in place, without going through a double.
    return Decimal::fromJsonNumberText(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<Decimal> decimalFromNumberOrText(const Json& value)
{
    if (value.is_string())
        return Decimal::parse(value.get_ref<const std::string&>());
    return decimalValue(value);
}

std::optional<std::int64_t> int64Value(const Json& value)
{
    // nlohmann's is_number_integer() is also true for unsigned values, which need the range check
    // below.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // Above 9223372036854775807 the cast would turn the value negative.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    const auto decimal = decimalValue(value);
    return decimal ? decimal->toInt64() : std::nullopt;
}

std::optional<std::int64_t> integerValue(const Json& value)
{
    // A native double is refused even when it is whole, such as 3.0.
    if (value.is_number_float())
        return std::nullopt;
    if (const auto* bytes = numberBytes(value)) {
        // "20250605.0" and "2e7" are numbers, but not integers.
        for (const auto byte : *bytes)
            if (byte == '.' || byte == 'e' || byte == 'E')
                return std::nullopt;
    }
    return int64Value(value);
}

std::optional<double> doubleValue(const Json& value)
{
    const auto text = numberText(value);
    if (!text)
        return std::nullopt;
    double result = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), result);
    // The whole text must be used up and the result must fit a double, so "1e999" gives nothing.
    // Integers past 2^53 may round: 9007199254740993 reads as 9007199254740992.
    if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(result))
        return std::nullopt;
    return result;
}

std::optional<std::string> stringValue(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return value.get_ref<const std::string&>();
}

std::optional<bool> boolValue(const Json& value)
{
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

std::optional<Date> dateValue(const Json& value)
{
    const auto seconds = doubleValue(value);
    // The limit is tested before the conversion, which could otherwise overflow: 9.0e12 seconds
    // are 9.0e18 microseconds, just under the 9.22e18 a signed 64-bit count holds.
    if (!seconds || std::abs(*seconds) > maxDateSeconds)
        return std::nullopt;
    return dateFromSecondsSinceReferenceDate(*seconds);
}

// Null when `object` is not an object or lacks the key. A member that is JSON null gives a pointer
// to that null value instead. The pointer refers into `object`.
const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The pointer overloads take member()'s result directly, so stringValue(member(object, "name")) is
// empty for a missing key without a separate check.
bool isNumber(const Json* value) { return value && isNumber(*value); }
std::optional<Decimal> decimalValue(const Json* value) { return value ? decimalValue(*value) : std::nullopt; }
std::optional<Decimal> decimalFromNumberOrText(const Json* value)
{
    return value ? decimalFromNumberOrText(*value) : std::nullopt;
}
std::optional<std::int64_t> int64Value(const Json* value) { return value ? int64Value(*value) : std::nullopt; }
std::optional<std::int64_t> integerValue(const Json* value) { return value ? integerValue(*value) : std::nullopt; }
std::optional<double> doubleValue(const Json* value) { return value ? doubleValue(*value) : std::nullopt; }
std::optional<std::string> stringValue(const Json* value) { return value ? stringValue(*value) : std::nullopt; }
std::optional<bool> boolValue(const Json* value) { return value ? boolValue(*value) : std::nullopt; }
std::optional<Date> dateValue(const Json* value) { return value ? dateValue(*value) : std::nullopt; }

Json jsonNumber(const Decimal& value)
{
    // A value that is not finite becomes JSON null, which the number readers then report as no
    // value.
    if (!value.isFinite())
        return Json(nullptr);
    return detail::jsonNumberFromText(value.toString());
}

Json jsonNumber(double value)
{
    if (!std::isfinite(value))
        return Json(nullptr);
    return detail::jsonNumberFromText(shortestText(value));
}

// Stored as a plain number of seconds from the reference date, the form dateValue() reads back.
Json jsonDate(Date date) { return jsonNumber(secondsSinceReferenceDate(date)); }

} // namespace tirak
