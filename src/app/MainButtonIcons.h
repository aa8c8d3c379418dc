#pragma once

#include <QIcon>

// The desktop theme's icon for a main-window button, by the button's command id (toolbar) or
// control id (transport); a null icon when the theme has none, and the button then shows its
// text.
QIcon MainButtonIcon(int id);
