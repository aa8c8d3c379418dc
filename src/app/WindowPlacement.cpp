/*
 * Reads and writes a window's maximised flag and normal rectangle through the five registry
 * values.
 */
#include "app/WindowPlacement.h"

LDialog::Placement ReadPlacement(const PlacementValues& values) {
    return {ReadRegistry(values.maximized),
            QRect(ReadRegistry(values.x), ReadRegistry(values.y), ReadRegistry(values.width),
                  ReadRegistry(values.height))};
}

void WritePlacement(const PlacementValues& values,
                    const std::optional<LDialog::Placement>& stored) {
    if (!stored) {
        return;
    }
    WriteRegistry(values.maximized, stored->bMaximized);
    // While maximised, the earlier X, Y, Width and Height stay stored.
    if (!stored->bMaximized) {
        WriteRegistry(values.x, stored->rect.x());
        WriteRegistry(values.y, stored->rect.y());
        WriteRegistry(values.width, stored->rect.width());
        WriteRegistry(values.height, stored->rect.height());
    }
}
