#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

// A text that grows as it is written: it starts with room for 260 bytes (259 characters and
// the terminating zero) and doubles its room whenever the text reaches it.
class LGrowText {
public:
    LGrowText();
    const char* c_str() const { return text_.c_str(); }
    const std::string& Text() const { return text_; }
    size_t Length() const { return text_.size(); }
    size_t Capacity() const { return capacity_; }
    void Clear() { text_.clear(); }
    void Append(std::string_view text);

private:
    std::string text_;
    size_t capacity_;
};

// A small formatter for texts built from paths and numbers. It knows only "%s" (a null
// argument prints "(null)") and "%d" with an optional precision written as a point and one
// digit 2..9 ("%.2d" pads with leading zeros to two digits); a '%' followed by any other
// character prints that character alone ("%%" prints "%"). Every other character is copied.
// The growable form replaces the text and answers its length.
int tplprintf(LGrowText& text, const char* format, ...);
int vtplprintf(LGrowText& text, const char* format, va_list args);
// The fixed-buffer form writes at most size - 1 characters and the terminating zero, stopping
// at the buffer's end; it answers the length written.
int tplprintf(char* buffer, size_t size, const char* format, ...);
