// The saved-settings targets' shared check: a store the game opened must keep working (a value saved
// into it reads back after a reopen, with no warning), and a store it moved aside must have been
// named in a warning.
#pragma once

#include <string>
#include <vector>

namespace sbfuzz {

// A folder for one store, emptied.
std::string EmptyStoreFolder();
// The stores moved aside in `folder` (settings.db.corrupt-*, without their -wal and -shm).
std::vector<std::string> CorruptFiles(const std::string& folder);

// Opens the store in `folder` as the game does and checks what followed. Returns whether it opened
// backed by the file; `warnings` are the lines the opening logged.
bool OpenStoreAsTheGameDoes(const std::string& folder, std::vector<std::string>& warnings);
// With the store open: a value saved now must come back, alone and without a warning, after a reopen.
void RequireStoreKeepsWorking(const std::string& folder);

}  // namespace sbfuzz
