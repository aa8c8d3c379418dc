#include "dictation/RecordText.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows itself converts them.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Length of the UTF-8 sequence that starts with lead, 0 for a byte that cannot start one.
size_t SequenceLength(uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Checks the continuation bytes, including the limits on the second byte that rule out
// overlong forms, surrogates and code points above U+10FFFF.
bool ValidSequence(std::string_view text, size_t at, size_t length) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return false;
        }
    }
    const uint8_t lead = byte(0);
    const uint8_t second = length > 1 ? byte(1) : 0;
    if (lead == 0xE0 && second < 0xA0) {
        return false;
    }
    if (lead == 0xED && second > 0x9F) {
        return false;
    }
    if (lead == 0xF0 && second < 0x90) {
        return false;
    }
    return !(lead == 0xF4 && second > 0x8F);
}

// Length of the valid UTF-8 sequence at text[at], 0 when none starts there.
size_t ValidSequenceAt(std::string_view text, size_t at) {
    const size_t length = SequenceLength(static_cast<uint8_t>(text[at]));
    if (length == 0 || at + length > text.size() || !ValidSequence(text, at, length)) {
        return 0;
    }
    return length;
}

char32_t DecodeSequence(std::string_view text, size_t at, size_t length) {
    constexpr uint8_t kLeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<uint8_t>(text[at]) & kLeadBits[length];
    for (size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<uint8_t>(text[at + i]) & 0x3F);
    }
    return code;
}

// The Windows-1252 byte of code, -1 for a code point the code page has no byte for.
int Windows1252Byte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        return static_cast<int>(code);
    }
    const auto* const begin = std::begin(kWindows1252High);
    const auto* const found = std::find(begin, std::end(kWindows1252High), code);
    return found == std::end(kWindows1252High) ? -1 : static_cast<int>(0x80 + (found - begin));
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = ValidSequenceAt(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        const bool inHighTable = byte >= 0x80 && byte < 0xA0;
        AppendUtf8(out, inHighTable ? kWindows1252High[byte - 0x80] : char32_t{byte});
    }
    return out;
}

std::string TextFromRecordBytes(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}

bool Utf8ToWindows1252(std::string_view text, std::string& out) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = ValidSequenceAt(text, at);
        const int byte = length == 0 ? -1 : Windows1252Byte(DecodeSequence(text, at, length));
        if (byte < 0) {
            return false;
        }
        bytes += static_cast<char>(byte);
        at += length;
    }
    out = std::move(bytes);
    return true;
}

std::string RecordBytesFromText(std::string_view text, size_t limit) {
    const std::string utf8 = TextFromRecordBytes(text);
    std::string bytes;
    if (Utf8ToWindows1252(utf8, bytes)) {
        bytes.resize(std::min(bytes.size(), limit));
        // Windows-1252 bytes that happen to form UTF-8 (as "Ã©" does) would be read back as
        // other letters.
        if (TextFromRecordBytes(bytes) == Windows1252ToUtf8(bytes)) {
            return bytes;
        }
    }
    return CutUtf8(utf8, limit);
}

std::string CutUtf8(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    size_t end = limit;
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<uint8_t>(LowerAscii(a[i]));
        const auto cb = static_cast<uint8_t>(LowerAscii(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return CompareNoCase(a, b) == 0;
}
