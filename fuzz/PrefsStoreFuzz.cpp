// The saved-settings store as a file of any bytes: written as settings.db and opened as the game opens
// it at start-up.
#include "fuzz/FuzzInput.h"
#include "fuzz/PrefsCheck.h"
#include "platform/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = sbfuzz::EmptyStoreFolder();
    sbfuzz::WriteFile(folder + "/settings.db", sbfuzz::Bytes(data, size));
    std::vector<std::string> warnings;
    if (sbfuzz::OpenStoreAsTheGameDoes(folder, warnings)) sbfuzz::RequireStoreKeepsWorking(folder);
    sb::Prefs::Close();
    return 0;
}
