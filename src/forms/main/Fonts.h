#pragma once

#include <QFont>

// The two faces the windows are drawn in, mapped to fonts this machine has: "宋体" to a Song-style
// Chinese face, "MS Sans Serif" to a sans face.
class Fonts {
public:
    // Registers the substitutions; call once after the application object exists.
    static void install();
    static QFont song(int pixelSize);
    static QFont sans(int pixelSize);
};
