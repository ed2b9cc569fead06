// The tables Kestrava keeps beside `videos` and `settings` for what it adds to the catalogue
// (what the cleanup removed, frame hashes, media details, files that did not open, the page
// player's views, content fingerprints, the devices of listed folders). Nothing the two main
// tables hold depends on them, and another program that knows only those two never sees a
// difference.
#pragma once

namespace kestrava {

class Connection;

// Creates each side table that is missing, in one write transaction. A file that cannot take
// the write (read-only, or locked by another program) still opens: its catalogue is served,
// and what needs a missing side table fails when it is used.
void create_missing_side_tables(Connection& conn);

}  // namespace kestrava
