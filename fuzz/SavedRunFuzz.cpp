// The saved run: read leniently, continued (copied into the run's shared state), saved again.

#include "FuzzSupport.h"
#include "core/AppManager.h"
#include "run/SaveRunData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveRunData saved;
    std::string error;
    int warnings = 0;
    if (!ReadFromJsonText(saved, fuzz::Text(data, size), error, &warnings)) return 0;
    AppManager::ResetToInitialValues();
    saved.ApplyToCurrentRun();
    fuzz::RequireReadsBackWhole<SaveRunData>(WriteToJsonText(SaveRunData::FromCurrentRun()));
    return 0;
}
