#pragma once

namespace varnel {

// The name of a file system for SQLite, registered on first use, that passes everything to the
// default one except the writes of a write-ahead log: the frames one commit appends are gathered
// in memory and reach the file in a single write before the commit frame's write returns, so
// before SQLite makes the commit visible to any reader. Null when it cannot be registered (the
// connections then use the default file system).
const char* vfs_agrupado();

}  // namespace varnel
