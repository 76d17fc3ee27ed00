/*
 * Turns a parsed JSON tree into a Duktape value by walking it recursively and leaving one finished
 * value on the value stack. Objects and arrays are pushed first and filled as their children are
 * built on top of them. Strings and object keys alike are checked as UTF-8 and repaired when
 * malformed, and a single flag passed down by reference tells the caller whether any repair took
 * place.
 */
#include "script/JsonToScript.h"

#include <string>

namespace {

// Whether `text` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        unsigned char lead = bytes[i];
        if (lead < 0x80) {
            i++;
            continue;
        }
        // Lead bytes 0x80 to 0xC1 get length 0: they are continuation bytes or could only start an
        // overlong two-byte form. The length test below also keeps a cut-off sequence at the end
        // from being read past the text.
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || i + length > size) {
            return false;
        }
        // Keeps the payload bits of the lead byte. For C3 A9 the length is 2, the mask 0x1F leaves
        // 3, and the loop gives (3 << 6) | 0x29 = 0xE9.
        uint32_t codePoint = lead & (0x7F >> length);
        for (size_t k = 1; k < length; k++) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        // Smallest code point each length may encode: E0 80 80 decodes to 0, below 0x800, and is
        // refused as overlong.
        const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < least[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

void pushText(duk_context* ctx, const std::string& text, bool& replaced) {
    if (isUtf8(text)) {
        duk_push_lstring(ctx, text.data(), text.size());
        return;
    }
    // Set here and never cleared, so one bad string anywhere in the document is still reported at
    // the end.
    replaced = true;
    // dump() throws on malformed UTF-8 by default; the replace handler writes U+FFFD instead, and
    // parsing the result undoes the quoting and escapes.
    std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string fixed = nlohmann::json::parse(quoted).get<std::string>();
    duk_push_lstring(ctx, fixed.data(), fixed.size());
}

void push(duk_context* ctx, const nlohmann::json& value, bool& replaced) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::object:
        duk_push_object(ctx);
        for (auto it = value.begin(); it != value.end(); ++it) {
            pushText(ctx, it.key(), replaced);
            push(ctx, it.value(), replaced);
            // The stack holds object, key, value, so the object is at -3; the call pops key and
            // value and leaves the object on top for the next member.
            duk_put_prop(ctx, -3);
        }
        return;
    case Type::array: {
        duk_push_array(ctx);
        duk_uarridx_t index = 0;
        for (const nlohmann::json& element : value) {
            push(ctx, element, replaced);
            duk_put_prop_index(ctx, -2, index++);
        }
        return;
    }
    case Type::string:
        pushText(ctx, value.get_ref<const std::string&>(), replaced);
        return;
    case Type::boolean:
        duk_push_boolean(ctx, value.get<bool>());
        return;
    case Type::number_integer:
    case Type::number_unsigned:
    case Type::number_float:
        // Script numbers are doubles, so integers beyond 2^53 in magnitude may be rounded.
        duk_push_number(ctx, value.get<double>());
        return;
    default:
        // null, and the binary and discarded kinds a parsed document never holds.
        duk_push_null(ctx);
        return;
    }
}

}  // namespace

bool pushJsonToScript(duk_context* ctx, const nlohmann::json& document) {
    bool replaced = false;
    push(ctx, document, replaced);
    return replaced;
}
