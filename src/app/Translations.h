#pragma once

// Qt's own texts (standard buttons, the editors' menus, the font and colour dialogs, the command
// line's help) in Simplified Chinese, like the rest of the program.
class Translations {
public:
    // Loads Qt's Simplified Chinese translations into the running application; false when they
    // are not installed (Qt then speaks English). Call once after the application object exists.
    static bool install();
};
