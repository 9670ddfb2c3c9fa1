// SQLite's memory: every allocation SQLite makes (its connections, statements, page cache and the
// scratch of a save) comes from a BlockPool instead of the system heap. Settings are saved all
// through play (the money at every pick-up); once the pool holds as many blocks as a save ever used
// at once, a save allocates nothing. Refills go through operator new, so the engine's allocation
// count sees them, in a plain build as under the address sanitizer.
//
// Installed while the program starts, before SQLite is first used (SQLite takes a new allocator
// only before it initialises), and never taken out.
#pragma once

namespace sb {

class BlockPool;

// Routes SQLite's allocations through SqliteBlocks(). Idempotent; false when SQLite was already
// initialised with its own allocator (it then keeps that one).
bool InstallSqliteMemory();

// The pool behind SQLite's allocations.
BlockPool& SqliteBlocks();

}  // namespace sb
