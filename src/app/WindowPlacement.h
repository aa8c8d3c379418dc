#pragma once

#include "app/LDialog.h"
#include "runtime/SettingsDefaults.h"

// Where a resizable window keeps its placement between runs: one subkey of the machine-wide
// store with "Maximized", "X", "Y", "Width" and "Height".
struct PlacementValues {
    RegistryBoolValue maximized;
    RegistryIntValue x;
    RegistryIntValue y;
    RegistryIntValue width;
    RegistryIntValue height;
};

LDialog::Placement ReadPlacement(const PlacementValues& values);
// Stores what PlacementToStore gave: "Maximized" alone while maximised, nothing when none.
void WritePlacement(const PlacementValues& values, const std::optional<LDialog::Placement>& stored);
