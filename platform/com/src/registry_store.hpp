// The registry file: where it lives, reading it (cached while its bytes
// stay the same), and changing it under an exclusive lock with an atomic
// replace, so that concurrent writers in several processes lose nothing.
#pragma once

#include "registry_tree.hpp"

#include <functional>
#include <string>

namespace kvx::com::reg {

// The file now in use.
std::string RegistryFilePath();
void SetRegistryFilePath(const char* path);

// Calls read with the current registry. An unreadable or malformed file
// reads as an empty registry. Inside an update on this thread, the
// update's tree is read instead.
void Read(const std::function<void(const Tree&)>& read);

// Re-reads the file under the lock, lets change modify the tree and, when it
// reports success and a change, writes the result. Returns change's status,
// or ERROR_BADDB (file malformed), ERROR_CANTREAD or ERROR_CANTWRITE.
LONG Modify(const std::function<LONG(Tree&, bool& changed)>& change);

// Groups the Modify calls of this thread into one locked read-modify-write
// (nestable). EndUpdate(false) of the outermost level drops the changes.
LONG BeginUpdate();
LONG EndUpdate(bool commit);

}  // namespace kvx::com::reg
