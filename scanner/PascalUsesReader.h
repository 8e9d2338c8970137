#pragma once
#include "scanner/UsesReader.h"

/// The Pascal tokens: uses clauses wherever they stand, comments skipped, conditional
/// compilation evaluated from the build's defines, include files read in place.
class TPascalUsesReader final : public IUsesReader {
public:
    void ReadUses(const TUsesSource& source, IUsesEvents& events) override;
};
