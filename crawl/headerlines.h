// The lines of a reply's header as they arrived, status line first and line ends cut off, back
// to back in one text.
#pragma once

#include "base/packedtexts.h"

using HeaderLines = PackedTexts;
