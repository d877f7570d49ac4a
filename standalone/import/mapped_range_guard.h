// Ranges of file mappings whose pages may vanish (the file shrinks while mapped): a read of
// such a page raises SIGBUS, which would end the process. While a range is guarded, the
// process's SIGBUS handler puts a page of zeros in place of the one that faulted and marks
// the range as having lost pages; the read then goes on. A SIGBUS anywhere else goes to the
// handler that was there before (or ends the process as it would have).
#pragma once

#include <cstddef>

namespace standalone {

// Guards [begin, begin + bytes) (whole pages); answers its slot, or -1 when every slot is
// taken or the handler cannot be installed (the caller then does without the mapping).
// `newline`, when in the range, is a byte the caller set to '\n' in a page of the file: the
// system drops such a copied page too when the file shrinks, and its replacement gets the
// '\n' again.
int GuardMappedRange(void* begin, std::size_t bytes, char* newline);

// Whether a page of the guarded range `slot` was lost since it was guarded.
bool GuardedRangeLostPages(int slot);

// Ends the guard of `slot` (before the range is unmapped).
void UnguardMappedRange(int slot);

}  // namespace standalone
