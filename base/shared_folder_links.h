#pragma once
// The kernel's rule for links in shared folders (fs.protected_symlinks),
// held by the program itself whatever that setting says, for every link a
// path to be written goes through, not only its last name: in a folder
// anyone may write to but only owners may delete from (the system's temp
// folder), a link is followed only when it is ours or the folder owner's.
// Anyone else's link there could point a privileged save at any folder or
// file, and a link to a folder ("x/rec.txt" in the temp folder, x a link)
// leads the save as far as a link to the file itself does.

#include <string>

namespace tallimer {

// Whether the path, resolved name by name from the working folder as the
// kernel would resolve it, goes through a link the rule refuses. A name
// that does not exist ends the walk: nothing past it can be a link yet.
bool GoesThroughAForeignLink(const std::string& path);

} // namespace tallimer
