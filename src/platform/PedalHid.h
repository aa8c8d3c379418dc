#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// VEC "Infinity" USB pedals.
inline constexpr uint16_t kVecPedalsVendor = 0x05f3;
inline constexpr uint16_t kVecPedalsProduct = 0x00ff;
inline constexpr const char* kVecPedalsUsbId = "05f3:00ff";

// The hidraw device file of the first VEC pedals plugged in, found through hidapi; empty when
// there are none.
std::string FindVecPedals();

// True when a HID report descriptor declares report ids, so that every report starts with one.
bool HidHasReportIds(const uint8_t* p, size_t n);
