#pragma once
// The part files of a package as stubpack reads them: plain stdio.
#include "core/package/walk.h"

namespace stubpack {

class StdPartFiles : public package::PartFiles {
  public:
    std::unique_ptr<package::ByteSource> Open(const std::string& path) override;
    // No one is asked for a disk: Open reports a part that is not there.
    bool NextPart(int, const std::string&) override { return true; }
};

} // namespace stubpack
