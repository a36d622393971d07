#pragma once

// What the process does before anything is read: memo text and passwords live in its memory, so
// it never writes a core dump and no other process of the user may attach to it or read it; a
// file-size limit makes an oversized write fail with an error instead of ending the program.
class ProcessProtection {
public:
    static void apply();
};
