#pragma once

#include <QIcon>
#include <initializer_list>

// Icons by their freedesktop names, from the desktop's icon theme.

// Orvanta's own icon as the theme has it installed, else the copy built into the program.
QIcon ApplicationIcon();

// The icon of the first name the theme has (null names are passed over); a null icon when it
// has none of them.
QIcon ThemeIcon(std::initializer_list<const char*> names);
