#include "Startup.h"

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
    // The login shows the main window once the user is in; until then it stays hidden.
    Form_dl = new TForm_dl(*Form_qrn->ADOTable_yhb, Form_qrn);
    if (!runGuarded([] { Form_dl->FormCreate(); })) {
        delete Form_dl;
        delete Form_qrn;
        return 1;
    }
    return 0;
}
