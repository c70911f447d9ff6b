// Handing memory that was freed back to the system, whichever allocator the program links.
#pragma once

// Asks the allocator to return the memory it keeps from freed blocks; worth its cost only after
// something large was freed (a giant page's objects), never per request.
void returnFreedMemory();
