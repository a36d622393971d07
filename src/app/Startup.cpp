#include "Startup.h"

#include "DamagedFileOffer.h"
#include "DataLocation.h"
#include "Guarded.h"
#include "SingleInstance.h"
#include "Unit_dl.h"
#include "Unit_qrn.h"

int Startup::launch(const QString& programPath, const QString& dataOption)
{
    Form_qrn = new TForm_qrn(DataLocation::resolve(programPath, dataOption));
    // One program per data file, for the whole run: a later start writes nothing and ends.
    auto* instance = new SingleInstance(Form_qrn->dataFilePath(), Form_qrn);
    if (!instance->claim()) {
        instance->handOver();
        delete Form_qrn;
        return handedOver;
    }
    Form_qrn->singleInstance = instance;
    bool declined = false;
    bool locked = false;
    const bool opened = runGuarded([&] {
        if (!Form_qrn->ensureDataFile()) {
            declined = true;
            return;
        }
        // A damaged file is offered its newest sound backup; declining it ends the program.
        const std::optional<bool> open = DamagedFileOffer::openAtStart(*Form_qrn);
        declined = !open;
        locked = open == false;
    });
    if (!opened || declined) {
        // Nothing was written to a file that could not be opened; the program ends here.
        delete Form_qrn;
        return 1;
    }
    // The login shows the main window once the user is in; until then it stays hidden.
    Form_dl = new TForm_dl(*Form_qrn->ADOTable_yhb, Form_qrn, Form_qrn->dataFilePath());
    // A file locked with a password opens only with it: the typed text is tried as its key.
    if (locked)
        Form_dl->unlockWith(
            [](const QString& password) { return DamagedFileOffer::unlock(*Form_qrn, password, *Form_dl); });
    if (!runGuarded([] { Form_dl->FormCreate(); })) {
        delete Form_dl;
        delete Form_qrn;
        return 1;
    }
    return 0;
}
