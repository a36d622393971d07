#include "Startup.h"

#include "Guarded.h"
#include "Unit_qrn.h"

int Startup::launch(const QString& programPath)
{
    Form_qrn = new TForm_qrn(programPath);
    bool declined = false;
    const bool opened = runGuarded([&] {
        if (!Form_qrn->ensureDataFile()) {
            declined = true;
            return;
        }
        Form_qrn->FormCreate();
    });
    if (!opened || declined) {
        // Nothing was written to a file that could not be opened; the program ends here.
        delete Form_qrn;
        return 1;
    }
    Form_qrn->show();
    return 0;
}
