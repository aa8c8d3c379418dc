/*
 * One template walks the format once and hands each piece, either a literal run or one converted
 * argument, to a callback; the growable and fixed-buffer entry points differ only in that
 * callback.
 */
#include "runtime/TextFormat.h"

#include <cstdio>
#include <cstring>

namespace {

// Formats into `out`, a callable taking a std::string_view.
template <typename Out>
void Format(const char* format, va_list args, Out out) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            const char* run = p;
            // Extends the run to the next '%' or the end, so the literal text between conversions
            // goes out as one piece.
            while (p[1] != '\0' && p[1] != '%') {
                ++p;
            }
            out(std::string_view(run, static_cast<size_t>(p - run + 1)));
            continue;
        }
        if (p[1] == '\0') {
            return;
        }
        int precision = 0;
        // Only point, digit, d counts as a precision: "%.2s" prints "." and then "2s" as text.
        if (p[1] == '.' && p[2] >= '0' && p[2] <= '9' && p[3] == 'd') {
            precision = p[2] - '0';
            p += 2;
        }
        ++p;
        if (*p == 's') {
            const char* text = va_arg(args, const char*);
            out(text != nullptr ? std::string_view(text) : std::string_view("(null)"));
        } else if (*p == 'd') {
            char number[32];
            // A precision below 2 becomes 1, so "%.0d" with 0 still prints "0"; "%.3d" with 7
            // prints "007".
            int length = std::snprintf(number, sizeof number, "%.*d", precision < 2 ? 1 : precision,
                                       va_arg(args, int));
            out(std::string_view(number, static_cast<size_t>(length)));
        } else {
            out(std::string_view(p, 1));
        }
    }
}

}  // namespace

LGrowText::LGrowText() : capacity_(260) {
    text_.reserve(capacity_);
}

void LGrowText::Append(std::string_view text) {
    // With 259 bytes held, 2 new bytes plus the zero make 262 > 260, so the room doubles to 520.
    while (text_.size() + text.size() + 1 > capacity_) {
        capacity_ *= 2;
    }
    text_.reserve(capacity_);
    text_.append(text);
}

int vtplprintf(LGrowText& text, const char* format, va_list args) {
    text.Clear();
    Format(format, args, [&](std::string_view piece) { text.Append(piece); });
    return static_cast<int>(text.Length());
}

int tplprintf(LGrowText& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = vtplprintf(text, format, args);
    va_end(args);
    return length;
}

int tplprintf(char* buffer, size_t size, const char* format, ...) {
    if (size == 0) {
        return 0;
    }
    size_t length = 0;
    va_list args;
    va_start(args, format);
    Format(format, args, [&](std::string_view piece) {
        // length stops at size - 1; later pieces copy nothing, but their arguments are still
        // consumed.
        size_t room = size - 1 - length;
        size_t n = piece.size() < room ? piece.size() : room;
        std::memcpy(buffer + length, piece.data(), n);
        length += n;
    });
    va_end(args);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
